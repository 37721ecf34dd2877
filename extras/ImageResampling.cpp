#include "extras/ImageResampling.h"

#include <cmath>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/sampling/LanczosTable.h"
#include "extras/LevelReductions.h"
#include "extras/SamplerVariants.h"
#include "extras/TexelAccess.h"
#include "mathlib/Complex.h"
#include "shell/JobHostServices.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel && level < PyramidMaxLevels;
}

// NaN gives 0, values beyond the range its ends.
int32_t SaturateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// NaN gives lo.
float ClampTo(float v, float lo, float hi) { return v > hi ? hi : (v >= lo ? v : lo); }

// The level choice for a width ratio: log2 in double, stored as float, less blur, within the
// source's levels.
void ChooseLevel(const ImagePyramid* src, float ratio, float blur, int32_t* level, float* fraction) {
    float f = static_cast<float>(std::log2(static_cast<double>(ratio)) - blur);
    if (!(f == f)) f = 0.0f;
    const float top = static_cast<float>(src->lastLevel);
    f = ClampTo(f, 0.0f, top);
    const int32_t l = SaturateToInt(f);
    *level = l;
    *fraction = f - static_cast<float>(l);
}

float RectWidthRatio(const VRect& srcRect, const VRect& dstRect) {
    return static_cast<float>(int64_t{srcRect.right} - srcRect.left) /
           static_cast<float>(int64_t{dstRect.right} - dstRect.left);
}

// The centre of pixel i of n pixels in normalised units: (2i + 1) / 2n in single precision.
float CentreToUnit(int32_t i, int32_t n) {
    return static_cast<float>(2 * int64_t{i} + 1) / static_cast<float>(2 * int64_t{n});
}

// (u, v) turned and scaled about the image's centre by the factor, three real products.
void TurnAboutCentre(float* u, float* v, double a, double b) {
    const Complex z = ComplexMultiply(Complex{*u - 0.5, *v - 0.5}, Complex{a, b});
    *u = static_cast<float>(z.re + 0.5);
    *v = static_cast<float>(z.im + 0.5);
}

bool IsFloatType(PixelType pixelType) { return pixelType == PixelType::PixelTypeGrayFloat || pixelType == PixelType::PixelTypeRgbaFloat; }

}  // namespace

void LodForWidths(const ImagePyramid* src, const ImagePyramid* dst, float blur, int32_t* level, float* fraction) {
    if (!src || !dst || !level || !fraction) return;
    const float ratio = static_cast<float>(src->levelWidth[0]) / static_cast<float>(dst->levelWidth[0]);
    ChooseLevel(src, ratio, blur, level, fraction);
}

void ResampleImage(const ImagePyramid* src, ImagePyramid* dst, VRect srcRect, VRect dstRect, float blur) {
    if (!src || !dst || !src->tileTable || !dst->tileTable) return;
    const int64_t height = int64_t{dstRect.bottom} - dstRect.top;
    if (height > 0) {
        int32_t level = 0;
        float fraction = 0.0f;
        ChooseLevel(src, RectWidthRatio(srcRect, dstRect), blur, &level, &fraction);
        const int32_t width = static_cast<int32_t>(int64_t{dstRect.right} - dstRect.left);
        const int32_t rows = static_cast<int32_t>(height);
        // A float destination keeps colour above 1, never alpha.
        const float colourTop = IsFloatType(dst->pixelType) ? 65535.0f : 1.0f;
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                float colour[4];
                LanczosSampleNormalized(src, level, fraction, CentreToUnit(x, width), CentreToUnit(y, rows), colour);
                for (int c = 0; c < 3; ++c) colour[c] = ClampTo(colour[c], 0.0f, colourTop);
                colour[3] = ClampTo(colour[3], 0.0f, 1.0f);
                SetPixelRGBA(dstRect.left + x, dstRect.top + y, dst, 0, colour);
            }
        }
    }
    BuildPyramid(dst, ShellJobHost());
}

void ResampleImageSharp(const ImagePyramid* src, VRect srcRect, ImagePyramid* dst, VRect dstRect) {
    ResampleImage(src, dst, srcRect, dstRect, 0.1f);
}

