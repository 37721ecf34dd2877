// Serial level reductions for two pixel types the pyramid build does not reduce this way, and
// a reduction of a range of levels through the job runner (calling thread: the host's).
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

struct ImagePyramid;

// One level of a signed three-channel 16-bit image (pixel type 7) from level into level + 1
// over rect, given in level + 1 coordinates and clipped to that level in place: the first
// two channels become the sum of the 2 x 2 fine texels / 2 (truncated, within +-32767); the
// third keeps the coarse pixel's value. Nothing (and no clipping) without a level + 1;
// nothing but the clipping for another pixel type.
void ReduceRgb16Level(ImagePyramid* image, int32_t level, VRect* rect);
// Every level of a type-7 image so; the image is then marked built, whatever its type.
void ReduceRgb16Pyramid(ImagePyramid* image);
// Level into level + 1 of a gray float image by a five-point cross weighted 1, 1, 2, 1, 1.
void ReduceFloatLevelCross(ImagePyramid* image, int32_t level);
// Every level so, after switching the image's taps to wrap on both axes for good.
void ReduceFloatPyramidCross(ImagePyramid* image);
// The level reductions from..to - 1 into the next level, one batch after the other (at least
// one level, never past the coarsest); the image is then marked range-reduced. Nothing when
// from is not a finer level than the coarsest. The rectangle is not used.
void ReduceLevelRange(ImagePyramid* image, VRect rect, int32_t from, int32_t to);
