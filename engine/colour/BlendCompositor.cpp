#include "engine/colour/BlendCompositor.h"

#include <cmath>

#include "engine/colour/ColourMaths.h"

namespace {

constexpr int32_t One = BlendFixedOne;
constexpr int32_t Half = BlendFixedHalf;
constexpr float FixedToFloat = 3.0517578e-5f;  // 2^-15
constexpr float ProductToFloat = 9.3132257e-10f;  // 2^-30, a product of two fixed values
constexpr float TwoPi = 6.28318530717959f;

// trunc(value * 32768) as a signed 32-bit integer. A value beyond the integer range (a deep
// document can hold any float) saturates and NaN counts as 0, rather than being undefined.
int32_t ToFixed(float value) {
    float scaled = std::trunc(value * 32768.0f);
    if (!(scaled == scaled)) return 0;
    if (scaled >= 2147483648.0f) return INT32_MAX;
    if (scaled < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// The same for a value already scaled to 15 bits and computed in double.
int32_t TruncToFixed(double scaled) {
    scaled = std::trunc(scaled);
    if (!(scaled == scaled)) return 0;
    if (scaled >= 2147483648.0) return INT32_MAX;
    if (scaled < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Abs(int32_t a) { return a < 0 ? -a : a; }

// The float view of a 15-bit value.
float View(int32_t v) { return static_cast<float>(v) * FixedToFloat; }

// Hard light, x choosing: below half x multiplies y (doubled), from half on it screens it.
int32_t HardLight(int32_t x, int32_t y) {
    if (x < Half) return (x * y) >> 14;
    return One - (((One - x) * (One - y)) >> 14);
}

// Pin light, x choosing: below half the darker of y and 2x, from half on the lighter of y and
// 2x - 1.
int32_t PinLight(int32_t x, int32_t y) {
    if (x < Half) return Min(y, 2 * x);
    return Max(y, 2 * x - One);
}

// The luma of a 15-bit colour; the weights sum to 255/256.
int32_t Luma15(const int32_t c[3]) { return (77 * c[0] + 150 * c[1] + 28 * c[2]) >> 8; }

// The same weights with the low 8 bits cleared, for the whole-pixel choices.
int32_t ChoiceLuma(const int32_t c[3]) { return (77 * c[0] + 150 * c[1] + 28 * c[2]) & ~255; }

void StoreRgb(const ColourRgb& c, int32_t r[3]) {
    r[0] = ToFixed(c.r);
    r[1] = ToFixed(c.g);
    r[2] = ToFixed(c.b);
}

ColourHsy HsyOf(const int32_t c[3]) { return LumaPreservingHsl(View(c[0]), View(c[1]), View(c[2])); }
ColourHsl HslOf(const int32_t c[3]) { return RgbToHsl(View(c[0]), View(c[1]), View(c[2])); }

// 1 - (1 - t)^4 with t the lightness folded at 0.5: 0 at black and white, 1 at full colour.
float LightnessWeight(float l) {
    float t = 2.0f * l;
    if (t > 1.0f) t = 2.0f - t;
    const float u = 1.0f - t;
    return 1.0f - u * u * u * u;
}

// Vivid light in 8 bits: a dodge of the base for a light colour, a burn for a dark one.
int32_t VividLight(int32_t a15, int32_t b15) {
    const int32_t a = Min(((a15 + 1) >> 7) & 511, 255);
    const int32_t b = Min(((b15 + 1) >> 7) & 511, 255);
    int32_t v;
    if (a > 127) {
        v = (b * 256) / (511 - 2 * a);
    } else {
        v = ((b - 255) * 256) / (2 * a + 1) + 255;
    }
    if (v < 0) return 0;
    if (v >= 255) return One;
    return (v << 7) | (v >> 1);
}

// Soft light: in 15 bits for a dark colour, in 8 bits for a light one, where a white base
// overshoots full scale slightly (the composer caps it).
int32_t SoftLight(int32_t a, int32_t b) {
    if (a <= 16383) return (a * b + ((b * b) / One) * (Half - a)) >> 14;
    const int32_t s = 255 - b / 128;
    const int32_t k = a / 128;
    const int32_t v = 255 - ((((s * s) / 256) * (k - 130) + (258 - k) * s) >> 7);
    return v * 128;
}

int32_t ColourBurn(int32_t a, int32_t b) {
    // (b - 1) << 15, written as a product: the shift of a negative value is not defined.
    return Clamp((b - One) * 32768 / (a + 1) + One, 0, One);
}

// The glow family on the floats as passed in. A NaN result (a NaN channel, or infinity over
// infinity) counts as 0, as the conversions take NaN.
float Glow(float a, float b) {
    const float d = 1.0f - b;
    if (!(d > 0.0f)) return 1.0f;
    float c = a * a / d;
    if (c > 1.0f) c = 1.0f;
    return c == c ? c : 0.0f;
}

float SoftGlow(float a, float b) {
    const float d = 1.0f - b;
    if (!(d > 0.0f)) return 1.0f;
    float c = 0.5f * a * a / d;
    if (c > 0.5f) c = 1.0f - 0.25f / c;
    return c == c ? c : 0.0f;
}

void HueVectorMix(const int32_t a[3], const int32_t b[3], int32_t r[3]) {
    const ColourHsl ca = HslOf(a);
    const ColourHsl cb = HslOf(b);
    const CartesianVector va = PolarToCartesian(TwoPi * ca.h, ca.s);
    const CartesianVector vb = PolarToCartesian(TwoPi * cb.h, cb.s);
    const float w = LightnessWeight(ca.l) * LightnessWeight(cb.l);
    const float x = va.x + (vb.x - va.x) * w;
    const float y = va.y + (vb.y - va.y) * w;
    const PolarVector p = CartesianToPolar(x, y);
    StoreRgb(HslToRgb(p.angle / TwoPi, p.length, ca.l < cb.l ? ca.l : cb.l), r);
}

// A luma screen eased toward the chosen side's own luma near black and white.
float LumaSoftScreen(float ya, float yb, float y) {
    const float q = ya * yb;
    float t = (2.0f - q) * q;
    if (y > 0.8f) t = t + (y - t) * (y - 0.8f) * 5.0f;
    if (y < 0.2f) t = t + (y - t) * (0.2f - y) * 5.0f;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return t;
}

// Mixes the colour toward the base by one weight for every channel.
void WeightedMix(const int32_t a[3], const int32_t b[3], float w, int32_t r[3]) {
    for (int i = 0; i < 3; ++i) {
        r[i] = TruncToFixed(static_cast<float>(b[i]) * (1.0f - w) + static_cast<float>(a[i]) * w);
    }
}

// The Lab modes: both pixels into Lab at the 15-bit scale, combined there, and back.
enum LabCombine { LabMultiply, LabScreen, LabPin, LabPinByBase };

void LabMode(const int32_t a[3], const int32_t b[3], LabCombine how, int32_t r[3]) {
    const LutTriple la = RgbToLab(a[0], a[1], a[2], LabScale::LabScale15);
    const LutTriple lb = RgbToLab(b[0], b[1], b[2], LabScale::LabScale15);
    int32_t lab[3];
    switch (how) {
        case LabMultiply:
        case LabScreen:
            lab[0] = how == LabMultiply ? (lb.v[0] * la.v[0]) >> 15
                                        : One - (((One - lb.v[0]) * (One - la.v[0])) >> 15);
            // Neutral a and b lie just above half in this scale, so a grey base screens.
            lab[1] = HardLight(lb.v[1], la.v[1]);
            lab[2] = HardLight(lb.v[2], la.v[2]);
            break;
        case LabPin:
            for (int i = 0; i < 3; ++i) lab[i] = PinLight(la.v[i], lb.v[i]);
            break;
        case LabPinByBase:
            for (int i = 0; i < 3; ++i) lab[i] = PinLight(lb.v[i], la.v[i]);
            break;
    }
    const LutTriple rgb = LabToRgb(lab[0], lab[1], lab[2], LabScale::LabScale15);
    for (int i = 0; i < 3; ++i) r[i] = rgb.v[i];
}

// One channel of a per-channel integer mode.
int32_t ChannelMode(BlendMode mode, int32_t A, int32_t B) {
    switch (mode) {
        case BlendMode::BlendModeTriangleMix: {
            // The colour weighted by min(b, 1 - b), the rest the base.
            const int32_t w = B <= 16383 ? B / 2 : 16384 - B / 2;
            return (A * w + (Half - w) * B) >> 14;
        }
        case BlendMode::BlendModeAddProduct:
            return Min(A + ((A * B) >> 15), One);
        case BlendMode::BlendModeExclusion:
        case BlendMode::BlendModeExclusionAlt:
            return (A * (One - B) + (One - A) * B) >> 15;
        case BlendMode::BlendModeLighten:
            return Max(A, B);
        case BlendMode::BlendModeDarken:
            return Min(A, B);
        case BlendMode::BlendModeAdd:
            return Min(A + B, One);
        case BlendMode::BlendModeSubtract:
            return Max(A - B, 0);
        case BlendMode::BlendModeMultiply:
            return (A * B) >> 15;
        case BlendMode::BlendModeScreen:
            return A + (((One - A) * B) >> 15);
        case BlendMode::BlendModeHardLight:
            return HardLight(A, B);
        case BlendMode::BlendModeOverlay:
            return HardLight(B, A);
        case BlendMode::BlendModeHardLightSquares: {
            const int32_t p = One - ((A * B) >> 15);
            const int32_t t = One - ((p * p) >> 15);
            const int32_t e = One - (((One - A) * B) >> 15) - A;
            const int32_t e2 = (e * e) >> 15;
            return HardLight(t, One - e2);
        }
        case BlendMode::BlendModeLinearLight:
            if (A <= 16383) return Max(B + 2 * (A - Half), 0);
            return Min(B + 2 * (A - Half), One);
        case BlendMode::BlendModePinLight:
            return PinLight(A, B);
        case BlendMode::BlendModePinLightByBase:
            return PinLight(B, A);
        case BlendMode::BlendModeVividLight:
            return VividLight(A, B);
        case BlendMode::BlendModeExtrapolate:
            return Clamp(2 * A - B, 0, One);
        case BlendMode::BlendModeNegation:
            return One - Abs(A + B - One);
        case BlendMode::BlendModeContrastDifference: {
            const int32_t d = (A - Half) * (A - Half) / 8192 - (B - Half) * (B - Half) / 8192;
            return Max(One - Abs(d), 0);
        }
        case BlendMode::BlendModeDifference:
            return Abs(A - B);
        case BlendMode::BlendModeSoftLight:
            return SoftLight(A, B);
        case BlendMode::BlendModeColourDodge:
            if (A == One) return One;
            return Clamp((B << 15) / (One - A), 0, One);
        case BlendMode::BlendModeColourBurn:
            return ColourBurn(A, B);
        case BlendMode::BlendModeColourSquareMix:
            return (A * A + (One - A) * B) >> 15;
        case BlendMode::BlendModeBaseGain:
            return ((A - B + One) * B) >> 15;
        case BlendMode::BlendModeColourGain:
            return (A * (B - A + One)) >> 15;
        case BlendMode::BlendModeBaseSquareMix:
            return (A * (One - B) + B * B) >> 15;
        case BlendMode::BlendModeBitwiseAnd:
            return A & B;
        case BlendMode::BlendModeBitwiseOr:
            return A | B;
        case BlendMode::BlendModeBitwiseXor:
            return A ^ B;
        case BlendMode::BlendModeSoftMultiply: {
            const double p = static_cast<float>(A * B) * ProductToFloat;
            return TruncToFixed((2.0 - p) * 32768.0 * p);
        }
        case BlendMode::BlendModeDualPinByBase:
            return PinLight(PinLight(B, A), PinLight(B, One - A));
        case BlendMode::BlendModeDualPinByColour:
            return PinLight(PinLight(A, B), PinLight(A, One - B));
        case BlendMode::BlendModePinOverlayInverse:
            return PinLight(HardLight(B, A), One - HardLight(A, One - B));
        case BlendMode::BlendModePinInvertedOverlay:
            return PinLight(HardLight(B, One - A), One - HardLight(One - A, One - B));
        case BlendMode::BlendModePinHardOverlay:
            return PinLight(HardLight(A, B), HardLight(B, A));
        case BlendMode::BlendModePinOverlayHard:
            return PinLight(HardLight(B, A), HardLight(A, B));
        case BlendMode::BlendModeHardMix:
            return A + B > One ? One : 0;
        case BlendMode::BlendModeHalfRatio:
            return ToFixed(HalfRatio(View(B), View(A)));  // the base's side first
        case BlendMode::BlendModeScreenSquared: {
            const double t = static_cast<float>(1.0 - static_cast<double>((One - A) * (One - B)) * ProductToFloat);
            return TruncToFixed(t * t * 32768.0);
        }
        case BlendMode::BlendModeFoldedAdd: {
            const int32_t s = A + B;
            return s > One ? 2 * One - s : s;
        }
        case BlendMode::BlendModeTriangleFold: {
            const int32_t x = A > Half ? One - A : A;
            return B > Half ? x : One - x;
        }
        default:  // the colour-to-alpha mode keeps the quantised colour until its own step
            return A;
    }
}

}  // namespace

BlendMode ToBlendMode(int32_t code) {
    if (code < static_cast<int32_t>(BlendMode::BlendModeCopy) ||
        code > static_cast<int32_t>(BlendMode::BlendModeTriangleFold)) {
        return BlendMode::BlendModeQuantise;
    }
    return static_cast<BlendMode>(code);
}

void BlendPixel(float colour[4], const float base[4], float out[4], BlendMode mode) {
    if (mode == BlendMode::BlendModeCopy) {
        // The only mode of a filter run: no quantisation at all.
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out[3] = colour[3];
        return;
    }

    // Out may be the colour or the base itself: everything is read before anything is written.
    const float c[4] = {colour[0], colour[1], colour[2], colour[3]};
    const float o[3] = {base[0], base[1], base[2]};

    int32_t a[3], b[3], r[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = ToFixed(c[i]);
        b[i] = ToFixed(o[i]);
    }
    const bool blends = mode >= BlendMode::BlendModeTriangleMix && mode <= BlendMode::BlendModeTriangleFold;
    if (blends) {
        // The modes' arithmetic holds for 0..1 only: beyond it products overflow and the Lab
        // lookups leave their lattice. (A code without a mode keeps the colour as it is.)
        for (int i = 0; i < 3; ++i) {
            a[i] = Clamp(a[i], 0, One);
            b[i] = Clamp(b[i], 0, One);
        }
    }
    for (int i = 0; i < 3; ++i) r[i] = a[i];

    switch (blends ? mode : BlendMode::BlendModeQuantise) {
        case BlendMode::BlendModeQuantise:
            // No mode of its own: the colour stays quantised.
            break;
        case BlendMode::BlendModeColour: {
            const ColourHsy ca = HsyOf(a);
            StoreRgb(HslToRgbAtLuma(ca.h, ca.s, View(Luma15(b))), r);
            break;
        }
        case BlendMode::BlendModeLuminosity: {
            const ColourHsy cb = HsyOf(b);
            StoreRgb(HslToRgbAtLuma(cb.h, cb.s, View(Luma15(a))), r);
            break;
        }
        case BlendMode::BlendModeSaturation:
        case BlendMode::BlendModeHue: {
            const ColourHsy ca = HsyOf(a);
            const ColourHsy cb = HsyOf(b);
            if (mode == BlendMode::BlendModeSaturation) {
                StoreRgb(HslToRgbAtLuma(cb.h, ca.s, cb.y), r);
            } else {
                StoreRgb(HslToRgbAtLuma(ca.h, cb.s, cb.y), r);
            }
            break;
        }
        case BlendMode::BlendModeLighterColour:
            if (ChoiceLuma(a) < ChoiceLuma(b)) {
                for (int i = 0; i < 3; ++i) r[i] = b[i];
            }
            break;
        case BlendMode::BlendModeDarkerColour:
            if (ChoiceLuma(a) > ChoiceLuma(b)) {
                for (int i = 0; i < 3; ++i) r[i] = b[i];
            }
            break;
        case BlendMode::BlendModeSaturatedColourMix:
        case BlendMode::BlendModeGreyColourMix: {
            const ColourHsl ca = HslOf(a);
            const float s = mode == BlendMode::BlendModeSaturatedColourMix ? ca.s : 1.0f - ca.s;
            WeightedMix(a, b, s * LightnessWeight(ca.l), r);
            break;
        }
        // The cross mixes weight each channel by a neighbouring one, all from the values
        // before any channel changes.
        case BlendMode::BlendModeCrossMixColourNext:
            r[0] = ((One - a[1]) * a[0] + a[1] * b[0]) >> 15;
            r[1] = ((One - a[2]) * a[1] + a[2] * b[1]) >> 15;
            r[2] = ((One - a[0]) * a[2] + a[0] * b[2]) >> 15;
            break;
        case BlendMode::BlendModeCrossMixColourPrev:
            r[0] = ((One - a[2]) * a[0] + a[2] * b[0]) >> 15;
            r[1] = ((One - a[0]) * a[1] + a[0] * b[1]) >> 15;
            r[2] = ((One - a[1]) * a[2] + a[1] * b[2]) >> 15;
            break;
        case BlendMode::BlendModeCrossMixBaseNext:
            r[0] = ((One - b[1]) * a[0] + b[0] * b[1]) >> 15;
            r[1] = ((One - b[2]) * a[1] + b[1] * b[2]) >> 15;
            r[2] = ((One - b[0]) * a[2] + b[0] * b[2]) >> 15;
            break;
        case BlendMode::BlendModeCrossMixBasePrev:
            r[0] = ((One - b[2]) * a[0] + b[0] * b[2]) >> 15;
            r[1] = ((One - b[0]) * a[1] + b[0] * b[1]) >> 15;
            r[2] = ((One - b[1]) * a[2] + b[1] * b[2]) >> 15;
            break;
        case BlendMode::BlendModeHueVectorMix:
            HueVectorMix(a, b, r);
            break;
        case BlendMode::BlendModeLabMultiply:
            LabMode(a, b, LabMultiply, r);
            break;
        case BlendMode::BlendModeLabScreen:
            LabMode(a, b, LabScreen, r);
            break;
        case BlendMode::BlendModeLabPinLight:
            LabMode(a, b, LabPin, r);
            break;
        case BlendMode::BlendModeLabPinLightByBase:
            LabMode(a, b, LabPinByBase, r);
            break;
        case BlendMode::BlendModeLumaRatio: {
            const ColourHsy ca = HsyOf(a);
            StoreRgb(HslToRgbAtLuma(ca.h, ca.s, HalfRatio(View(Luma15(b)), ca.y)), r);
            break;
        }
        case BlendMode::BlendModeLumaSoftScreen:
        case BlendMode::BlendModeLumaSoftScreenByBase: {
            const ColourHsy ca = HsyOf(a);
            const ColourHsy cb = HsyOf(b);
            if (mode == BlendMode::BlendModeLumaSoftScreen) {
                StoreRgb(HslToRgbAtLuma(ca.h, ca.s, LumaSoftScreen(ca.y, cb.y, ca.y)), r);
            } else {
                StoreRgb(HslToRgbAtLuma(cb.h, cb.s, LumaSoftScreen(ca.y, cb.y, cb.y)), r);
            }
            break;
        }
        case BlendMode::BlendModeGlow:
        case BlendMode::BlendModeReflect:
        case BlendMode::BlendModeSoftGlow:
        case BlendMode::BlendModeSoftReflect:
            // On the floats as passed in; the caller's colour takes the result too.
            for (int i = 0; i < 3; ++i) {
                float v;
                switch (mode) {
                    case BlendMode::BlendModeGlow:
                        v = Glow(c[i], o[i]);
                        break;
                    case BlendMode::BlendModeReflect:
                        v = Glow(o[i], c[i]);
                        break;
                    case BlendMode::BlendModeSoftGlow:
                        v = SoftGlow(c[i], o[i]);
                        break;
                    default: v = SoftGlow(o[i], c[i]); break;
                }
                colour[i] = v;
                r[i] = ToFixed(v);
            }
            break;
        default:
            for (int i = 0; i < 3; ++i) r[i] = ChannelMode(mode, a[i], b[i]);
            break;
    }

    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(r[i]) * FixedToFloat;
    out[3] = c[3];

    if (mode == BlendMode::BlendModeColourToAlpha) {
        // The colour's own strength becomes its alpha, from the floats as passed in.
        float m = c[0];
        if (c[1] > m) m = c[1];
        if (c[2] > m) m = c[2];
        if (m > 1.0f) m = 1.0f;
        if (m > 0.0f) {
            for (int i = 0; i < 3; ++i) out[i] = c[i] / m;
            out[3] = m;
        } else {
            for (int i = 0; i < 4; ++i) out[i] = 0.0f;
        }
    }
}
