// Small colour mixes and curves: a highlight soft clip, the integer cross mixes in which one
// channel weights the next or previous one, a mix in square-root space, a bias toward the ends,
// a quartic bump, and a composite over an opaque destination. Floats use 1.0 as full scale,
// the integer forms 255.
#pragma once

#include <cstdint>

// Negative channels become 0; a colour whose largest channel m exceeds 1 is scaled to a largest
// channel of 1 and moved toward white by k = min(2 (0.3 R + 0.59 G + 0.11 B), 1), where R, G, B
// are the channels' excess over 1.
void SoftClipColour(float rgb[3]);
// The same on 0..255 integers (each x 1/255, clipped, then trunc(c x 255)).
void SoftClipColour8(int32_t* r, int32_t* g, int32_t* b);
// The same with the inputs multiplied by inScale and the results trunc(outScale x c).
void SoftClipColourScaled(int32_t* r, int32_t* g, int32_t* b, float outScale, float inScale);

// Cross mixes of a colour (r, g, b, changed in place) with a base (R, G, B), 0..255. Each
// channel moves toward the base's by a weight taken from the next or previous channel of the
// base or of the colour; every channel is computed from the values before any changes.
//   by base, next:     r := ((256 - G) r + R G) >> 8, g by B, b by R
//   by base, previous: r := ((256 - B) r + R B) >> 8, g by R, b by G
//   by colour, next:   r := ((256 - g) r + g R) >> 8, g by b, b by r
//   by colour, prev.:  r := ((256 - b) r + b R) >> 8, g by r, b by g
void CrossMix8ByBaseNext(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B);
void CrossMix8ByBasePrev(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B);
void CrossMix8ByColourNext(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B);
void CrossMix8ByColourPrev(int32_t* r, int32_t* g, int32_t* b, int32_t R, int32_t G, int32_t B);

// Per channel (sqrt a + (sqrt b - sqrt a) t)^2; a and b are left exactly as they are and may
// be the same array as out.
void MixInSqrtSpace(float out[3], const float a[3], const float b[3], float t);
// a scaled by 2b for b up to 0.5, above it moved from a toward 1 by 2 (b - 0.5) (in double).
float BiasTowardEnds(float a, float b);
// 1 - (1 - 2x)^4 up to x = 0.5, then mirrored: 0 at 0 and 1, 1 at 0.5.
float QuarticBump(float x);

// Lays the RGBA source over an opaque RGBA destination: each colour channel of the destination
// moves toward the source's by the source's alpha; the destination's alpha is kept. Nothing
// for a source alpha of 0 or less.
void CompositeOverOpaque(const float source[4], float destination[4]);
