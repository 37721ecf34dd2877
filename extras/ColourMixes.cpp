#include "extras/ColourMixes.h"

#include <cmath>
#include <limits>

namespace {

// trunc(v), NaN as 0 and beyond the int32 range its bounds.
int32_t TruncSaturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// ((256 - w) c + w t) >> 8 in 64 bits, so that values beyond 0..255 cannot overflow; the
// same as the 32-bit form for channels in range.
int32_t Mix8(int32_t c, int32_t t, int32_t w) {
    const int64_t sum = (256 - int64_t{w}) * c + int64_t{w} * t;
    return static_cast<int32_t>(sum >> 8);
}

}  // namespace

void SoftClipColour(float rgb[3]) {
    for (int i = 0; i < 3; ++i)
        if (rgb[i] < 0.0f) rgb[i] = 0.0f;
    float m = rgb[0] > rgb[1] ? rgb[0] : rgb[1];
    m = m > rgb[2] ? m : rgb[2];
    if (!(m > 1.0f)) return;
    auto over = [](float c) { return c > 1.0f ? c - 1.0f : 0.0f; };
    const float e = 0.3f * over(rgb[0]) + 0.59f * over(rgb[1]) + 0.11f * over(rgb[2]);
    const float k = 2.0f * e < 1.0f ? 2.0f * e : 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float scaled = rgb[i] / m;
        rgb[i] = scaled + (1.0f - scaled) * k;
    }
}

void SoftClipColour8(int32_t* r, int32_t* g, int32_t* b) {
    const double unit = 1.0 / 255.0;
    float rgb[3] = {static_cast<float>(*r * unit), static_cast<float>(*g * unit), static_cast<float>(*b * unit)};
    SoftClipColour(rgb);
    *r = TruncSaturated(rgb[0] * 255.0);
    *g = TruncSaturated(rgb[1] * 255.0);
    *b = TruncSaturated(rgb[2] * 255.0);
}

void SoftClipColourScaled(int32_t* r, int32_t* g, int32_t* b, float outScale, float inScale) {
    float rgb[3] = {static_cast<float>(*r) * inScale, static_cast<float>(*g) * inScale,
                    static_cast<float>(*b) * inScale};
    SoftClipColour(rgb);
    *r = TruncSaturated(outScale * rgb[0]);
    *g = TruncSaturated(outScale * rgb[1]);
    *b = TruncSaturated(outScale * rgb[2]);
}

void CrossMix8ByBaseNext(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B) {
    const int32_t r0 = *r, g0 = *g, b0 = *b;
    *r = Mix8(r0, R, G);
    *g = Mix8(g0, G, B);
    *b = Mix8(b0, B, R);
}

void CrossMix8ByBasePrev(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B) {
    const int32_t r0 = *r, g0 = *g, b0 = *b;
    *r = Mix8(r0, R, B);
    *g = Mix8(g0, G, R);
    *b = Mix8(b0, B, G);
}

void CrossMix8ByColourNext(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B) {
    const int32_t r0 = *r, g0 = *g, b0 = *b;
    *r = Mix8(r0, R, g0);
    *g = Mix8(g0, G, b0);
    *b = Mix8(b0, B, r0);
}

void CrossMix8ByColourPrev(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B) {
    const int32_t r0 = *r, g0 = *g, b0 = *b;
    *r = Mix8(r0, R, b0);
    *g = Mix8(g0, G, r0);
    *b = Mix8(b0, B, g0);
}

void MixInSqrtSpace(float out[3], const float a[3], const float b[3], float t) {
    float ra[3], rb[3];
    for (int i = 0; i < 3; ++i) {
        ra[i] = std::sqrt(a[i]);
        rb[i] = std::sqrt(b[i]);
    }
    for (int i = 0; i < 3; ++i) {
        const float root = ra[i] + (rb[i] - ra[i]) * t;
        out[i] = root * root;
    }
}

float BiasTowardEnds(float a, float b) {
    const double ad = a;
    const double bd = b;
    return static_cast<float>(bd <= 0.5 ? 2.0 * bd * ad : (bd - 0.5) * 2.0 * (1.0 - ad) + ad);
}

float QuarticBump(float x) {
    const float y = 2.0f * x;
    const float d = y <= 1.0f ? 1.0f - y : y - 1.0f;
    return 1.0f - d * d * d * d;
}

void CompositeOverOpaque(const float source[4], float destination[4]) {
    const float a = source[3];
    if (!(a > 0.0f)) return;
    const float k = a / ((a + 1.0f) - a);
    for (int i = 0; i < 3; ++i) destination[i] += (source[i] - destination[i]) * k;
}
