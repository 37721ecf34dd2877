// Bodies that several editions' corner hooks share: setting a corner's cell from a source
// position found by the edition, the identity mapping (every corner its own source), and
// the corner sampling at the centre of a pixel's four corner sources.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct PixelEvaluation;
struct RenderCell;
struct RenderContext;
struct RegionMapping;
struct SampleSetting;

// The cell of corner (x, y) whose source lies at (sourceX, sourceY), both in corner
// coordinates: own position, source position, state mapped, and, when asked, the outside flag.
void SetCornerSource(float x, float y, float sourceX, float sourceY, const RegionMapping& mapping, RenderCell* cell,
                     bool markOutside);

// Every corner is its own source: the render pass then reproduces the bled source image.
void MapCornerToItself(float x, float y, const RegionMapping& mapping, RenderCell* cell);

// One sample of pixel (x, y) at the centre of its four corners' sources, with the footprint
// that its lower-left, upper-right and lower-right corners span.
void SampleCornerCentre(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation);
