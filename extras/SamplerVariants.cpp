#include "extras/SamplerVariants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/pyramid/PixelAccess.h"
#include "engine/sampling/LanczosTable.h"
#include "extras/ScalarRoutines.h"
#include "extras/TexelAccess.h"

namespace {

// The next column or row, held at the int32 limit (positions arrive saturated).
int32_t Next(int32_t i) { return i == INT32_MAX ? i : i + 1; }

// floor as the samplers take it: trunc(a) from 0 up, trunc(a - 1) below.
float Fl(float a) { return a >= 0.0f ? std::trunc(a) : std::trunc(a - 1.0f); }

int32_t LevelIn(const ImagePyramid* image, int32_t level) { return std::clamp(level, 0, image->lastLevel); }

// The texel under a normalised position of a level.
int32_t TexelX(const ImagePyramid* image, int32_t level, float u) {
    return TruncSaturated(u * image->levelScaleX[level] - 0.5f);
}
int32_t TexelY(const ImagePyramid* image, int32_t level, float v) {
    return TruncSaturated(v * image->levelScaleY[level] - 0.5f);
}

struct Channels {
    int32_t c[4] = {0, 0, 0, 0};
};
Channels ChannelsAt(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    Channels ch;
    GetTexelChannels(x, y, image, level, &ch.c[0], &ch.c[1], &ch.c[2], &ch.c[3]);
    return ch;
}

float Lerp(float a, float b, float t) { return (b - a) * t + a; }

void Put(const int32_t c[4], int32_t* c1, int32_t* c2, int32_t* c3, int32_t* c4) {
    *c1 = c[0];
    *c2 = c[1];
    *c3 = c[2];
    *c4 = c[3];
}

void BilinearChannelsInto(float x, float y, const ImagePyramid* image, int32_t level, int32_t out[4]) {
    const int32_t x0 = TruncSaturated(x >= 0.0f ? x : x - 1.0f);
    const int32_t y0 = TruncSaturated(y >= 0.0f ? y : y - 1.0f);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const Channels c00 = ChannelsAt(x0, y0, image, level), c10 = ChannelsAt(Next(x0), y0, image, level);
    const Channels c01 = ChannelsAt(x0, Next(y0), image, level), c11 = ChannelsAt(Next(x0), Next(y0), image, level);
    for (int i = 0; i < 4; ++i) {
        const float top = Lerp(static_cast<float>(c00.c[i]), static_cast<float>(c10.c[i]), fx);
        const float bottom = Lerp(static_cast<float>(c01.c[i]), static_cast<float>(c11.c[i]), fx);
        out[i] = TruncSaturated(Lerp(top, bottom, fy));
    }
}

}  // namespace

// ---- Nearest

uint8_t NearestGray8Normalized(const ImagePyramid* image, int32_t level, float u, float v) {
    if (!image->tileTable) return 0;
    return static_cast<uint8_t>(GetTexelU8(TexelX(image, level, u), TexelY(image, level, v), image, level));
}

void NearestChannelsNormalized(float u, float v, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                               int32_t* c3, int32_t* c4) {
    GetTexelChannels(TexelX(image, level, u), TexelY(image, level, v), image, level, c1, c2, c3, c4);
}

void NearestRgbaResolved(float u, float v, const ImagePyramid* image, int32_t level, float colour[4],
                         WrapMode wrapMode) {
    float lod = static_cast<float>(level);
    if (ResolveWrap(&u, &v, &lod, wrapMode, image) & WrapOutsideTransparent) {
        colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
        return;
    }
    const int32_t l = LevelIn(image, TruncSaturated(lod));
    const int32_t x = TexelX(image, l, u), y = TexelY(image, l, v);
    if (image->pixelType == PixelType::PixelTypeRgbaFloat) {
        GetTexelRgbaFloat(x, y, image, l, &colour[0], &colour[1], &colour[2], &colour[3]);
        return;
    }
    const Channels ch = ChannelsAt(x, y, image, l);
    for (int i = 0; i < 4; ++i) colour[i] = static_cast<float>(ch.c[i]);
}

// ---- Bilinear

void BilinearChannels(float x, float y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                      int32_t* c3, int32_t* c4) {
    int32_t out[4];
    BilinearChannelsInto(x, y, image, level, out);
    Put(out, c1, c2, c3, c4);
}

