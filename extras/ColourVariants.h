// Further colour conversions beside the blend compositor's colour maths: a hue warp along a
// piecewise-linear curve and the HSL routines that use it, array forms of the HSL, HSV and Lab
// conversions, an HSV conversion, a saturation, and a hue tint. Colours are floats with 1.0 as
// full scale, hues fractions of a turn (red 1.0, as in engine/colour/ColourMaths.h).
#pragma once

#include <cstdint>

// The stops of the hue warp: warped hues W[i] and even hues E[i] (0, 1/12, 1/6, 1/4, 1/3,
// 1/2, 2/3, 5/6, 1) correspond.
extern const float HueWarpedStops[9];
extern const float HueEvenStops[9];

// Maps the hue's fractional part from the warped stops to the even ones (direction non-zero)
// or back (direction 0), linearly between stops. NaN (and an infinite hue) gives 0.5.
float HueWarp(float h, uint8_t direction);

// Array forms: in and out hold three floats each and may be the same array.
void HslToRgbOf(const float hsl[3], float rgb[3]);
void HslToRgbAtLumaOf(const float hsy[3], float rgb[3]);
void RgbToHslOf(const float rgb[3], float hsl[3]);
void RgbToHsvOf(const float rgb[3], float hsv[3]);

// Hue, saturation and the luma-relative lightness of LumaPreservingHsl, computed the same way
// up to rounding.
void LumaPreservingHslOf(const float rgb[3], float hsy[3]);
// The warped pair: the hue is warped to even stops before the conversion to RGB and back
// after the conversion from it.
void WarpedHslToRgbAtLuma(const float hsy[3], float rgb[3]);
void RgbToWarpedLumaHsl(const float rgb[3], float hsy[3]);

// Hue (red first, as in RgbToHsl), saturation 1 - min / max and value max. A grey has hue
// and saturation 0; a colour whose (max + min) / 2 is not above 0 gives (0, 0, (max + min) / 2).
void RgbToHsv(float r, float g, float b, float* h, float* s, float* v);
// The HSL saturation alone; 0 for a colour whose lightness is not above 0.
void HslSaturation(float r, float g, float b, float* s);
// The pure colour of `hue`, moved toward white by 1 - t and scaled so that its largest channel
// is `scale`; black when nothing is left above 0.
void HueTint(float* r, float* g, float* b, float hue, float t, float scale);

// Lab conversions in 1.0 units through the 15-bit lookup: each input x 32768, truncated; each
// output x 2^-15.
void LabToRgbUnit(const float lab[3], float rgb[3]);
void RgbToLabUnit(const float rgb[3], float lab[3]);
