// Filling one image from another at another size, or under a rotation and scaling, and a
// nearest-texel copy between levels. Positions are normalised (u, v) in [0, 1] across level 0;
// a level choice is the finer level L and the blend t in [0, 1) toward L + 1. Calling thread
// only (the host's, for the routines that rebuild a pyramid).
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

struct ImagePyramid;

// f = log2(source level-0 width / destination level-0 width) - blur, within the source's
// levels (0 when the ratio is not a number); L = trunc(f), t = f - L.
void LodForWidths(const ImagePyramid* src, const ImagePyramid* dst, float blur, int32_t* level, float* fraction);

// Spreads the whole source over dstRect of the destination's level 0 with the two-level
// Lanczos sampler, the level chosen by the rectangles' widths less blur; colours clamped to
// [0, 1] (a float destination keeps red, green and blue up to 65535); then the destination's
// pyramid is rebuilt. A dstRect without rows only rebuilds.
void ResampleImage(const ImagePyramid* src, ImagePyramid* dst, VRect srcRect, VRect dstRect, float blur);
// ResampleImage with a blur of 0.1.
void ResampleImageSharp(const ImagePyramid* src, VRect srcRect, ImagePyramid* dst, VRect dstRect);
// The same for gray float planes with the two-level bilinear sampler, unclamped and without
// blur; the destination's levels are then rebuilt by the five-point cross.
void ResamplePlane(const ImagePyramid* src, ImagePyramid* dst, VRect srcRect, VRect dstRect);

// Pixel (i, j) of rect, at the given level of dst, takes the source at the position of pixel
// (rect.left + i, rect.top + j), turned and scaled about the centre by the complex factor
// a + ib; unclamped. The two values after dst are not read.
void TransformResampleRect(const ImagePyramid* src, VRect rect, ImagePyramid* dst, int32_t unused1, int32_t unused2,
                           int32_t level, double a, double b);
// Every pixel (x, y) of [left, right) x [top, bottom) at the given level of dst takes the
// source at its own position turned and scaled so, from the levels that the widths choose
// (blur 0.2), each channel clamped to [0, 1].
void TransformResampleRectLod(const ImagePyramid* src, ImagePyramid* dst, int32_t top, int32_t left, int32_t bottom,
                              int32_t right, int32_t level, double a, double b);
// Every pixel of dst's level dstLevel takes the integer channels of the source texel nearest
// its position at srcLevel, unconverted; dst is then marked loaded, and rebuilt on request.
void CopyNearestFromImage(const ImagePyramid* src, int32_t srcLevel, ImagePyramid* dst, int32_t dstLevel,
                          bool rebuild);