void ResamplePlane(const ImagePyramid* src, ImagePyramid* dst, VRect srcRect, VRect dstRect) {
    if (!src || !dst || !src->tileTable || !dst->tileTable) return;
    const int64_t height = int64_t{dstRect.bottom} - dstRect.top;
    if (height > 0) {
        int32_t level = 0;
        float fraction = 0.0f;
        ChooseLevel(src, RectWidthRatio(srcRect, dstRect), 0.0f, &level, &fraction);
        const int32_t width = static_cast<int32_t>(int64_t{dstRect.right} - dstRect.left);
        const int32_t rows = static_cast<int32_t>(height);
        for (int32_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                float colour[4];
                SampleBilinearTwoLevels(src, level, fraction, CentreToUnit(x, width), CentreToUnit(y, rows), colour);
                SetPixelRGBA(dstRect.left + x, dstRect.top + y, dst, 0, colour);
            }
        }
    }
    ReduceFloatPyramidCross(dst);
}

void TransformResampleRect(const ImagePyramid* src, VRect rect, ImagePyramid* dst, int32_t /*unused1*/,
                           int32_t /*unused2*/, int32_t level, double a, double b) {
    if (!HasLevel(src, level) || !HasLevel(dst, level)) return;
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    for (int64_t i = 0; i < width; ++i) {
        for (int64_t j = 0; j < height; ++j) {
            float u = static_cast<float>(static_cast<double>(rect.left + i) + 0.5) * src->invLevelWidth[0];
            float v = static_cast<float>(static_cast<double>(rect.top + j) + 0.5) * src->invLevelHeight[0];
            TurnAboutCentre(&u, &v, a, b);
            float colour[4];
            LanczosSampleNormalized(src, level, 0.0f, u, v, colour);
            SetPixelRGBA(static_cast<int32_t>(i), static_cast<int32_t>(j), dst, level, colour);
        }
    }
}

void TransformResampleRectLod(const ImagePyramid* src, ImagePyramid* dst, int32_t top, int32_t left, int32_t bottom,
                              int32_t right, int32_t level, double a, double b) {
    if (!HasLevel(src, 0) || !HasLevel(dst, level)) return;
    int32_t lod = 0;
    float fraction = 0.0f;
    LodForWidths(src, dst, 0.2f, &lod, &fraction);
    // Normalised by the level written, so that the whole source spreads over it.
    const float invWidth = dst->invLevelWidth[level];
    const float invHeight = dst->invLevelHeight[level];
    for (int32_t x = left; x < right; ++x) {
        for (int32_t y = top; y < bottom; ++y) {
            float u = static_cast<float>(static_cast<double>(x) + 0.5) * invWidth;
            float v = static_cast<float>(static_cast<double>(y) + 0.5) * invHeight;
            TurnAboutCentre(&u, &v, a, b);
            float colour[4];
            LanczosSampleNormalized(src, lod, fraction, u, v, colour);
            for (float& c : colour) c = ClampTo(c, 0.0f, 1.0f);
            SetPixelRGBA(x, y, dst, level, colour);
        }
    }
}

void CopyNearestFromImage(const ImagePyramid* src, int32_t srcLevel, ImagePyramid* dst, int32_t dstLevel,
                          bool rebuild) {
    if (!HasLevel(src, srcLevel) || !HasLevel(dst, dstLevel)) return;
    // Normalised by the level written, so that the whole source spreads over it.
    const float invWidth = dst->invLevelWidth[dstLevel];
    const float invHeight = dst->invLevelHeight[dstLevel];
    for (int32_t y = 0; y < dst->levelHeight[dstLevel]; ++y) {
        for (int32_t x = 0; x < dst->levelWidth[dstLevel]; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) * invWidth;
            const float v = (static_cast<float>(y) + 0.5f) * invHeight;
            const int32_t sx = SaturateToInt(u * src->levelScaleX[srcLevel] - 0.5f);
            const int32_t sy = SaturateToInt(v * src->levelScaleY[srcLevel] - 0.5f);
            int32_t c[4] = {};
            GetTexelChannels(sx, sy, src, srcLevel, &c[0], &c[1], &c[2], &c[3]);
            SetTexelChannels(x, y, dst, dstLevel, c[0], c[1], c[2], c[3]);
        }
    }
    dst->buildState = PyramidState::PyramidStateLoaded;
    if (rebuild) BuildPyramid(dst, ShellJobHost());
}