void BilinearChannelsNormalized(float u, float v, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                                int32_t* c3, int32_t* c4) {
    BilinearChannels(u * image->levelScaleX[level] - 0.5f, v * image->levelScaleY[level] - 0.5f, image, level, c1, c2,
                     c3, c4);
}

void BilinearChannelsFixed(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                           int32_t* c3, int32_t* c4) {
    // Whole texel and fraction: a negative exact multiple keeps a fraction of a full 32768
    // on the texel to its right.
    auto split = [](int32_t p, int32_t* whole) {
        const int64_t w = p >= 0 ? int64_t{p} >> 15 : -1 - ((-int64_t{p}) >> 15);
        *whole = static_cast<int32_t>(w);
        return p - w * 32768;
    };
    int32_t x0, y0;
    const int64_t fx = split(x, &x0);
    const int64_t fy = split(y, &y0);
    const Channels c00 = ChannelsAt(x0, y0, image, level), c10 = ChannelsAt(x0 + 1, y0, image, level);
    const Channels c01 = ChannelsAt(x0, y0 + 1, image, level), c11 = ChannelsAt(x0 + 1, y0 + 1, image, level);
    int32_t out[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t top = ((32768 - fx) * c00.c[i] + fx * c10.c[i]) >> 15;
        const int64_t bottom = ((32768 - fx) * c01.c[i] + fx * c11.c[i]) >> 15;
        out[i] = static_cast<int32_t>(((32768 - fy) * top + fy * bottom) >> 15);
    }
    Put(out, c1, c2, c3, c4);
}

void BilinearRgbaFloatAtPixel(float x, float y, const ImagePyramid* image, int32_t level, float* red, float* green,
                              float* blue, float* alpha) {
    float* out[4] = {red, green, blue, alpha};
    if (image->pixelType != PixelType::PixelTypeRgbaFloat) {
        for (float* o : out) *o = 0.0f;
        return;
    }
    const int32_t x0 = TruncSaturated(x >= 0.0f ? x : x - 1.0f);
    const int32_t y0 = TruncSaturated(y >= 0.0f ? y : y - 1.0f);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    float c00[4], c10[4], c01[4], c11[4];
    GetTexelRgbaFloat(x0, y0, image, level, &c00[0], &c00[1], &c00[2], &c00[3]);
    GetTexelRgbaFloat(Next(x0), y0, image, level, &c10[0], &c10[1], &c10[2], &c10[3]);
    GetTexelRgbaFloat(x0, Next(y0), image, level, &c01[0], &c01[1], &c01[2], &c01[3]);
    GetTexelRgbaFloat(Next(x0), Next(y0), image, level, &c11[0], &c11[1], &c11[2], &c11[3]);
    for (int i = 0; i < 4; ++i) *out[i] = Lerp(Lerp(c00[i], c10[i], fx), Lerp(c01[i], c11[i], fx), fy);
}

void BilinearRgbaAtPixel(float x, float y, const ImagePyramid* image, int32_t level, float colour[4]) {
    const int32_t x0 = TruncSaturated(x);
    const int32_t y0 = TruncSaturated(y);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    float c00[4], c10[4], c01[4], c11[4];
    GetPixelRGBA(x0, y0, image, level, c00);
    GetPixelRGBA(Next(x0), y0, image, level, c10);
    GetPixelRGBA(x0, Next(y0), image, level, c01);
    GetPixelRGBA(Next(x0), Next(y0), image, level, c11);
    for (int i = 0; i < 4; ++i) colour[i] = Lerp(Lerp(c00[i], c10[i], fx), Lerp(c01[i], c11[i], fx), fy);
}

void BilinearRgbaNormalized(float u, float v, const ImagePyramid* image, int32_t level, float colour[4]) {
    BilinearRgbaAtPixel(image->levelScaleX[level] * u - 0.5f, image->levelScaleY[level] * v - 0.5f, image, level,
                        colour);
}

float* SampleBilinearTwoLevels(const ImagePyramid* image, int32_t level, float t, float u, float v, float colour[4]) {
    // Both levels stay within the pyramid; the coarsest level blends with itself.
    float a[4], b[4];
    BilinearRgbaNormalized(u, v, image, LevelIn(image, level), a);
    BilinearRgbaNormalized(u, v, image, LevelIn(image, level == INT32_MAX ? level : level + 1), b);
    for (int i = 0; i < 4; ++i) colour[i] = a[i] + (b[i] - a[i]) * t;
    return colour;
}

