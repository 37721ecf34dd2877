// The points where an edition's fill method plugs into the shared code. Each module is built
// with exactly one implementation of each, from its edition's folder.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct JobRecord;
struct PixelEvaluation;
struct PluginData;
struct RenderCell;
struct RenderContext;
struct RegionMapping;
struct SampleSetting;

// ---- The fill preparation, on the host's thread.

// Analyses the layer and puts the edition's fill images into the ParameterBlock's slots.
void BuildFillField(ImagePyramid* source);
// A new opacity mask of the layer, or null; the preparation stores it in the opacityMask slot.
ImagePyramid* BuildOpacityMask(ImagePyramid* source);
// Frees the edition's fill images and clears their slots.
void ReleaseFillImages(PluginData* data);

// ---- The render pass, on every render worker at once. These only read the fill images and
// the source image and write nothing but the records they are given.

// Maps corner (x, y) of the working rectangle (fractional for positions inside a pixel) into
// the cell: its own position and its source position in normalised texture coordinates of the
// source image (through MapPixelToTexture with the region mapping given), state mapped, and
// the outside flag. Deterministic: the same position always gives the same cell, because the
// pixel evaluation compares corners with positions mapped again later.
void MapCorner(float x, float y, const RegionMapping& mapping, RenderContext* context, RenderCell* cell,
               JobRecord* job);
// One sample of pixel (x, y) from its corner cells into the evaluation's colour (normalised
// RGBA, neither adjusted nor weighted), after the shared start of BeginCornerSample, taken as
// the setting says (its sample image, context, blur, scratch cell and corner flag).
void SampleFromCornerCells(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation);
// Called for every sample of a pixel before it is weighted; may change the colour in place.
void AdjustSampleColour(int32_t x, int32_t y, float colour[4], RenderContext* context, RenderCell* sampleCell);
