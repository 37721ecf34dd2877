// The two level reductions of the pyramid build, each the body of one level job.
#include <algorithm>
#include <cstring>

#include "engine/ImagePyramid.h"
#include "engine/PixelAccess.h"
#include "engine/PyramidBuild.h"

const int32_t ReduceKernel6x6[6][6] = {
    {0, 1, 4, 4, 1, 0},         {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4},   {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};

namespace {

// Integer sums are scaled by 1/1630 although the weights sum to 1640, so an integer level
// comes out about 0.6 % brighter before its clamp; float sums by 1/1640. Both single precision.
constexpr float kIntegerScale = 1.0f / 1630.0f;
constexpr float kFloatScale = 1.0f / 1640.0f;

// Coarse pixels are computed a row segment at a time: the six fine rows under a segment of
// at most kSegment coarse pixels are first read into lines (through the clamping getters,
// so taps beyond the level repeat its edge pixels), then every coarse pixel sums its 32
// taps from there, row by row. Same taps, same order: the result is that of one getter per tap.
constexpr int32_t kSegment = 128;
constexpr int32_t kSpan = 2 * kSegment + 4;

struct Int4 {
    int32_t c[4];
};
struct Float4 {
    float c[4];
};

float FromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
uint32_t ToBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// NaN passes unchanged.
float ClampFloat(float v, float low, float high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

struct Gray8 {
    using Tap = int32_t;
    static Tap Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) { return GetTexelU8(x, y, image, level); }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const int32_t& sum) {
        float v = static_cast<float>(sum) * kIntegerScale;
        if (!(v < 255.0f)) v = 255.0f;
        SetTexelU8(x, y, image, level, static_cast<int32_t>(v));
    }
};

struct Gray16 {
    using Tap = int32_t;
    static Tap Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) { return GetTexelU16(x, y, image, level); }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const int32_t& sum) {
        const float v = static_cast<float>(sum) * kIntegerScale;
        SetTexelU16(x, y, image, level, std::min(std::max(static_cast<int32_t>(v), 0), 32768));
    }
};

struct Rgba8 {
    using Tap = Int4;
    static Tap Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        Int4 t;
        GetTexelRgba8(x, y, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Int4& sum) {
        int32_t out[4];
        for (int32_t c = 0; c < 4; ++c) out[c] = static_cast<int32_t>(std::min(static_cast<float>(sum.c[c]) * kIntegerScale, 255.0f));
        SetTexelRgba8Unchecked(x, y, image, level, out[0], out[1], out[2], out[3]);
    }
};

struct Rgba16 {
    using Tap = Int4;
    static Tap Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        Int4 t;
        GetTexelRgba16(x, y, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Int4& sum) {
        int32_t out[4];
        for (int32_t c = 0; c < 4; ++c)
            out[c] = static_cast<int32_t>(std::min(static_cast<float>(sum.c[c]) * kIntegerScale, 32768.0f));
        SetTexelRgba16Unchecked(x, y, image, level, out[0], out[1], out[2], out[3]);
    }
};

struct RgbaFloat {
    using Tap = Float4;
    static Tap Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        Float4 t;
        GetTexelRgbaFloat(x, y, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Float4& sum) {
        float out[4];
        for (int32_t c = 0; c < 4; ++c) out[c] = ClampFloat(sum.c[c] * kFloatScale, 0.0f, 65535.0f);
        SetTexelRgbaFloat(x, y, image, level, out[0], out[1], out[2], out[3]);
    }
};

struct GrayFloat {
    using Tap = float;
    static Tap Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        return FromBits(GetTexelU32(x, y, image, level));
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const float& sum) {
        SetTexelU32(x, y, image, level, ToBits(ClampFloat(sum * kFloatScale, 0.0f, 65535.0f)));
    }
};

// Weighted sums of one coarse pixel's taps; lines[j][base + i] is fine pixel (2X - 2 + i, 2Y - 2 + j).
void AddTaps(const int32_t (*lines)[kSpan], int32_t base, int32_t* sum) {
    int32_t s = 0;
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i) s += ReduceKernel6x6[j][i] * lines[j][base + i];
    *sum = s;
}
void AddTaps(const Int4 (*lines)[kSpan], int32_t base, Int4* sum) {
    *sum = Int4{{0, 0, 0, 0}};
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            for (int32_t c = 0; c < 4; ++c) sum->c[c] += ReduceKernel6x6[j][i] * lines[j][base + i].c[c];
}
// Float sums skip the zero corners, so that an infinite corner tap cannot turn a pixel into NaN.
void AddTaps(const float (*lines)[kSpan], int32_t base, float* sum) {
    float s = 0.0f;
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            if (ReduceKernel6x6[j][i] != 0) s += lines[j][base + i] * static_cast<float>(ReduceKernel6x6[j][i]);
    *sum = s;
}
void AddTaps(const Float4 (*lines)[kSpan], int32_t base, Float4* sum) {
    *sum = Float4{{0.0f, 0.0f, 0.0f, 0.0f}};
    for (int32_t j = 0; j < 6; ++j)
        for (int32_t i = 0; i < 6; ++i)
            if (ReduceKernel6x6[j][i] != 0)
                for (int32_t c = 0; c < 4; ++c)
                    sum->c[c] += lines[j][base + i].c[c] * static_cast<float>(ReduceKernel6x6[j][i]);
}

