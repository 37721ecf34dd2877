#include "extras/ColourVariants.h"

#include <cmath>
#include <limits>

#include "engine/colour/ColourMaths.h"

const float HueWarpedStops[9] = {0.0f, 0.1104f, 0.23f, 0.3404f, 0.414f, 0.5336f, 0.6808f, 0.8096f, 1.0f};
const float HueEvenStops[9] = {0.0f,        1.0f / 12.0f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f,
                               0.5f,        2.0f / 3.0f,  5.0f / 6.0f, 1.0f};

namespace {

// The largest and smallest of three, compared as the colour maths compare them.
float Largest(float r, float g, float b) {
    const float m = r > g ? r : g;
    return m > b ? m : b;
}
float Smallest(float r, float g, float b) {
    const float m = r < g ? r : g;
    return m < b ? m : b;
}

// trunc(v), NaN as 0 and beyond the int32 range its bounds.
int32_t TruncSaturated(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

void Store(const ColourRgb& c, float out[3]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

void Store(const LutTriple& t, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(t.v[i]) * 3.0517578e-5f;
}

}  // namespace

float HueWarp(float h, uint8_t direction) {
    const double hd = h;
    const auto v = static_cast<float>(hd - std::floor(hd));
    const float* from = direction != 0 ? HueWarpedStops : HueEvenStops;
    const float* to = direction != 0 ? HueEvenStops : HueWarpedStops;
    for (int i = 1; i <= 8; ++i) {
        if (from[i] >= v) return to[i - 1] + (v - from[i - 1]) / (from[i] - from[i - 1]) * (to[i] - to[i - 1]);
    }
    return 0.5f;
}

void HslToRgbOf(const float hsl[3], float rgb[3]) { Store(HslToRgb(hsl[0], hsl[1], hsl[2]), rgb); }

void HslToRgbAtLumaOf(const float hsy[3], float rgb[3]) { Store(HslToRgbAtLuma(hsy[0], hsy[1], hsy[2]), rgb); }

void RgbToHslOf(const float rgb[3], float hsl[3]) {
    const ColourHsl c = RgbToHsl(rgb[0], rgb[1], rgb[2]);
    hsl[0] = c.h;
    hsl[1] = c.s;
    hsl[2] = c.l;
}

void RgbToHsvOf(const float rgb[3], float hsv[3]) {
    float h = 0, s = 0, v = 0;
    RgbToHsv(rgb[0], rgb[1], rgb[2], &h, &s, &v);
    hsv[0] = h;
    hsv[1] = s;
    hsv[2] = v;
}

void LumaPreservingHslOf(const float rgb[3], float hsy[3]) {
    const ColourHsl c = RgbToHsl(rgb[0], rgb[1], rgb[2]);
    const ColourRgb pure = HslToRgb(c.h, c.s, 0.5f);
    const auto luma = static_cast<float>(0.28 * pure.r + 0.52 * pure.g + 0.2 * pure.b);
    const float l = c.l;
    hsy[0] = c.h;
    hsy[1] = c.s;
    hsy[2] = l <= 0.5f ? 2.0f * l * luma : (l - 0.5f) * 2.0f * (1.0f - luma) + luma;
}

void WarpedHslToRgbAtLuma(const float hsy[3], float rgb[3]) {
    Store(HslToRgbAtLuma(HueWarp(hsy[0], 1), hsy[1], hsy[2]), rgb);
}

void RgbToWarpedLumaHsl(const float rgb[3], float hsy[3]) {
    LumaPreservingHslOf(rgb, hsy);
    hsy[0] = HueWarp(hsy[0], 0);
}

void RgbToHsv(float r, float g, float b, float* h, float* s, float* v) {
    const float max = Largest(r, g, b);
    const float min = Smallest(r, g, b);
    *h = 0.0f;
    *s = 0.0f;
    *v = (max + min) / 2.0f;
    if (!((max + min) / 2.0f > 0.0f)) return;
    const float d = max - min;
    *s = max == 0.0f ? 0.0f : static_cast<float>(1.0 - static_cast<double>(min) / max);
    *v = max;
    if (d == 0.0f) return;
    const float rd = (max - r) / d;
    const float gd = (max - g) / d;
    const float bd = (max - b) / d;
    if (r == max)
        *h = (g == min ? 5.0f + bd : 1.0f - gd) / 6.0f;
    else if (g == max)
        *h = (b == min ? 1.0f + rd : 3.0f - bd) / 6.0f;
    else
        *h = (r == min ? 3.0f + gd : 5.0f - rd) / 6.0f;
}

void HslSaturation(float r, float g, float b, float* s) {
    const float max = Largest(r, g, b);
    const float min = Smallest(r, g, b);
    *s = 0.0f;
    const float l = (max + min) / 2.0f;
    if (!(l > 0.0f)) return;
    const float d = max - min;
    *s = d;
    if (d > 0.0f) *s = l <= 0.5f ? d / (max + min) : d / (2.0f - max - min);
}

void HueTint(float* r, float* g, float* b, float hue, float t, float scale) {
    const ColourRgb pure = HslToRgb(hue, 1.0f, 0.5f);
    const float m = Largest(pure.r, pure.g, pure.b);
    const float cr = (pure.r - m) * t + m;
    const float cg = (pure.g - m) * t + m;
    const float cb = (pure.b - m) * t + m;
    const float n = Largest(cr, cg, cb);
    if (n > 0.0f) {
        *r = cr / n * scale;
        *g = cg / n * scale;
        *b = cb / n * scale;
    } else {
        *r = *g = *b = 0.0f;
    }
}

void LabToRgbUnit(const float lab[3], float rgb[3]) {
    Store(LabToRgb(TruncSaturated(lab[0] * 32768.0f), TruncSaturated(lab[1] * 32768.0f),
                   TruncSaturated(lab[2] * 32768.0f), LabScale::LabScale15),
          rgb);
}

void RgbToLabUnit(const float rgb[3], float lab[3]) {
    Store(RgbToLab(TruncSaturated(rgb[0] * 32768.0f), TruncSaturated(rgb[1] * 32768.0f),
                   TruncSaturated(rgb[2] * 32768.0f), LabScale::LabScale15),
          lab);
}
