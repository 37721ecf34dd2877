// The blend modes beside copy. Every expected value below was worked out from the modes'
// formulas alone (15-bit integers with 32768 standing for 1.0; the colour-model rows with each
// single-precision step rounded as written), not taken from the code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/colour/BlendCompositor.h"
#include "tests/common/CodePrinting.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A 15-bit value as the float it stands for (exact).
float Fixed(int32_t v) { return static_cast<float>(v) / 32768.0f; }

struct Blended {
    float out[4];
    float colour[4];  // the caller's colour afterwards
};

Blended Blend(BlendMode mode, const float colour[4], const float base[4]) {
    Blended b;
    std::memcpy(b.colour, colour, sizeof b.colour);
    for (float& v : b.out) v = -99.0f;
    BlendPixel(b.colour, base, b.out, mode);
    return b;
}

// The tables and loops name modes by their raw codes.
Blended Blend(int32_t code, const float colour[4], const float base[4]) {
    return Blend(ToBlendMode(code), colour, base);
}

bool SameBits(const float* a, const float* b, int n) { return std::memcmp(a, b, sizeof(float) * n) == 0; }

// ---- Per-channel modes on four fixed pixel pairs: the colour (0, 1/2, 1) over the bases 0,
// 1/2 and 1, then the colour (1/4, 3/4, 0.3) over the base (3/4, 1/4, 0.6), where 0.3 and 0.6
// truncate to 9830 and 19660 (rounding would give 19661). Twelve channels in that order; the
// base's alpha is NaN throughout, and never read.
struct ChannelRow {
    int32_t mode;
    int32_t expected[12];
};

const float ChannelColours[4][4] = {
    {0.0f, 0.5f, 1.0f, 0.625f},
    {0.0f, 0.5f, 1.0f, 0.625f},
    {0.0f, 0.5f, 1.0f, 0.625f},
    {0.25f, 0.75f, 0.3f, 0.125f},
};
const float ChannelBases[4][4] = {
    {0.0f, 0.0f, 0.0f, NaN},
    {0.5f, 0.5f, 0.5f, NaN},
    {1.0f, 1.0f, 1.0f, NaN},
    {0.75f, 0.25f, 0.6f, NaN},
};

template <size_t N>
void CheckChannelRows(const ChannelRow (&rows)[N]) {
    for (const ChannelRow& row : rows) {
        for (int p = 0; p < 4; ++p) {
            const Blended b = Blend(row.mode, ChannelColours[p], ChannelBases[p]);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(b.out[i], Fixed(row.expected[3 * p + i]))
                    << "mode " << row.mode << ", pixel " << p << ", channel " << i;
            }
            EXPECT_EQ(b.out[3], ChannelColours[p][3]) << "mode " << row.mode << ": the colour's alpha";
            EXPECT_TRUE(SameBits(b.colour, ChannelColours[p], 4)) << "mode " << row.mode << " changed the colour";
        }
    }
}

// Linear and clamped integer arithmetic. Mode 2 gives the base where the base is 0 or 1 (its
// weight min(b, 1 - b) is 0); 17 and 21 meet their floors and caps; 68 folds a sum above 1.
const ChannelRow LinearModes[] = {
    {2, {0, 0, 0, 8192, 16384, 24576, 32768, 32768, 32768, 20480, 12288, 15727}},
    {3, {0, 16384, 32768, 0, 24576, 32768, 0, 32768, 32768, 14336, 30720, 15727}},
    {5, {0, 16384, 32768, 16384, 16384, 32768, 32768, 32768, 32768, 24576, 24576, 19660}},
    {6, {0, 0, 0, 0, 16384, 16384, 0, 16384, 32768, 8192, 8192, 9830}},
    {7, {0, 16384, 32768, 16384, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 29490}},
    {8, {0, 16384, 32768, 0, 0, 16384, 0, 0, 0, 0, 16384, 0}},
    {17, {0, 0, 32768, 0, 16384, 32768, 0, 32768, 32768, 8192, 24576, 6552}},
    {21, {0, 32768, 32768, 0, 16384, 32768, 0, 0, 32768, 0, 32768, 0}},
    {24, {0, 16384, 32768, 16384, 32768, 16384, 32768, 16384, 0, 32768, 32768, 29490}},
    {26, {0, 16384, 32768, 16384, 0, 16384, 32768, 16384, 0, 16384, 16384, 9830}},
    {52, {0, 0, 0, 0, 0, 32768, 0, 32768, 32768, 0, 0, 0}},
    {68, {0, 16384, 32768, 16384, 32768, 16384, 32768, 16384, 0, 32768, 32768, 29490}},
    {69, {32768, 16384, 32768, 32768, 16384, 32768, 0, 16384, 0, 8192, 24576, 9830}},
};

