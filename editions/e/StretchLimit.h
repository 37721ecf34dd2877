// Where edition E's inverse maps stretch the layer too much for a footprint sample, the
// corner sampling takes a single sharp tap instead.
#pragma once

#include <cstdint>

struct CornerSources;
struct ImagePyramid;
struct SamplerState;

// The largest summed map stretch over two pixels at which footprint sampling is refused.
constexpr float AnisoStretchLimit = 75.0f;

// True when the maps' central differences around layer pixel (x, y), summed over both axes,
// stay below AnisoStretchLimit (and when there are no maps).
bool MapStretchBelowLimit(int32_t x, int32_t y);

// One footprint sample of pixel (x, y) from the texture-space sources of three of its corners:
// a lower-left, b upper-right, c lower-right. Taken at the pixel's centre (c moved up and left
// by half a level-0 texel); where the maps stretch too much, a single sharp tap.
void SampleWithCornerFootprintLimited(int32_t x, int32_t y, const CornerSources& corners, const ImagePyramid* pyramid,
                                      float colour[4], float blur, SamplerState* state);
