#include "engine/colour/ColourMaths.h"

#include <cmath>

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float HalfPi = 1.57079632679490f;
constexpr float ThreeHalvesPi = 4.71238898038469f;
constexpr float TwoPi = 6.28318530717959f;

// trunc(x) as a 32-bit integer, saturated at both ends so that a huge hue keeps a sextant.
int32_t TruncSaturated(float x) {
    if (x >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (x <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

// The float functions of the C runtimes differ in the last bit for some arguments; evaluated
// in double and rounded once to float, they give the same float on every platform.
float FloatCos(float v) {
    return static_cast<float>(std::cos(static_cast<double>(v)));
}

float FloatSin(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}

float FloatAtan(float v) {
    return static_cast<float>(std::atan(static_cast<double>(v)));
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

ColourHsl RgbToHsl(float r, float g, float b) {
    float max = r > g ? r : g;
    max = max > b ? max : b;
    float min = r < g ? r : g;
    min = min < b ? min : b;

    ColourHsl hsl = {0.0f, 0.0f, (max + min) * 0.5f};
    if (hsl.l <= 0.0f) {
        return hsl;
    }
    const float d = max - min;
    if (d <= 0.0f) {
        return hsl;
    }
    hsl.s = hsl.l <= 0.5f ? d / (max + min) : d / (2.0f - max - min);

    const float rd = (max - r) / d;
    const float gd = (max - g) / d;
    const float bd = (max - b) / d;
    float h;
    if (r == max) {
        h = g == min ? 5.0f + bd : 1.0f - gd;  // red itself ends the turn at 6
    } else if (g == max) {
        h = b == min ? 1.0f + rd : 3.0f - bd;
    } else {
        h = r == min ? 3.0f + gd : 5.0f - rd;
    }
    hsl.h = h * 0.16666667f;
    return hsl;
}

ColourRgb HslToRgb(float h, float s, float l) {
    if (!std::isfinite(h) || !std::isfinite(s) || !std::isfinite(l)) {
        return {0.0f, 0.0f, 0.0f};
    }
    const float m2 = l <= 0.5f ? (s + 1.0f) * l : l + s - l * s;
    if (m2 <= 0.0f) {
        return {0.0f, 0.0f, 0.0f};
    }
    const float m1 = 2.0f * l - m2;
    const float h6 = 6.0f * h;
    const int32_t k = TruncSaturated(h6);
    const float f = h6 - static_cast<float>(k);
    const float t = ((m2 - m1) / m2) * m2 * f;

    switch (k > 5 ? 0 : k) {  // a hue of 1.0 or more is red's sextant
        case 0:
            return {m2, m1 + t, m1};
        case 1:
            return {m2 - t, m2, m1};
        case 2:
            return {m1, m2, m1 + t};
        case 3:
            return {m1, m2 - t, m2};
        case 4:
            return {m1 + t, m1, m2};
        default:  // 5, and negative hues
            return {m2, m1, m2 - t};
    }
}

float HueLuma(float h, float s) {
    const ColourRgb c = HslToRgb(h, s, 0.5f);
    return static_cast<float>(0.28 * c.r + 0.52 * c.g + 0.2 * c.b);
}

float MapPivotToHalf(float p, float y) {
    if (y >= 1.0f) {
        return 1.0f;
    }
    if (y <= 0.0f) {
        return 0.0f;
    }
    const double pivot = p < 0.0f ? 0.0 : (p > 1.0f ? 1.0 : static_cast<double>(p));
    const double v = static_cast<double>(y);
    // With the pivot at 0 every y in (0, 1) takes the upper branch, at 1 the lower one.
    return static_cast<float>(v <= pivot ? 0.5 * v / pivot : 0.5 + 0.5 * (v - pivot) / (1.0 - pivot));
}

ColourHsy LumaPreservingHsl(float r, float g, float b) {
    const ColourHsl hsl = RgbToHsl(r, g, b);
    const double p = HueLuma(hsl.h, hsl.s);
    const double l = hsl.l;
    const double y = l > 0.5 ? p + (l - 0.5) * 2.0 * (1.0 - p) : 2.0 * l * p;
    return {hsl.h, hsl.s, static_cast<float>(y)};
}

ColourRgb HslToRgbAtLuma(float h, float s, float y) {
    return HslToRgb(h, s, MapPivotToHalf(HueLuma(h, s), y));
}

float HalfRatio(float x, float y) {
    const double dx = x;
    const double dy = y;
    double ratio;
    if (dy > dx) {
        ratio = dy > 0.0 ? 0.5 * dx / dy : 1.0;
    } else {
        ratio = dx > 0.0 ? 1.0 - 0.5 * dy / dx : 1.0;
    }
    return static_cast<float>(ratio > 1.0 ? 1.0 : ratio);
}

LutTriple LutTetrahedral(const int32_t in[3], const uint8_t* table, float step) {
    int32_t index[3];
    int32_t frac[3];
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t i = static_cast<int32_t>(static_cast<float>(in[c]) / step);
        index[c] = i < LabTableNodes - 1 ? i : LabTableNodes - 1;
        frac[c] = static_cast<int32_t>(static_cast<float>(in[c]) - static_cast<float>(index[c]) * step);
    }

    // Axes by fraction, smallest first; equal fractions keep their axis order.
    int32_t o[3] = {0, 1, 2};
    for (int32_t i = 1; i < 3; ++i) {
        for (int32_t j = i; j > 0 && frac[o[j - 1]] > frac[o[j]]; --j) {
            const int32_t swap = o[j];
            o[j] = o[j - 1];
            o[j - 1] = swap;
        }
    }

    // From the cell's first corner along the axis of the largest fraction, then the middle one,
    // then the smallest: the tetrahedron that holds the input.
    constexpr int32_t axisStride[3] = {3, 3 * LabTableNodes, 3 * LabTableNodes * LabTableNodes};
    const int32_t q0 = index[0] * axisStride[0] + index[1] * axisStride[1] + index[2] * axisStride[2];
    const int32_t q1 = q0 + axisStride[o[2]];
    const int32_t q2 = q1 + axisStride[o[1]];
    const int32_t q3 = q2 + axisStride[o[0]];
    const int32_t w0 = static_cast<int32_t>(step - static_cast<float>(frac[o[2]]));
    const int32_t w1 = frac[o[2]] - frac[o[1]];
    const int32_t w2 = frac[o[1]] - frac[o[0]];
    const int32_t w3 = frac[o[0]];

    LutTriple out;
    for (int32_t k = 0; k < 3; ++k) {
        out.v[k] = (w0 * table[q0 + k] + w1 * table[q1 + k] + w2 * table[q2 + k] + w3 * table[q3 + k]) / 17;
    }
    return out;
}

namespace {

LutTriple LabLookup(int32_t c0, int32_t c1, int32_t c2, const uint8_t* table, LabScale scale) {
    // Outside the scale the cell index and the weights would leave the lattice.
    const int32_t full = scale == LabScale::LabScale15 ? 32768 : 255;
    const int32_t in[3] = {Clamp(c0, 0, full), Clamp(c1, 0, full), Clamp(c2, 0, full)};
    return LutTetrahedral(in, table, scale == LabScale::LabScale15 ? LabStep15 : LabStep8);
}

}  // namespace

LutTriple RgbToLab(int32_t r, int32_t g, int32_t b, LabScale scale) {
    return LabLookup(r, g, b, RgbToLabTable, scale);
}

LutTriple LabToRgb(int32_t L, int32_t a, int32_t b, LabScale scale) {
    return LabLookup(L, a, b, LabToRgbTable, scale);
}

CartesianVector PolarToCartesian(float angle, float radius) {
    return {FloatCos(angle) * radius, FloatSin(angle) * radius};
}

float PositiveAngle(float x, float y) {
    if (y == 0.0f) {
        return x > 0.0f ? ThreeHalvesPi : HalfPi;
    }
    const float t = FloatAtan(x / y);
    if (y > 0.0f) {
        return t + Pi;
    }
    return x >= 0.0f ? t + TwoPi : t;
}

PolarVector CartesianToPolar(float x, float y) {
    float angle = ThreeHalvesPi - PositiveAngle(x, y);
    if (angle < 0.0f) {
        angle += TwoPi;
    }
    return {angle, std::sqrt(x * x + y * y)};
}