// Products, screens and exclusions; 14 is 4 under its second code. 39 and 62 go through
// double: (1/2)(1/2) gives p = 1/4 and (2 - 1/4) 32768 / 4 = 14336.
const ChannelRow ProductModes[] = {
    {4, {0, 16384, 32768, 16384, 16384, 16384, 32768, 16384, 0, 20480, 20480, 17694}},
    {9, {0, 0, 0, 0, 8192, 16384, 0, 16384, 32768, 6144, 6144, 5897}},
    {10, {0, 16384, 32768, 16384, 24576, 32768, 32768, 32768, 32768, 26624, 26624, 23592}},
    {14, {0, 16384, 32768, 16384, 16384, 16384, 32768, 16384, 0, 20480, 20480, 17694}},
    {25, {32768, 0, 32768, 0, 32768, 0, 32768, 0, 32768, 32768, 32768, 28835}},
    {32, {0, 8192, 32768, 16384, 16384, 32768, 32768, 24576, 32768, 20480, 20480, 16711}},
    {33, {0, 0, 0, 8192, 16384, 24576, 0, 16384, 32768, 12288, 12288, 13762}},
    {34, {0, 8192, 0, 0, 16384, 16384, 0, 24576, 32768, 12288, 12288, 12778}},
    {35, {0, 16384, 32768, 8192, 16384, 24576, 32768, 32768, 32768, 20480, 20480, 15727}},
    {39, {0, 0, 0, 0, 14336, 24576, 0, 24576, 32768, 11136, 11136, 10734}},
    {62, {0, 8192, 32768, 8192, 18432, 32768, 32768, 32768, 32768, 21632, 21632, 16985}},
};

// Hard light (x chooses: below half a doubled product, from half on a screen) and pin light
// (below half the darker of y and 2x, from half on the lighter of y and 2x - 1), and the
// modes composed of them. 13 at (1/2, 1/2): D2 = (3/4)^2 = 18432, T = 14336, E = 8192,
// E2 = 2048, HL(14336, 30720) = 26880.
const ChannelRow LightModes[] = {
    {11, {0, 0, 32768, 0, 16384, 32768, 0, 32768, 32768, 12288, 20480, 11795}},
    {12, {0, 0, 0, 0, 16384, 32768, 32768, 32768, 32768, 20480, 12288, 14417}},
    {13, {0, 0, 0, 0, 26880, 32768, 0, 32768, 32768, 21489, 21489, 19783}},
    {18, {0, 0, 32768, 0, 16384, 32768, 0, 32768, 32768, 16384, 16384, 19660}},
    {19, {0, 0, 0, 0, 16384, 32768, 32768, 32768, 32768, 16384, 16384, 9830}},
    {40, {0, 0, 0, 0, 16384, 32768, 32768, 32768, 32768, 24576, 8192, 19660}},
    {41, {0, 0, 32768, 0, 16384, 32768, 0, 32768, 32768, 8192, 24576, 13108}},
    {42, {0, 0, 0, 0, 16384, 32768, 32768, 32768, 32768, 28672, 4096, 24904}},
    {43, {0, 0, 0, 32768, 16384, 0, 32768, 32768, 32768, 24576, 8192, 17040}},
    {44, {0, 0, 32768, 0, 16384, 32768, 0, 32768, 32768, 20480, 12288, 14417}},
    {45, {0, 0, 0, 0, 16384, 32768, 32768, 32768, 32768, 12288, 20480, 11795}},
};

