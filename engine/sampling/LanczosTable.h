// The resampling weights every image carries, and the Lanczos sampler built on them: a
// Lanczos-2 window averaged over a box one pixel wide, tabulated for 128 sub-pixel phases in
// float and in two fixed-point forms, applied as a separable 5 x 5 kernel to one pyramid
// level, with a linear blend between two adjacent levels.
//
// Positions: normalised (u, v) run over [0, 1] across level 0; in the pixels of level k a
// position is x = u * levelScaleX[k] - 0.5, so pixel centres sit at whole numbers.
// Everything here only reads the image, so render and bleed work may call it from any
// number of threads at once.
#pragma once

#include <cstdint>

struct ImagePyramid;
enum class WrapMode : int32_t;  // engine/pyramid/ImagePyramid.h

constexpr int32_t LanczosPhases = 128;
constexpr int32_t LanczosWeightSets = 5;  // set k weights the tap at offset 2 - k from the tap centre

// Phase p stands for a sub-pixel fraction in [p / 128, (p + 1) / 128).
struct LanczosTable {
    float weights[LanczosWeightSets][LanczosPhases];         // plain float weights (read by nothing)
    int32_t weights8[LanczosWeightSets][LanczosPhases];      // 11-bit fixed point, each phase sums to 2048
    int32_t weights16[LanczosWeightSets][LanczosPhases];     // 15-bit fixed point, each phase sums to 32768
    float weightsFloat[LanczosWeightSets][LanczosPhases];    // float weights of the float kernels
};
static_assert(sizeof(LanczosTable) == 20 * LanczosPhases * 4, "twenty rows of 128 four-byte entries");

void BuildLanczosTable(LanczosTable* table);

// ---- Kernels: one level, position (x, y) in that level's pixels, values in the pixel
// type's full-scale units (0..255, 0..32768, floats as stored). They expect x + 0.5 >= 0 and
// y + 0.5 >= 0; further left or above they return some edge-derived value, never reading
// outside the level.
float LanczosKernelGray8(const ImagePyramid* image, int32_t level, float x, float y);
float LanczosKernelGray16(const ImagePyramid* image, int32_t level, float x, float y);
float LanczosKernelGrayFloat(const ImagePyramid* image, int32_t level, float x, float y);
void LanczosKernelRgba8(const ImagePyramid* image, int32_t level, float x, float y, float colour[4]);
void LanczosKernelRgba16(const ImagePyramid* image, int32_t level, float x, float y, float colour[4]);
void LanczosKernelRgbaFloat(const ImagePyramid* image, int32_t level, float x, float y, float colour[4]);

// ---- Level samplers: normalised position, level clamped to 0..lastLevel - 1, blended toward
// the next coarser level by fraction (0 samples one level only). The gray float sampler does
// not blend: any non-zero fraction samples the coarser level alone.
float LanczosSampleGray8(const ImagePyramid* image, int32_t level, float fraction, float u, float v);
float LanczosSampleGray16(const ImagePyramid* image, int32_t level, float fraction, float u, float v);
float LanczosSampleGrayFloat(const ImagePyramid* image, int32_t level, float fraction, float u, float v);
void LanczosSampleRgba8(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4]);
void LanczosSampleRgba16(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4]);
void LanczosSampleRgbaFloat(const ImagePyramid* image, int32_t level, float fraction, float u, float v,
                            float colour[4]);

// By pixel type, in full-scale units; gray images come out opaque gray, other types as 0.5
// in all four channels.
void LanczosSample(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float colour[4]);
// As LanczosSample, with full scale as 1.0.
void LanczosSampleNormalized(const ImagePyramid* image, int32_t level, float fraction, float u, float v,
                             float colour[4]);
// As LanczosSampleNormalized, at the centre of pixel (x, y) of the given level.
void LanczosSampleAtPixel(const ImagePyramid* image, int32_t level, float fraction, int32_t x, int32_t y,
                          float colour[4]);

// Result flags of ResolveWrap.
constexpr int32_t WrapLodMoved = 1;
constexpr int32_t WrapOutsideTransparent = 2;
constexpr int32_t WrapResolved = 4;

// Brings a normalised position outside 0 <= u <= 1, 0 <= v < 1 back by the wrap mode;
// returns 0 when the position was inside (and nothing changed), else WrapResolved with
// WrapLodMoved when the level of detail moved and WrapOutsideTransparent when the sample is
// transparent black.
int32_t ResolveWrap(float* u, float* v, float* lod, WrapMode wrapMode, const ImagePyramid* image);
