// Three small lookups for the renderer of the 32-bit module: the fill-field pair at a layer
// pixel, edition E's stretch test with the corner differences it guards, and a bilinear tap.
#pragma once

#include <cstdint>

struct ImagePyramid;

// The arguments of one tap.
struct TapRecord {
    int32_t level;
    float fraction;
    float u;
    float v;
    float weight;
};

// fillFieldX and fillFieldY at framed pixel (x + 1, y + 1) of level 0 into *fx and *fy; an
// empty slot (or no parameter block) reads 0. Returns fy.
float* FillFieldAt(int32_t x, int32_t y, float* fx, float* fy);

// The corner differences (c - a, c - b) of three texture-space points (u, v) into d, code 0;
// where edition E's maps stretch too much around layer pixel (x, y) (MapStretchBelowLimit
// fails), four zeros and code 3, the isotropic fallback. Returns the stretch test's answer.
bool StretchTestCorner(int32_t x, int32_t y, const float a[2], const float b[2], const float c[2], float d[4],
                       int32_t* code);

// The bilinear form of the engine's SampleTap: the position resolved by the image's wrap mode
// (transparent black when it says so, the level moved when it moves the level of detail),
// then the nearest level-0 texel for a weight of exactly -1 on level 0, else a bilinear
// sample of the one level. Fraction and weight serve only those choices; no level blend.
void SampleTapBilinear(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float weight,
                       float colour[4]);

// All five fields to 0.
TapRecord* ClearTapRecord(TapRecord* record);