template <typename Type>
void ReduceKernelRect(ImagePyramid* image, int32_t level, const VRect& rect) {
    using Tap = typename Type::Tap;
    Tap lines[6][kSpan];
    for (int32_t left = rect.left; left < rect.right; left += kSegment) {
        const int32_t right = std::min(rect.right, left + kSegment);
        const int32_t fineLeft = 2 * left - 2;
        const int32_t span = 2 * (right - left) + 4;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            for (int32_t j = 0; j < 6; ++j)
                for (int32_t k = 0; k < span; ++k) lines[j][k] = Type::Load(image, fineLeft + k, 2 * y - 2 + j, level);
            for (int32_t x = left; x < right; ++x) {
                Tap sum;
                AddTaps(lines, 2 * (x - left), &sum);
                Type::Store(image, x, y, level + 1, sum);
            }
        }
    }
}

// Signed RGB: the plain 2 x 2 block instead of the kernel.
void ReduceRgb16Signed(ImagePyramid* image, int32_t level, const VRect& rect) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            int32_t sum[3] = {0, 0, 0};
            const int32_t taps[4][2] = {{2 * x, 2 * y}, {2 * x + 1, 2 * y}, {2 * x, 2 * y + 1}, {2 * x + 1, 2 * y + 1}};
            for (const auto& tap : taps) {
                int32_t c[3];
                GetTexelRgb16(tap[0], tap[1], image, level, &c[0], &c[1], &c[2]);
                for (int32_t k = 0; k < 3; ++k) sum[k] += c[k];
            }
            const int32_t out[3] = {sum[0] / 2, sum[1] / 2, sum[2] / 4};
            int32_t clamped[3];
            for (int32_t k = 0; k < 3; ++k) clamped[k] = std::min(std::max(out[k], -32767), 32767);
            SetTexelRgb16(x, y, image, level + 1, clamped[0], clamped[1], clamped[2]);
        }
    }
}

// The rect clamped to level + 1; false when the image has no such level.
bool ClampToCoarseLevel(const ImagePyramid* image, int32_t level, VRect* rect) {
    const int32_t coarse = level + 1;
    if (coarse > image->lastLevel) return false;
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    rect->right = std::min(rect->right, image->levelWidth[coarse]);
    rect->bottom = std::min(rect->bottom, image->levelHeight[coarse]);
    return true;
}

}  // namespace

void PyramidReduce(ImagePyramid* image, int32_t level, VRect rect) {
    if (!ClampToCoarseLevel(image, level, &rect) || !image->tileTable) return;
    switch (image->pixelType) {
        case PixelTypeGray8: ReduceKernelRect<Gray8>(image, level, rect); break;
        case PixelTypeGray16: ReduceKernelRect<Gray16>(image, level, rect); break;
        case PixelTypeRgba8: ReduceKernelRect<Rgba8>(image, level, rect); break;
        case PixelTypeRgba16: ReduceKernelRect<Rgba16>(image, level, rect); break;
        case PixelTypeRgbaFloat: ReduceKernelRect<RgbaFloat>(image, level, rect); break;
        case PixelTypeGrayFloat: ReduceKernelRect<GrayFloat>(image, level, rect); break;
        case PixelTypeRgb16Signed: ReduceRgb16Signed(image, level, rect); break;
        default: break;  // other types are not reduced
    }
}

void PyramidReduceFloat(ImagePyramid* image, int32_t level, VRect rect) {
    if (!ClampToCoarseLevel(image, level, &rect)) return;
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    const int32_t coarse = level + 1;
    const float invWidth = image->invLevelWidth[coarse];
    const float invHeight = image->invLevelHeight[coarse];
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int32_t j = 0; j < 6; ++j) {
                for (int32_t i = 0; i < 6; ++i) {
                    const int32_t w = ReduceKernel6x6[j][i];
                    if (w <= 0) continue;
                    // On the centres of fine texels 2x - 2 + i, 2y - 2 + j.
                    const float u = (static_cast<float>(x) - 0.75f + static_cast<float>(i) * 0.5f) * invWidth;
                    const float v = (static_cast<float>(y) - 0.75f + static_cast<float>(j) * 0.5f) * invHeight;
                    float sample[4];
                    SampleRgbaBilinear(u, v, image, level, sample);
                    for (int32_t c = 0; c < 4; ++c) sum[c] += static_cast<float>(w) * sample[c];
                }
            }
            float colour[4];
            for (int32_t c = 0; c < 3; ++c) colour[c] = ClampFloat(sum[c] * kFloatScale, 0.0f, 65535.0f);
            colour[3] = ClampFloat(sum[3] * kFloatScale, 0.0f, 1.0f);
            SetPixelRGBA(x, y, image, coarse, colour);
        }
    }
}
