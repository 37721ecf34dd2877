// The two level reductions of the pyramid build, each the body of one level job.
#include <algorithm>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

const int32_t ReduceKernel6x6[6][6] = {
    {0, 1, 4, 4, 1, 0},         {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4},   {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};

namespace {

// Integer sums are scaled by 1/1630 although the weights sum to 1640, so an integer level
// comes out about 0.6 % brighter before its clamp; float sums by 1/1640. Both single precision.
constexpr float IntegerScale = 1.0f / 1630.0f;  // ReduceDivisorInteger
constexpr float FloatScale = 1.0f / 1640.0f;

// Coarse pixels are computed a row segment at a time (at most Segment coarse pixels). The
// fine rows under a segment are read once each, through the clamping getters (so taps
// beyond the level repeat its edge pixels), and kept while the three coarse rows that use
// them are computed. The taps and their order are those of one getter per tap.
constexpr int32_t Segment = 128;
constexpr int32_t Span = 2 * Segment + 4;

struct Taps {
    int32_t c[4];
};
struct FloatTaps {
    float c[4];
};

// The kernel is the product of v = (1, 16, 64, 64, 16, 1) with itself, divided by 16, except
// at the four corners, where v(i) v(j) = 1 and the weight is 0.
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

// Integer sums are scaled by 1/1630 although the weights sum to 1640, so an integer level
// comes out about 0.6 % brighter before its clamp.
struct Gray8 {
    static constexpr int32_t Channels = 1;
    static Taps Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        return Taps{{GetTexelU8(x, y, image, level), 0, 0, 0}};
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Taps& sum) {
        float v = static_cast<float>(sum.c[0]) * IntegerScale;
        if (!(v < 255.0f)) v = 255.0f;
        SetTexelU8(x, y, image, level, static_cast<int32_t>(v));
    }
};

struct Gray16 {
    static constexpr int32_t Channels = 1;
    static Taps Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        return Taps{{GetTexelU16(x, y, image, level), 0, 0, 0}};
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Taps& sum) {
        const float v = static_cast<float>(sum.c[0]) * IntegerScale;
        SetTexelU16(x, y, image, level, std::min(std::max(static_cast<int32_t>(v), 0), 32768));
    }
};

struct Rgba8 {
    static constexpr int32_t Channels = 4;
    static Taps Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        Taps t;
        GetTexelRgba8(x, y, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Taps& sum) {
        int32_t out[4];
        for (int32_t c = 0; c < 4; ++c) out[c] = static_cast<int32_t>(std::min(static_cast<float>(sum.c[c]) * IntegerScale, 255.0f));
        SetTexelRgba8Unchecked(x, y, image, level, out[0], out[1], out[2], out[3]);
    }
};

struct Rgba16 {
    static constexpr int32_t Channels = 4;
    static Taps Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        Taps t;
        GetTexelRgba16(x, y, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Taps& sum) {
        int32_t out[4];
        for (int32_t c = 0; c < 4; ++c)
            out[c] = static_cast<int32_t>(std::min(static_cast<float>(sum.c[c]) * IntegerScale, 32768.0f));
        SetTexelRgba16Unchecked(x, y, image, level, out[0], out[1], out[2], out[3]);
    }
};

// Float sums are scaled by 1/1640 and clamped to [0, 65535].
struct RgbaFloat {
    static constexpr int32_t Channels = 4;
    static FloatTaps Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        FloatTaps t;
        GetTexelRgbaFloat(x, y, image, level, &t.c[0], &t.c[1], &t.c[2], &t.c[3]);
        return t;
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const FloatTaps& sum) {
        float out[4];
        for (int32_t c = 0; c < 4; ++c) out[c] = ClampFloat(sum.c[c] * FloatScale, 0.0f, 65535.0f);
        SetTexelRgbaFloat(x, y, image, level, out[0], out[1], out[2], out[3]);
    }
};

struct GrayFloat {
    static constexpr int32_t Channels = 1;
    static FloatTaps Load(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
        return FloatTaps{{FromBits(GetTexelU32(x, y, image, level)), 0.0f, 0.0f, 0.0f}};
    }
    static void Store(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const FloatTaps& sum) {
        SetTexelU32(x, y, image, level, ToBits(ClampFloat(sum.c[0] * FloatScale, 0.0f, 65535.0f)));
    }
};

// The slot that keeps fine row r: six consecutive rows take six different slots.
int32_t Slot(int32_t fineRow) { return ((fineRow % 6) + 6) % 6; }

