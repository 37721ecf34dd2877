// Grid transfer of the 32-bit module's framed float planes: the whole-level scaled reduction
// with its NaN report, and three interpolators from a level to the one twice as fine.
//
// The module's pair of 2 x 2 block reductions (ReduceScaledLevel, ReduceWeightedLevel) is
// declared in engine/fields/FrameOperators.h and links in place of the engine's cross.
#pragma once

#include <cstdint>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"

// The module's flag-returning ReduceScaledLevel, named apart from the engine's routine of that
// name, which returns nothing: the 2 x 2 reduction over the whole of level + 1. Returns 1 when a
// block sum was NaN (the NaN is written all the same), 0 otherwise or when nothing was reduced.
int32_t ReduceScaledLevelWhole(ImagePyramid* image, int32_t level, ReduceKind kind, BorderMode borderMode);

// Position (x, y) of the finer grid lies at texel (x >> 1, y >> 1) of `level`, between it
// and its right and lower neighbours for odd coordinates. Reads are clamped into the level.
//
// The separable (1, 16, 1) kernel: the 3 x 3 texels for an even position (sum / 324), two
// columns or two rows of three for one odd coordinate (sum / 36), the mean of four for two.
float UpsampleFloatSmooth(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// The texel, averaged with its right neighbour for odd x and with the row below (formed the
// same way) for odd y.
float UpsampleFloatLinear(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// The texel itself.
float UpsampleFloatNearest(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
