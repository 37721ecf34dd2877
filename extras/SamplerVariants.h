// Nearest and bilinear samplers beside the engine's Lanczos sampler: at pixel positions and
// at normalised ones, in float and in 15-bit fixed point, on one level or blended between
// two; second entries of two Lanczos routines and a Lanczos kernel chosen by pixel type; and
// a wrap resolution that fades the level linearly.
//
// Results are integer channels (GetTexelChannels) unless a sampler says otherwise. Positions
// and results are converted to integers with saturation (NaN as 0), never out of range.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// ---- Nearest.

// The byte at the texel under (u, v), clamped; 0 for an image without storage.
uint8_t NearestGray8Normalized(const ImagePyramid* image, int32_t level, float u, float v);
void NearestChannelsNormalized(float u, float v, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                               int32_t* c3, int32_t* c4);
// The position and level resolved by the wrap mode first (transparent black when it says
// so); a type-9 image gives its floats, the integer types their channels as floats, unscaled.
void NearestRgbaResolved(float u, float v, const ImagePyramid* image, int32_t level, float colour[4],
                         WrapMode wrapMode);

// ---- Bilinear.

// (x, y) in the level's pixels; the blend in single precision, truncated.
void BilinearChannels(float x, float y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                      int32_t* c3, int32_t* c4);
void BilinearChannelsNormalized(float u, float v, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                                int32_t* c3, int32_t* c4);
// (x, y) in 1/32768 of a pixel; integer weights and arithmetic shifts.
void BilinearChannelsFixed(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                           int32_t* c3, int32_t* c4);
// The four floats of a type-9 image, blended in float; four zeros for other types.
void BilinearRgbaFloatAtPixel(float x, float y, const ImagePyramid* image, int32_t level, float* red, float* green,
                              float* blue, float* alpha);
// A colour in 1.0 units (GetPixelRGBA) at (x, y) in the level's pixels; the corner is the
// truncated position, so negative positions extrapolate.
void BilinearRgbaAtPixel(float x, float y, const ImagePyramid* image, int32_t level, float colour[4]);
void BilinearRgbaNormalized(float u, float v, const ImagePyramid* image, int32_t level, float colour[4]);
// BilinearRgbaNormalized at level and level + 1 blended by t; returns colour.
float* SampleBilinearTwoLevels(const ImagePyramid* image, int32_t level, float t, float u, float v, float colour[4]);
// BilinearChannels at the level (held to 0..lastLevel - 1) and, when t is not 0, blended by
// t toward the next level.
void BilinearTwoLevelsChannels(const ImagePyramid* image, int32_t level, float t, float u, float v, int32_t* c1,
                               int32_t* c2, int32_t* c3, int32_t* c4);

// ---- Lanczos.

void LanczosSampleRgba8Entry(const ImagePyramid* image, int32_t level, float fraction, float u, float v,
                             float colour[4]);
float LanczosKernelGray8Entry(const ImagePyramid* image, int32_t level, float x, float y);
// The Lanczos kernel of the image's pixel type in full-scale units; a single-channel image
// gives (v, v, v, 1), types without a kernel four zeros.
void LanczosKernelRgbaByType(const ImagePyramid* image, int32_t level, float x, float y, float* c1, float* c2,
                             float* c3, float* c4);

// ---- Wrap resolution.

// As ResolveWrap, but mode 2 clamps u and v and moves the level linearly toward the coarsest
// by the overshoot (at most 1); mode 5 follows the image's tap-edge mode. Returns 1 for mode 1
// outside the unit square, else 0.
int32_t ResolveWrapLinearFade(float* u, float* v, float* level, WrapMode mode, const ImagePyramid* image);