// Divisions and 8-bit sub-paths, where truncating division and the flooring shift part ways
// on negative values:
// - 20 at (1/2, 1/2): a = b = 128, the dodge branch, v = 128 * 256 / 255 = 128, R = 16448.
// - 27 at (1/2, 1): s = -1, k = 128, (0 * -2 + 130 * -1) >> 7 = -2, v = 257: R = 32896, above 1
//   (the composer caps it); at (1, 0): s = 255, k = 256, v = 1, R = 128.
// - 31 at (1, 0): -2^30 / 32769 truncates to -32767, so R = 1; at (1/2, 1/2): -2^29 / 16385
//   gives -32766, R = 2.
const ChannelRow DivisionModes[] = {
    {20, {0, 0, 0, 0, 16448, 32768, 32768, 32768, 32768, 16705, 16576, 10922}},
    {27, {0, 0, 128, 8192, 16256, 24448, 32768, 32896, 32768, 21504, 11264, 16513}},
    {30, {0, 0, 32768, 16384, 32768, 32768, 32768, 32768, 32768, 32768, 32768, 28085}},
    {31, {0, 0, 1, 0, 2, 16385, 32768, 32768, 32768, 4, 2, 0}},
};

// Bitwise on the 15-bit values: 1/2 OR 1 sets two bits, 49152, half again above full scale.
const ChannelRow BitwiseModes[] = {
    {36, {0, 0, 0, 0, 16384, 0, 0, 0, 32768, 8192, 8192, 1092}},
    {37, {0, 16384, 32768, 16384, 16384, 49152, 32768, 49152, 32768, 24576, 24576, 28398}},
    {38, {0, 16384, 32768, 16384, 0, 49152, 32768, 49152, 0, 16384, 16384, 27306}},
};

// The half ratio with the base's side first: HalfRatio(b, a). Colour 1/2 over base 1 gives
// 1 - 0.5 * 0.5 / 1 = 3/4 (the other order would give 1/4); two zeros give 1.
const ChannelRow HalfRatioModes[] = {
    {58, {32768, 0, 0, 32768, 16384, 8192, 32768, 24576, 16384, 27306, 5461, 24576}},
};

TEST(BlendModes, LinearAndClampedArithmetic) { CheckChannelRows(LinearModes); }
TEST(BlendModes, ProductsScreensAndExclusions) { CheckChannelRows(ProductModes); }
TEST(BlendModes, HardAndPinLightCompositions) { CheckChannelRows(LightModes); }
TEST(BlendModes, DivisionsAndEightBitPaths) { CheckChannelRows(DivisionModes); }
TEST(BlendModes, Bitwise) { CheckChannelRows(BitwiseModes); }
TEST(BlendModes, HalfRatioTakesTheBaseFirst) { CheckChannelRows(HalfRatioModes); }

// ---- Whole-pixel modes on eight fixed pixel pairs, of black K, grey G = 1/2, white W, a
// colour C = (3/4, 1/2, 1/4) and D = (0.3, 0.6, 0.8), which truncates to (9830, 19660, 26214):
// K over D, G over D, W over D, C over D, C over K, C over G, C over W, D over C.
struct PixelRow {
    int32_t mode;
    int32_t expected[8][3];
};

const float K[4] = {0.0f, 0.0f, 0.0f, 0.375f};
const float G[4] = {0.5f, 0.5f, 0.5f, 0.375f};
const float W[4] = {1.0f, 1.0f, 1.0f, 0.375f};
const float C[4] = {0.75f, 0.5f, 0.25f, 0.875f};
const float D[4] = {0.3f, 0.6f, 0.8f, 1.0f};
const float* const PixelPairs[8][2] = {{K, D}, {G, D}, {W, D}, {C, D},
                                        {C, K}, {C, G}, {C, W}, {D, C}};

// tolerance: units of 2^-15 allowed where a result passes through the C runtime's sine,
// cosine or arc tangent.
template <size_t N>
void CheckPixelRows(const PixelRow (&rows)[N], int32_t tolerance = 0) {
    for (const PixelRow& row : rows) {
        for (int p = 0; p < 8; ++p) {
            const float* colour = PixelPairs[p][0];
            const float* base = PixelPairs[p][1];
            const Blended b = Blend(row.mode, colour, base);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(b.out[i], Fixed(row.expected[p][i]), tolerance / 32768.0)
                    << "mode " << row.mode << ", pair " << p << ", channel " << i;
            }
            EXPECT_EQ(b.out[3], colour[3]) << "mode " << row.mode << ": the colour's alpha";
            EXPECT_TRUE(SameBits(b.colour, colour, 4)) << "mode " << row.mode << " changed the colour";
        }
    }
}