void BilinearTwoLevelsChannels(const ImagePyramid* image, int32_t level, float t, float u, float v, int32_t* c1,
                               int32_t* c2, int32_t* c3, int32_t* c4) {
    const int32_t l = std::clamp(level, 0, std::max(image->lastLevel - 1, 0));
    int32_t a[4];
    BilinearChannelsInto(image->levelScaleX[l] * u - 0.5f, image->levelScaleY[l] * v - 0.5f, image, l, a);
    if (t != 0.0f) {
        const int32_t n = std::min(l + 1, image->lastLevel);
        int32_t b[4];
        BilinearChannelsInto(image->levelScaleX[n] * u - 0.5f, image->levelScaleY[n] * v - 0.5f, image, n, b);
        for (int i = 0; i < 4; ++i) {
            a[i] = TruncSaturated(Lerp(static_cast<float>(a[i]), static_cast<float>(b[i]), t));
        }
    }
    Put(a, c1, c2, c3, c4);
}

// ---- Lanczos

void LanczosSampleRgba8Entry(const ImagePyramid* image, int32_t level, float fraction, float u, float v,
                             float colour[4]) {
    LanczosSampleRgba8(image, level, fraction, u, v, colour);
}

float LanczosKernelGray8Entry(const ImagePyramid* image, int32_t level, float x, float y) {
    return LanczosKernelGray8(image, level, x, y);
}

void LanczosKernelRgbaByType(const ImagePyramid* image, int32_t level, float x, float y, float* c1, float* c2,
                             float* c3, float* c4) {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float gray = 0.0f;
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8:
            LanczosKernelRgba8(image, level, x, y, colour);
            break;
        case PixelType::PixelTypeRgbaFloat:
            LanczosKernelRgbaFloat(image, level, x, y, colour);
            break;
        case PixelType::PixelTypeRgba16:
            LanczosKernelRgba16(image, level, x, y, colour);
            break;
        // Single-channel images through the gray kernel of their own width.
        case PixelType::PixelTypeGray8:
            gray = LanczosKernelGray8(image, level, x, y);
            colour[0] = colour[1] = colour[2] = gray;
            colour[3] = 1.0f;
            break;
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw:
            gray = LanczosKernelGray16(image, level, x, y);
            colour[0] = colour[1] = colour[2] = gray;
            colour[3] = 1.0f;
            break;
        case PixelType::PixelTypeGrayFloat:
            gray = LanczosKernelGrayFloat(image, level, x, y);
            colour[0] = colour[1] = colour[2] = gray;
            colour[3] = 1.0f;
            break;
        default:  // no kernel reads three-channel pixels
            break;
    }
    *c1 = colour[0];
    *c2 = colour[1];
    *c3 = colour[2];
    *c4 = colour[3];
}

// ---- Wrap resolution

int32_t ResolveWrapLinearFade(float* u, float* v, float* level, WrapMode mode, const ImagePyramid* image) {
    if (*u >= 0.0f && *u <= 1.0f && *v >= 0.0f && *v < 1.0f) return 0;
    auto clamp01 = [](float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); };
    auto repeat = [](float a) { return a - Fl(a); };
    switch (mode) {
        case WrapMode::WrapModeTransparent:
            return 1;
        case WrapMode::WrapModeMirrorXFadeTop: {
            auto beyond = [](float a) { return a < 0.0f ? -a : (a > 1.0f ? a - 1.0f : 0.0f); };
            const float over = std::min(std::max(beyond(*u), beyond(*v)), 1.0f);
            *u = clamp01(*u);
            *v = clamp01(*v);
            *level += (static_cast<float>(image->lastLevel) - *level) * over;
            return 0;
        }
        case WrapMode::WrapModeClamp:
            *u = clamp01(*u);
            *v = clamp01(*v);
            return 0;
        case WrapMode::WrapModeRepeat:
            if (image->tapEdgeMode == TapEdgeMode::TapEdgeWrapBoth) {
                *u = repeat(*u);
                *v = repeat(*v);
            } else if (image->tapEdgeMode == TapEdgeMode::TapEdgeWrapX) {
                *u = repeat(*u);
                *v = clamp01(*v);
            }
            return 0;
        case WrapMode::WrapModeRepeatFlipBands:
            ResolveWrap(u, v, level, WrapMode::WrapModeRepeatFlipBands, image);
            return 0;
        default:
            return 0;
    }
}
