// Interpolators that read a level at a position of the level twice as fine: (x, y) of the
// finer grid lies at texel (x >> 1, y >> 1) of level k, between it and its right and lower
// neighbours when x or y is odd. Reads are clamped into the level.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// The separable (1, 16, 1) kernel: the 3 x 3 texels around the centre for an even position
// (sum / 324), two columns or two rows of three for one odd coordinate (sum / 36), the mean
// of four for two; integer channels, divisions truncating.
void UpsampleChannels(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                      int32_t* c3, int32_t* c4);
// The same on one stored value read by type: a byte for types 0 and 3, a word for 5 and 9,
// 16 bits otherwise (so an 8-bit RGBA image is read one byte a pixel index).
uint32_t UpsampleValue(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// Linear: the texel, averaged (>> 1) with its right neighbour for odd x and with the row below
// (formed the same way) for odd y. 8-bit RGBA channels; zeros for narrower pixel types.
void UpsampleRgba8Linear(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                         int32_t* c3, int32_t* c4);
// As UpsampleRgba8Linear, the neighbours taken around the level's edges (periodic).
void UpsampleRgba8Wrap(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                       int32_t* c3, int32_t* c4);
// The same periodic scheme on bytes.
int32_t UpsampleGray8Wrap(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