// The pixel of lower luma (77 R + 150 G + 28 B, its low 8 bits cleared) gives way.
const PixelRow WholePixelModes[] = {
    {28, {{9830, 19660, 26214}, {9830, 19660, 26214}, {32768, 32768, 32768}, {24576, 16384, 8192}, {24576, 16384, 8192}, {24576, 16384, 8192}, {32768, 32768, 32768}, {24576, 16384, 8192}}},
    {29, {{0, 0, 0}, {16384, 16384, 16384}, {9830, 19660, 26214}, {9830, 19660, 26214}, {0, 0, 0}, {16384, 16384, 16384}, {24576, 16384, 8192}, {9830, 19660, 26214}}},
};

// Each channel weighted by its neighbour (next: red by green, green by blue, blue by red).
const PixelRow CrossMixModes[] = {
    {48, {{0, 0, 0}, {13107, 18022, 21299}, {9830, 19660, 26214}, {17203, 17203, 21708}, {12288, 12288, 2048}, {20480, 16384, 14336}, {28672, 20480, 26624}, {18677, 17039, 20807}}},
    {49, {{0, 0, 0}, {13107, 18022, 21299}, {9830, 19660, 26214}, {20889, 18841, 17203}, {18432, 4096, 4096}, {22528, 16384, 12288}, {26624, 28672, 20480}, {21626, 18677, 15401}}},
    {50, {{5897, 15727, 7863}, {12451, 19004, 19332}, {19005, 22281, 30801}, {15728, 19004, 13598}, {24576, 16384, 8192}, {20480, 16384, 12288}, {32768, 32768, 32768}, {17203, 18841, 12697}}},
    {51, {{7863, 5897, 15727}, {11140, 17366, 22281}, {14417, 28835, 28835}, {12779, 17366, 19004}, {24576, 16384, 8192}, {20480, 16384, 12288}, {32768, 32768, 32768}, {13516, 17203, 17203}}},
};

// The HSL and luma models on the float views. A grey colour has no hue or saturation, so 15
// gives the grey of the base's luma: K over D is Y15(D) = (77 * 9830 + 150 * 19660 +
// 28 * 26214) >> 8 = 17343 in every channel; 16 with a black base gives the grey of Y15(C) =
// 17888. 59 with a black colour: HalfRatio(luma of D, 0) = 1, white.
const PixelRow ColourModelModes[] = {
    {15, {{17343, 17343, 17343}, {17343, 17343, 17343}, {17343, 17343, 17343}, {24734, 16700, 8666}, {0, 0, 0}, {23538, 15692, 7846}, {32701, 32634, 32568}, {9309, 19362, 26065}}},
    {16, {{0, 0, 0}, {7158, 17894, 25052}, {32566, 32652, 32710}, {9309, 19362, 26065}, {17888, 17888, 17888}, {17888, 17888, 17888}, {17888, 17888, 17888}, {24734, 16700, 8666}}},
    {22, {{18218, 18218, 18218}, {18218, 18218, 18218}, {18218, 18218, 18218}, {10678, 19514, 25404}, {0, 0, 0}, {26053, 12623, 12623}, {32768, 32768, 32768}, {25377, 16314, 7251}}},
    {23, {{27571, 14581, 14581}, {27571, 14581, 14581}, {27571, 14581, 14581}, {26000, 17541, 9082}, {0, 0, 0}, {16384, 16384, 16384}, {32768, 32768, 32768}, {8888, 18440, 24808}}},
    {46, {{9830, 19660, 26214}, {9830, 19660, 26214}, {9830, 19660, 26214}, {17203, 18022, 17203}, {12288, 8192, 4096}, {20480, 16384, 12288}, {28672, 24576, 20480}, {16384, 18203, 18202}}},
    {47, {{9830, 19660, 26214}, {16384, 16384, 16384}, {9830, 19660, 26214}, {17203, 18022, 17203}, {12288, 8192, 4096}, {20480, 16384, 12288}, {28672, 24576, 20480}, {18022, 17839, 16201}}},
    {59, {{32768, 32768, 32768}, {17289, 17289, 17289}, {8671, 8671, 8671}, {24044, 16029, 8014}, {0, 0, 0}, {22633, 15088, 7544}, {28313, 23858, 19403}, {7055, 17638, 24694}}},
    {60, {{0, 0, 0}, {15686, 15686, 15686}, {32768, 32768, 32768}, {23377, 15584, 7792}, {0, 0, 0}, {21381, 14254, 7127}, {28835, 24903, 20971}, {7109, 17771, 24881}}},
    {61, {{0, 0, 0}, {6880, 17199, 24079}, {22583, 26947, 29857}, {7109, 17771, 24881}, {0, 0, 0}, {14824, 14824, 14824}, {32768, 32768, 32768}, {23377, 15584, 7792}}},
};

