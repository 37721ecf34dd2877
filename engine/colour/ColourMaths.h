// Colour conversions of the blend compositor's colour-model modes: the hexcone HSL model, its
// luma-preserving variant, a ratio function, the two Lab conversions through 16 x 16 x 16
// lookup tables, and the angle routines that turn a hue into a vector and back.
//
// Colours are floats with 1.0 as full scale (the Lab conversions work on integers). A hue is a
// fraction of a turn: red is 1.0 (the same colour as 0.0), yellow 1/6, green 1/3, cyan 1/2,
// blue 2/3, magenta 5/6; a grey has hue 0. Angles are radians. Nothing here keeps state or
// allocates, so any thread may call it. Arithmetic is single precision except where a routine
// says double; the build's floating-point flags keep the results reproducible.
#pragma once

#include <cstdint>

struct ColourRgb {
    float r, g, b;
};

struct ColourHsl {
    float h, s, l;  // l = (max + min) / 2
};

// As HSL with the lightness replaced by y: lightness 0.5, where the colour of hue h and
// saturation s is purest, maps to that colour's luma, 0 to 0 and 1 to 1, linearly in between.
struct ColourHsy {
    float h, s, y;
};

struct LutTriple {
    int32_t v[3];
};

struct CartesianVector {
    float x, y;
};

struct PolarVector {
    float angle, length;
};

// ---- HSL and its luma-preserving variant.

// The hue is found by exact comparisons with the largest and smallest channel, red first.
ColourHsl RgbToHsl(float r, float g, float b);

// A non-finite argument gives black. Hues outside [0, 1) fall into sextant 0 above 5/6 and into
// the magenta-to-red sextant below 0.
ColourRgb HslToRgb(float h, float s, float l);

// The luma (0.28 R + 0.52 G + 0.2 B) of the colour of hue h and saturation s at lightness 0.5.
float HueLuma(float h, float s);

// Maps y in [0, 1] piecewise linearly so that 0 stays 0, 1 stays 1 and p goes to 0.5.
float MapPivotToHalf(float p, float y);

ColourHsy LumaPreservingHsl(float r, float g, float b);

// The inverse of LumaPreservingHsl.
ColourRgb HslToRgbAtLuma(float h, float s, float y);

// Half the ratio of the smaller to the larger argument, mirrored to above 0.5 when x is the
// larger: x / y / 2 when y > x, else 1 - y / x / 2; in [0, 1], 1 for two zeros.
float HalfRatio(float x, float y);

// ---- Lab through lookup tables.

// Two scales: 8-bit (L 0..255 for L* 0..100, a and b 0..255 with 128 neutral; rgb 0..255) and
// 15-bit (the 8-bit values times about 128.5: L 0..32760, neutral a and b 16444; rgb 0..32768).
enum class LabScale : int32_t {
    LabScale8 = 0,
    LabScale15 = 1,
};

constexpr float LabStep8 = 17.0f;
constexpr float LabStep15 = 2184.5334f;  // 32768 * 17 / 255, so 32768 reads node 15 with weight 2184

constexpr int32_t LabTableNodes = 16;
constexpr int32_t LabTableBytes = LabTableNodes * LabTableNodes * LabTableNodes * 3;
// A lookup at the top of the 8-bit scale reads the node one beyond index 15 with weight 0;
// the bytes after each table keep those reads inside it.
constexpr int32_t LabTablePadding = 819;
constexpr int32_t LabTableStoredBytes = LabTableBytes + LabTablePadding;

// Node (i0, i1, i2) lies at byte 3*i0 + 48*i1 + 768*i2; index i stands for the 8-bit value 17*i.
// RgbToLabTable: i0 red, i1 green, i2 blue -> (L, a, b) in the 8-bit scale.
// LabToRgbTable: i0 L, i1 a, i2 b -> 8-bit (red, green, blue); out-of-gamut nodes hold clipped
// colours.
extern const uint8_t RgbToLabTable[LabTableStoredBytes];
extern const uint8_t LabToRgbTable[LabTableStoredBytes];

// Tetrahedral interpolation over the table's 16-node lattice, the cell of each input found with
// step. The result is in table units times step / 17 (truncated). Inputs must lie in
// [0, 15 * step]; RgbToLab and LabToRgb clamp theirs.
LutTriple LutTetrahedral(const int32_t in[3], const uint8_t* table, float step);

// Inputs are clamped to the scale first (0..255 or 0..32768).
LutTriple RgbToLab(int32_t r, int32_t g, int32_t b, LabScale scale);
LutTriple LabToRgb(int32_t L, int32_t a, int32_t b, LabScale scale);

// ---- Hue angles.

// (cos(angle) * radius, sin(angle) * radius).
CartesianVector PolarToCartesian(float angle, float radius);

// The angle phi in (0, 2 pi] with x = -rho sin(phi) and y = -rho cos(phi): measured from the
// negative y axis, turning away from the positive x axis. (x, 0) gives 3 pi / 2 for x > 0 and
// pi / 2 otherwise.
float PositiveAngle(float x, float y);

// The usual angle of (x, y) from the positive x axis, in [0, 2 pi), and its length; the zero
// vector gets the angle pi.
PolarVector CartesianToPolar(float x, float y);