// Integer types: the sums are exact, so the kernel is applied as its two factors. Each fine
// row keeps, for every coarse column, its sum weighted by v and the two taps that the zero
// corners leave out; the coarse sum is then (the rows' sums weighted by v, less the four
// corner taps) / 16, which is exactly the sum of the 32 weighted taps. With taps below 65536
// every sum stays below 2^31.
template <typename Type>
void ReduceIntegerRect(ImagePyramid* image, int32_t level, const VRect& rect) {
    constexpr int32_t n = Type::Channels;
    uint32_t rowSums[6][Segment][n];
    uint32_t cornerTaps[6][Segment][n];
    Taps line[Span];
    for (int32_t left = rect.left; left < rect.right; left += Segment) {
        const int32_t right = std::min(rect.right, left + Segment);
        const int32_t count = right - left;
        const int32_t fineLeft = 2 * left - 2;
        const int32_t span = 2 * count + 4;
        auto loadRow = [&](int32_t fineRow) {
            for (int32_t k = 0; k < span; ++k) line[k] = Type::Load(image, fineLeft + k, fineRow, level);
            uint32_t (*sums)[n] = rowSums[Slot(fineRow)];
            uint32_t (*corners)[n] = cornerTaps[Slot(fineRow)];
            for (int32_t x = 0; x < count; ++x) {
                const Taps* t = line + 2 * x;
                for (int32_t c = 0; c < n; ++c) {
                    const uint32_t t0 = static_cast<uint32_t>(t[0].c[c]), t5 = static_cast<uint32_t>(t[5].c[c]);
                    sums[x][c] = t0 + 16u * static_cast<uint32_t>(t[1].c[c]) + 64u * static_cast<uint32_t>(t[2].c[c]) +
                                 64u * static_cast<uint32_t>(t[3].c[c]) + 16u * static_cast<uint32_t>(t[4].c[c]) + t5;
                    corners[x][c] = t0 + t5;
                }
            }
        };
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            const int32_t first = 2 * y - 2;
            // A new segment reads all six rows; each next coarse row two more.
            for (int32_t j = y == rect.top ? 0 : 4; j < 6; ++j) loadRow(first + j);
            const uint32_t (*r0)[n] = rowSums[Slot(first)];
            const uint32_t (*r1)[n] = rowSums[Slot(first + 1)];
            const uint32_t (*r2)[n] = rowSums[Slot(first + 2)];
            const uint32_t (*r3)[n] = rowSums[Slot(first + 3)];
            const uint32_t (*r4)[n] = rowSums[Slot(first + 4)];
            const uint32_t (*r5)[n] = rowSums[Slot(first + 5)];
            const uint32_t (*c0)[n] = cornerTaps[Slot(first)];
            const uint32_t (*c5)[n] = cornerTaps[Slot(first + 5)];
            for (int32_t x = 0; x < count; ++x) {
                Taps sum{{0, 0, 0, 0}};
                for (int32_t c = 0; c < n; ++c) {
                    const uint32_t s = r0[x][c] + 16u * r1[x][c] + 64u * r2[x][c] + 64u * r3[x][c] + 16u * r4[x][c] +
                                       r5[x][c] - c0[x][c] - c5[x][c];
                    sum.c[c] = static_cast<int32_t>(s >> 4);
                }
                Type::Store(image, left + x, y, level + 1, sum);
            }
        }
    }
}

// Float types: every tap times its weight, summed in single precision row by row, the zero
// corners left out (so that an infinite corner tap cannot make the pixel NaN).
template <typename Type>
void ReduceFloatRect(ImagePyramid* image, int32_t level, const VRect& rect) {
    constexpr int32_t n = Type::Channels;
    FloatTaps lines[6][Span];
    for (int32_t left = rect.left; left < rect.right; left += Segment) {
        const int32_t right = std::min(rect.right, left + Segment);
        const int32_t fineLeft = 2 * left - 2;
        const int32_t span = 2 * (right - left) + 4;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            const int32_t first = 2 * y - 2;
            for (int32_t j = y == rect.top ? 0 : 4; j < 6; ++j) {
                FloatTaps* row = lines[Slot(first + j)];
                for (int32_t k = 0; k < span; ++k) row[k] = Type::Load(image, fineLeft + k, first + j, level);
            }
            const FloatTaps* rows[6];
            for (int32_t j = 0; j < 6; ++j) rows[j] = lines[Slot(first + j)];
            for (int32_t x = left; x < right; ++x) {
                const int32_t base = 2 * (x - left);
                FloatTaps sum{{0.0f, 0.0f, 0.0f, 0.0f}};
                for (int32_t j = 0; j < 6; ++j) {
                    for (int32_t i = 0; i < 6; ++i) {
                        const int32_t w = ReduceKernel6x6[j][i];
                        if (w == 0) continue;
                        for (int32_t c = 0; c < n; ++c) sum.c[c] += rows[j][base + i].c[c] * static_cast<float>(w);
                    }
                }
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
        case PixelType::PixelTypeGray8: ReduceIntegerRect<Gray8>(image, level, rect); break;
        case PixelType::PixelTypeGray16: ReduceIntegerRect<Gray16>(image, level, rect); break;
        case PixelType::PixelTypeRgba8: ReduceIntegerRect<Rgba8>(image, level, rect); break;
        case PixelType::PixelTypeRgba16: ReduceIntegerRect<Rgba16>(image, level, rect); break;
        case PixelType::PixelTypeRgbaFloat: ReduceFloatRect<RgbaFloat>(image, level, rect); break;
        case PixelType::PixelTypeGrayFloat: ReduceFloatRect<GrayFloat>(image, level, rect); break;
        case PixelType::PixelTypeRgb16Signed: ReduceRgb16Signed(image, level, rect); break;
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
            for (int32_t c = 0; c < 3; ++c) colour[c] = ClampFloat(sum[c] * FloatScale, 0.0f, 65535.0f);
            colour[3] = ClampFloat(sum[3] * FloatScale, 0.0f, 1.0f);
            SetPixelRGBA(x, y, image, coarse, colour);
        }
    }
}