// The hue vectors mixed by the product of the lightness weights: a grey (no vector) at full
// weight leaves a grey at the smaller lightness; white weighs 0 and keeps the colour's vector.
const PixelRow HueVectorModes[] = {
    {53, {{0, 0, 0}, {7282, 18203, 25485}, {18022, 18022, 18022}, {7283, 18203, 25484}, {0, 0, 0}, {16384, 16384, 16384}, {24576, 16383, 8192}, {24574, 16384, 8193}}},
};

// Lab at the 15-bit scale through the committed tables.
const PixelRow LabModes[] = {
    {54, {{0, 1794, 4618}, {2504, 10811, 16125}, {8956, 19597, 26167}, {10400, 10725, 10369}, {3927, 0, 0}, {14341, 8016, 1565}, {24693, 16339, 8145}, {12329, 10265, 6303}}},
    {55, {{8966, 19604, 26175}, {17534, 28500, 32760}, {23344, 32759, 32760}, {26990, 27572, 27033}, {24700, 16345, 8150}, {32338, 24274, 14722}, {32760, 30049, 19627}, {29860, 26860, 21003}}},
    {56, {{0, 1815, 4666}, {8765, 19636, 26275}, {23133, 32758, 32760}, {8765, 19636, 26275}, {7579, 7753, 7764}, {16352, 16425, 16468}, {30929, 32345, 31539}, {24615, 16389, 8225}}},
    {57, {{6837, 6914, 6933}, {16352, 16425, 16468}, {30929, 32345, 31539}, {24615, 16389, 8225}, {3895, 0, 0}, {24615, 16389, 8225}, {32760, 30083, 19701}, {8765, 19636, 26275}}},
};

TEST(BlendModes, WholePixelChoiceByLuma) { CheckPixelRows(WholePixelModes); }
TEST(BlendModes, CrossChannelMixes) { CheckPixelRows(CrossMixModes); }
TEST(BlendModes, HslAndLumaModels) { CheckPixelRows(ColourModelModes); }
TEST(BlendModes, HueVectorMix) { CheckPixelRows(HueVectorModes, 1); }
TEST(BlendModes, LabModes) { CheckPixelRows(LabModes); }

// ---- The float modes on the channels as passed in, on the twelve channel pairs above; they
// also leave their result in the caller's colour. Glow: a^2 / (1 - b), at most 1, and 1 where
// b reaches 1; reflect swaps the roles; the soft pair halves a^2 and bends c above 1/2 to
// 1 - 1/(4c).
struct FloatRow {
    int32_t mode;
    float expected[12];
};

const FloatRow FloatModes[] = {
    {64, {0.0f, 0.25f, 1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.25f, 0.75f, 0.225000024f}},
    {65, {0.0f, 0.0f, 1.0f, 0.25f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.75f, 0.25f, 0.514285743f}},
    {66, {0.0f, 0.125f, 0.5f, 0.0f, 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, 0.125f, 0.375f, 0.112500012f}},
    {67, {0.0f, 0.0f, 1.0f, 0.125f, 0.25f, 1.0f, 0.5f, 0.75f, 1.0f, 0.375f, 0.125f, 0.257142872f}},
};

TEST(BlendModes, FloatModesWriteTheirResultIntoTheColour) {
    for (const FloatRow& row : FloatModes) {
        for (int p = 0; p < 4; ++p) {
            const Blended b = Blend(row.mode, ChannelColours[p], ChannelBases[p]);
            for (int i = 0; i < 3; ++i) {
                const float c = row.expected[3 * p + i];
                EXPECT_EQ(b.colour[i], c) << "mode " << row.mode << ", pixel " << p << ", channel " << i;
                EXPECT_EQ(b.out[i], std::trunc(c * 32768.0f) / 32768.0f)
                    << "mode " << row.mode << ", pixel " << p << ", channel " << i;
            }
            EXPECT_EQ(b.out[3], ChannelColours[p][3]);
            EXPECT_EQ(b.colour[3], ChannelColours[p][3]) << "the colour's alpha stays";
        }
    }
}

// ---- Single cases: the compositor's own edge cases and values derived from them.
struct CaseRow {
    const char* what;
    int32_t mode;
    float colour[4];
    float base[4];
    float out[4];
    float colourAfter[4];
};

