// Colour bleed: before rendering, every transparent pixel of every level of the source image
// gets colour carried in from nearby opaque pixels, so that the renderer's wide filters never
// pick up the undefined colour of transparent pixels. A pull-push scheme: going down the
// pyramid each level spreads colour a few pixels into its transparent area and is reduced by
// an alpha-weighted 2 x 2 mean into the next; coming back up, every pixel still transparent
// takes the filtered colour of the next coarser level.
//
// Host thread only, between the fill analysis and the render pass. The diffusion and the
// reduction read the module's thresholds (EditionSettings.h) and live in ColourBleedSteps.cpp,
// which an edition may replace with its own.
#pragma once

#include <cstdint>

struct ImagePyramid;

// A pixel whose alpha is at most this takes its colour from the coarser level on the way up.
constexpr double AlphaFillThreshold = 0.02;

// The whole bleed: afterwards levels 0 to lastLevel - 1 are opaque, and their pixels that
// were opaque on entry keep their colour. rounds is the number of diffusion rounds per level.
void BleedPyramidColour(ImagePyramid* image, int32_t rounds);

// Spreads colour within one level by a checkerboard diffusion and leaves every alpha of the
// level at 0 or 1. Nothing at all happens for rounds below 1.
void DiffuseColourCheckerboard(ImagePyramid* image, int32_t level, int32_t rounds);
// Writes every pixel of level + 1 as the alpha-weighted mean of its 2 x 2 block of level.
void ReducePremultiplied2x2(ImagePyramid* image, int32_t level);
// Gives the pixels of level that are still transparent the colour of level + 1, and makes
// every pixel of level opaque.
void FillFromCoarserLevel(ImagePyramid* image, int32_t level);