const CaseRow Cases[] = {
    {"colour to alpha: the largest channel becomes alpha", 63, {0.5f, 0.25f, 0.0f, 0.7f}, {0.9f, 0.9f, 0.9f, 0.9f},
     {1.0f, 0.5f, 0.0f, 0.5f}, {0.5f, 0.25f, 0.0f, 0.7f}},
    {"colour to alpha: no channel above 0", 63, {-0.5f, 0.0f, -1.0f, 0.7f}, {0.9f, 0.9f, 0.9f, 0.9f},
     {0.0f, 0.0f, 0.0f, 0.0f}, {-0.5f, 0.0f, -1.0f, 0.7f}},
    {"colour to alpha: a largest channel of 2 is capped at 1", 63, {2.0f, 0.5f, 1.0f, 0.3f}, {0, 0, 0, 0},
     {2.0f, 0.5f, 1.0f, 1.0f}, {2.0f, 0.5f, 1.0f, 0.3f}},
    {"colour to alpha reads the unquantised colour", 63, {0.3f, 0.15f, 0.0f, 1.0f}, {0, 0, 0, 0},
     {1.0f, 0.15f / 0.3f, 0.0f, 0.3f}, {0.3f, 0.15f, 0.0f, 1.0f}},
    {"dodge by a full colour gives 1 whatever the base", 30, {1.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 0.3f, 1.0f, 0.0f},
     {1.0f, 1.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 1.0f, 0.5f}},
    {"glow over a base of 1 or more gives 1 and changes the colour", 64, {0.5f, 0.25f, 0.75f, 0.4f},
     {1.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.5625f, 0.4f}, {1.0f, 1.0f, 0.5625f, 0.4f}},
    // 77 * 32768 = 2523136 = 9856 * 256, and 150 * 16821 = 2523150 clears to the same.
    {"lighter colour keeps the colour on a luma tie", 28, {1.0f, 0.0f, 0.0f, 0.5f},
     {0.0f, 16821.0f / 32768, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f, 0.5f}},
    {"darker colour keeps the colour on a luma tie", 29, {1.0f, 0.0f, 0.0f, 0.5f},
     {0.0f, 16821.0f / 32768, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f, 0.5f}},
    // 150 * 16823 = 2523450 clears to 2523392, one step above.
    {"lighter colour takes a base one luma step above", 28, {1.0f, 0.0f, 0.0f, 0.5f},
     {0.0f, 16823.0f / 32768, 0.0f, 0.0f}, {0.0f, 16823.0f / 32768, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f, 0.5f}},
    {"darker colour keeps the colour below a base one luma step above", 29, {1.0f, 0.0f, 0.0f, 0.5f},
     {0.0f, 16823.0f / 32768, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f, 0.5f}},
    // a = 128 > 127: v = 64 * 256 / 255 = 64, R = (64 << 7) | 32 = 8224 (the burn branch would
    // give 8352). Colour 1/4 over 1/2: a = 64, v = -32512 / 129 + 255 = 3, R = 385.
    {"vivid light at colour 1/2 dodges", 20, {0.5f, 0.25f, 0.5f, 1.0f}, {0.25f, 0.5f, 0.5f, 0.0f},
     {8224.0f / 32768, 385.0f / 32768, 16448.0f / 32768, 1.0f}, {0.5f, 0.25f, 0.5f, 1.0f}},
    {"triangle mix gives the base where it is 0 or 1", 2, {0.3f, 0.9f, 0.6f, 0.2f}, {0.0f, 1.0f, 0.0f, 0.0f},
     {0.0f, 1.0f, 0.0f, 0.2f}, {0.3f, 0.9f, 0.6f, 0.2f}},
    // 3/4 + 1/2 = 40960 folds to 65536 - 40960 = 24576; 1/4 + 3/4 is exactly 1.
    {"folded add", 68, {0.75f, 0.25f, 0.6f, 1.0f}, {0.5f, 0.75f, 0.6f, 1.0f},
     {0.75f, 1.0f, (65536 - 2 * 19660) / 32768.0f, 1.0f}, {0.75f, 0.25f, 0.6f, 1.0f}},
    {"soft light overshoots 1 for colour 1/2 on base 1", 27, {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f},
     {32896.0f / 32768, 32896.0f / 32768, 32896.0f / 32768, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}},
    // Every term from the channels before any changes: red by green 1/4, green by blue 3/4,
    // blue by red 1/2 -> (20480, 2048, 20480). Updating in place would make blue
    // ((1 - 20480/32768) * 24576 + 20480 * 16384 / 32768) = 19456.
    {"cross mix reads the colour before any channel changes", 48, {0.5f, 0.25f, 0.75f, 1.0f},
     {1.0f, 0.0f, 0.5f, 1.0f}, {0.625f, 0.0625f, 0.625f, 1.0f}, {0.5f, 0.25f, 0.75f, 1.0f}},
    // Red by blue 3/4, green by red 1/2, blue by green 1/4 -> (28672, 4096, 22528); in place
    // green would be 1024.
    {"cross mix by the previous channel", 49, {0.5f, 0.25f, 0.75f, 1.0f}, {1.0f, 0.0f, 0.5f, 1.0f},
     {0.875f, 0.125f, 0.6875f, 1.0f}, {0.5f, 0.25f, 0.75f, 1.0f}},
    // Grey 1/2 is Lab (19912, 16444, 16444) at this scale: L = 19912^2 >> 15 = 12099, and a
    // neutral 16444 takes hard light's upper branch: a = b = 16504. Back through the table:
    // (8884, 8805, 8764).
    {"Lab multiply of a grey pair", 54, {0.5f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
     {8884.0f / 32768, 8805.0f / 32768, 8764.0f / 32768, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f}},
    // Red is Lab (18499, 26721, 26721); over the grey the upper branch gives a = b =
    // 32768 - (16324 * 6047 >> 14) = 26744 (the lower one 26819), L = 11241: (20727, 0, 0).
    {"Lab multiply of red over grey screens a and b", 54, {1.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
     {20727.0f / 32768, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
};

TEST(BlendModes, SingleCases) {
    for (const CaseRow& c : Cases) {
        SCOPED_TRACE(c.what);
        const Blended b = Blend(c.mode, c.colour, c.base);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b.out[i], c.out[i]) << "out " << i;
            EXPECT_EQ(b.colour[i], c.colourAfter[i]) << "colour " << i;
        }
    }
}

// ---- Properties over grids.

TEST(BlendModes, ExclusionUnderItsSecondCodeIsExclusion) {
    for (int32_t ai = 0; ai <= 16; ++ai) {
        for (int32_t bi = 0; bi <= 16; ++bi) {
            const float colour[4] = {ai / 16.0f, 0.3f * ai / 16.0f, 1.0f - ai / 17.0f, 0.5f};
            const float base[4] = {bi / 16.0f, 1.0f - bi / 19.0f, 0.7f * bi / 16.0f, 0.5f};
            const Blended four = Blend(BlendMode::BlendModeExclusion, colour, base);
            const Blended fourteen = Blend(BlendMode::BlendModeExclusionAlt, colour, base);
            EXPECT_TRUE(SameBits(four.out, fourteen.out, 4)) << ai << ", " << bi;
        }
    }
}

TEST(BlendModes, EveryModeButColourToAlphaKeepsTheColoursAlphaAndNeverReadsTheBases) {
    const float colour[4] = {0.8f, 0.35f, 0.1f, 0.42f};
    for (int32_t mode = 2; mode <= 69; ++mode) {
        SCOPED_TRACE(mode);
        const float base[4] = {0.2f, 0.55f, 0.9f, 0.6f};
        const float nanAlphaBase[4] = {0.2f, 0.55f, 0.9f, NaN};
        const Blended b = Blend(mode, colour, base);
        const Blended n = Blend(mode, colour, nanAlphaBase);
        EXPECT_TRUE(SameBits(b.out, n.out, 4));
        EXPECT_TRUE(SameBits(b.colour, n.colour, 4));
        if (ToBlendMode(mode) != BlendMode::BlendModeColourToAlpha) {
            EXPECT_EQ(b.out[3], 0.42f);
        }
    }
}

// A grey through the luma Y15 loses at most 1/256 (the weights sum to 255/256), and exactly
// 1/256 above 32512/32768.
TEST(BlendModes, ColourAndLuminosityOfAGreyOnItselfGiveTheGrey) {
    for (int32_t v = 0; v <= 32768; v += 61) {
        for (BlendMode mode : {BlendMode::BlendModeColour, BlendMode::BlendModeLuminosity}) {
            const float g = v / 32768.0f;
            const float grey[4] = {g, g, g, 1.0f};
            const Blended b = Blend(mode, grey, grey);
            for (int i = 0; i < 3; ++i) {
                const float loss = g - b.out[i];
                EXPECT_GE(loss, 0.0f) << mode << ": " << v;
                EXPECT_LE(loss, 1.0f / 256) << mode << ": " << v;
                if (v > 32512) {
                    EXPECT_EQ(loss, 1.0f / 256) << mode << ": " << v;
                }
            }
        }
    }
}

// ---- Channels outside 0..1: modes 2 to 69 see them clamped (NaN as 0) before their integer
// arithmetic, so nothing overflows and no lookup leaves its table; the float modes keep their
// results within 0..1.
const float Wild[] = {-1.0f, 1.5f, 3.0f, 1e30f, Inf, -Inf, NaN};

float Clamped(float v) { return v == v ? (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v)) : 0.0f; }

TEST(BlendModes, ChannelsOutsideTheRangeBlendAsTheirClampedValues) {
    const float tame[] = {0.0f, 0.4f, 1.0f};
    for (int32_t mode = 2; mode <= 69; ++mode) {
        if (mode >= int32_t(BlendMode::BlendModeColourToAlpha) && mode <= int32_t(BlendMode::BlendModeSoftReflect))
            continue;
        SCOPED_TRACE(mode);
        for (float wild : Wild) {
            for (float other : tame) {
                // The wild value in each channel of the colour, then of the base.
                for (int side = 0; side < 2; ++side) {
                    for (int ch = 0; ch < 3; ++ch) {
                        float colour[4] = {0.7f, other, 0.2f, 0.5f};
                        float base[4] = {other, 0.3f, 0.9f, 1.0f};
                        float* wildPixel = side == 0 ? colour : base;
                        wildPixel[ch] = wild;
                        float clampedColour[4], clampedBase[4];
                        for (int i = 0; i < 4; ++i) {
                            clampedColour[i] = i < 3 ? Clamped(colour[i]) : colour[i];
                            clampedBase[i] = i < 3 ? Clamped(base[i]) : base[i];
                        }
                        const Blended got = Blend(mode, colour, base);
                        const Blended want = Blend(mode, clampedColour, clampedBase);
                        EXPECT_TRUE(SameBits(got.out, want.out, 4))
                            << "value " << wild << " in channel " << ch << (side == 0 ? " of the colour" : " of the base");
                    }
                }
            }
        }
    }
}

TEST(BlendModes, FloatModesStayWithinTheRangeForAnyChannels) {
    const float tame[] = {0.0f, 0.4f, 1.0f};
    for (int32_t mode = int32_t(BlendMode::BlendModeGlow); mode <= int32_t(BlendMode::BlendModeSoftReflect); ++mode) {
        SCOPED_TRACE(mode);
        for (float wild : Wild) {
            for (float other : Wild) {
                for (float t : tame) {
                    const float colour[4] = {wild, t, other, 0.5f};
                    const float base[4] = {other, wild, t, 0.5f};
                    const Blended b = Blend(mode, colour, base);
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_TRUE(b.out[i] >= 0.0f && b.out[i] <= 1.0f) << wild << ", " << other << ": " << b.out[i];
                        EXPECT_TRUE(b.colour[i] >= 0.0f && b.colour[i] <= 1.0f) << wild << ", " << other;
                    }
                }
            }
        }
    }
}

// Out may be the colour itself (the composer blends in place) or the base.
TEST(BlendModes, OutMayBeTheColourOrTheBase) {
    for (int32_t mode = 2; mode <= 69; ++mode) {
        SCOPED_TRACE(mode);
        const float colour[4] = {0.8f, 0.35f, 0.1f, 0.42f};
        const float base[4] = {0.2f, 0.55f, 0.9f, 0.6f};
        const Blended want = Blend(mode, colour, base);
        float inPlace[4] = {colour[0], colour[1], colour[2], colour[3]};
        BlendPixel(inPlace, base, inPlace, ToBlendMode(mode));
        EXPECT_TRUE(SameBits(inPlace, want.out, 4));
        float colourCopy[4] = {colour[0], colour[1], colour[2], colour[3]};
        float onBase[4] = {base[0], base[1], base[2], base[3]};
        BlendPixel(colourCopy, onBase, onBase, ToBlendMode(mode));
        EXPECT_TRUE(SameBits(onBase, want.out, 4));
    }
}

}  // namespace
