// HSL, its luma-preserving variant, the half ratio and the hue angles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/colour/ColourMaths.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

void ExpectRgbNear(const ColourRgb& got, float r, float g, float b, float tolerance) {
    EXPECT_NEAR(got.r, r, tolerance);
    EXPECT_NEAR(got.g, g, tolerance);
    EXPECT_NEAR(got.b, b, tolerance);
}

// ---- RgbToHsl and HslToRgb.

struct HslRow {
    float r, g, b;
    float h, s, l;
};

TEST(ColourMaths, RgbToHslHuesAndGreys) {
    const HslRow rows[] = {
        {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f},             // red ends the turn
        {1.0f, 1.0f, 0.0f, 1.0f / 6, 1.0f, 0.5f},         // yellow
        {0.0f, 1.0f, 0.0f, 1.0f / 3, 1.0f, 0.5f},         // green
        {0.0f, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f},             // cyan
        {0.0f, 0.0f, 1.0f, 2.0f / 3, 1.0f, 0.5f},         // blue
        {1.0f, 0.0f, 1.0f, 5.0f / 6, 1.0f, 0.5f},         // magenta
        {1.0f, 0.0f, 0.5f, 11.0f / 12, 1.0f, 0.5f},       // between magenta and red
        {1.0f, 0.5f, 0.0f, 1.0f / 12, 1.0f, 0.5f},        // between red and yellow
        {0.9f, 0.6f, 0.6f, 1.0f, 0.6f, 0.75f},            // light: s over 2 - max - min
        {0.3f, 0.1f, 0.1f, 1.0f, 0.5f, 0.2f},             // dark: s over max + min
        {0.4f, 0.4f, 0.4f, 0.0f, 0.0f, 0.4f},             // grey
        {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f},             // white
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},             // black
    };
    for (const HslRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.r << ", " << row.g << ", " << row.b);
        const ColourHsl hsl = RgbToHsl(row.r, row.g, row.b);
        EXPECT_NEAR(hsl.h, row.h, 1e-6f);
        EXPECT_NEAR(hsl.s, row.s, 1e-6f);
        EXPECT_NEAR(hsl.l, row.l, 1e-6f);
    }
    // Pure red is exactly 1.0, not 0.
    EXPECT_EQ(RgbToHsl(1.0f, 0.0f, 0.0f).h, 1.0f);
}

TEST(ColourMaths, HslToRgbSextants) {
    const HslRow rows[] = {
        // (h, s, l) -> (r, g, b), stored here as r, g, b = the result and h, s, l = the input
        {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f},     // h = 1.0 is red
        {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f},     // and so is 0
        {1.0f, 0.5f, 0.0f, 1.0f / 12, 1.0f, 0.5f},
        {0.5f, 1.0f, 0.0f, 3.0f / 12, 1.0f, 0.5f},
        {0.0f, 1.0f, 0.5f, 5.0f / 12, 1.0f, 0.5f},
        {0.0f, 0.5f, 1.0f, 7.0f / 12, 1.0f, 0.5f},
        {0.5f, 0.0f, 1.0f, 9.0f / 12, 1.0f, 0.5f},
        {1.0f, 0.0f, 0.5f, 11.0f / 12, 1.0f, 0.5f},
        {0.8f, 0.2f, 0.2f, 1.0f, 0.6f, 0.5f},     // less saturated red
        {1.0f, 0.75f, 0.5f, 1.0f / 12, 1.0f, 0.75f},
        {0.5f, 0.5f, 0.5f, 0.3f, 0.0f, 0.5f},     // no saturation: grey for any hue
        {1.0f, 0.6f, 0.0f, 1.1f, 1.0f, 0.5f},     // k = 6 takes sextant 0 (f = 0.6)
        {1.0f, 0.0f, 1.2f, -0.2f, 1.0f, 0.5f},    // k = -1 takes the magenta-to-red sextant (f = -0.2)
    };
    for (const HslRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "hsl " << row.h << ", " << row.s << ", " << row.l);
        ExpectRgbNear(HslToRgb(row.h, row.s, row.l), row.r, row.g, row.b, 1e-5f);
    }
    for (float h : {0.0f, 0.3f, 1.0f}) {
        const ColourRgb black = HslToRgb(h, 1.0f, 0.0f);
        EXPECT_EQ(black.r, 0.0f);
        EXPECT_EQ(black.g, 0.0f);
        EXPECT_EQ(black.b, 0.0f);
    }
}

TEST(ColourMaths, HslRoundTripOverAGrid) {
    for (int32_t ri = 0; ri <= 8; ++ri) {
        for (int32_t gi = 0; gi <= 8; ++gi) {
            for (int32_t bi = 0; bi <= 8; ++bi) {
                const float r = ri / 8.0f, g = gi / 8.0f, b = bi / 8.0f;
                SCOPED_TRACE(testing::Message() << r << ", " << g << ", " << b);
                const ColourHsl hsl = RgbToHsl(r, g, b);
                EXPECT_GE(hsl.h, 0.0f);
                EXPECT_LE(hsl.h, 1.0f);
                ExpectRgbNear(HslToRgb(hsl.h, hsl.s, hsl.l), r, g, b, 2e-6f);
            }
        }
    }
}

// A non-finite argument gives black; a huge hue keeps the sextant its sign says (the hue's
// sextant index saturates instead of wrapping).
TEST(ColourMaths, HslToRgbBadInput) {
    const float bad[] = {NaN, Inf, -Inf};
    for (float v : bad) {
        SCOPED_TRACE(v);
        for (const ColourRgb& c : {HslToRgb(v, 1.0f, 0.5f), HslToRgb(0.3f, v, 0.5f), HslToRgb(0.3f, 1.0f, v)}) {
            EXPECT_EQ(c.r, 0.0f);
            EXPECT_EQ(c.g, 0.0f);
            EXPECT_EQ(c.b, 0.0f);
        }
    }
    // Sextant 0: (m2, m1 + t, m1).
    const ColourRgb up = HslToRgb(1e30f, 1.0f, 0.5f);
    EXPECT_EQ(up.r, 1.0f);
    EXPECT_GT(up.g, 1.0f);
    EXPECT_EQ(up.b, 0.0f);
    // The magenta-to-red sextant: (m2, m1, m2 - t).
    const ColourRgb down = HslToRgb(-1e30f, 1.0f, 0.5f);
    EXPECT_EQ(down.r, 1.0f);
    EXPECT_EQ(down.g, 0.0f);
    EXPECT_GT(down.b, 1.0f);
    // Huge saturations and lightnesses follow the formulas into infinities; no trap, no crash.
    const float huge[] = {1e30f, -1e30f, 3e38f};
    for (float v : huge) {
        HslToRgb(0.4f, v, 0.5f);
        HslToRgb(0.4f, 0.5f, v);
        HslToRgb(v, v, v);
    }
}

// ---- The luma-preserving variant.

TEST(ColourMaths, HueLuma) {
    for (float h : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_FLOAT_EQ(HueLuma(h, 0.0f), 0.5f) << h;
    }
    EXPECT_FLOAT_EQ(HueLuma(1.0f / 6, 1.0f), 0.8f);   // yellow
    EXPECT_FLOAT_EQ(HueLuma(1.0f, 1.0f), 0.28f);      // red
    EXPECT_FLOAT_EQ(HueLuma(1.0f / 3, 1.0f), 0.52f);  // green
    EXPECT_FLOAT_EQ(HueLuma(2.0f / 3, 1.0f), 0.2f);   // blue
    EXPECT_EQ(HueLuma(0.5f, -1.0f), 0.0f);            // (s + 1) / 2 <= 0: black
}

TEST(ColourMaths, MapPivotToHalf) {
    for (float p : {0.05f, 0.28f, 0.5f, 0.8f, 0.99f}) {
        EXPECT_FLOAT_EQ(MapPivotToHalf(p, p), 0.5f) << p;
        EXPECT_FLOAT_EQ(MapPivotToHalf(p, 0.0f), 0.0f) << p;
        EXPECT_FLOAT_EQ(MapPivotToHalf(p, 1.0f), 1.0f) << p;
    }
    struct Row {
        float p, y, expected;
    };
    const Row rows[] = {
        {0.0f, 0.25f, 0.625f}, {0.0f, 0.5f, 0.75f}, {0.0f, 0.9f, 0.95f},  // 0.5 + 0.5 y
        {1.0f, 0.5f, 0.25f},                                              // 0.5 y
        {0.2f, 0.1f, 0.25f}, {0.2f, 0.6f, 0.75f},                         // both sides of the pivot
        {-0.5f, 0.4f, 0.7f}, {1.5f, 0.4f, 0.2f},                          // the pivot clamped to [0, 1]
        {0.3f, 1.5f, 1.0f}, {0.3f, -0.5f, 0.0f},                          // y outside [0, 1]
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(MapPivotToHalf(row.p, row.y), row.expected) << row.p << ", " << row.y;
    }
}

TEST(ColourMaths, LumaPreservingRoundTripOverAGrid) {
    for (int32_t ri = 0; ri <= 8; ++ri) {
        for (int32_t gi = 0; gi <= 8; ++gi) {
            for (int32_t bi = 0; bi <= 8; ++bi) {
                const float r = ri / 8.0f, g = gi / 8.0f, b = bi / 8.0f;
                SCOPED_TRACE(testing::Message() << r << ", " << g << ", " << b);
                const ColourHsy hsy = LumaPreservingHsl(r, g, b);
                EXPECT_GE(hsy.y, 0.0f);
                EXPECT_LE(hsy.y, 1.0f);
                ExpectRgbNear(HslToRgbAtLuma(hsy.h, hsy.s, hsy.y), r, g, b, 1e-5f);
            }
        }
    }
}

TEST(ColourMaths, LumaPreservingHslTiesLightnessHalfToTheHueLuma) {
    // Pure colours (lightness 0.5) get their own luma; black and white keep 0 and 1.
    EXPECT_FLOAT_EQ(LumaPreservingHsl(1.0f, 1.0f, 0.0f).y, 0.8f);
    EXPECT_FLOAT_EQ(LumaPreservingHsl(0.0f, 0.0f, 1.0f).y, 0.2f);
    EXPECT_FLOAT_EQ(LumaPreservingHsl(0.5f, 0.5f, 0.5f).y, 0.5f);
    EXPECT_EQ(LumaPreservingHsl(0.0f, 0.0f, 0.0f).y, 0.0f);
    EXPECT_FLOAT_EQ(LumaPreservingHsl(1.0f, 1.0f, 1.0f).y, 1.0f);
    // Halfway between blue and white: lightness 0.75, halfway between the luma 0.2 and 1.
    EXPECT_FLOAT_EQ(LumaPreservingHsl(0.5f, 0.5f, 1.0f).y, 0.6f);
    // Halfway between yellow and black: lightness 0.25, half the luma 0.8.
    EXPECT_FLOAT_EQ(LumaPreservingHsl(0.5f, 0.5f, 0.0f).y, 0.4f);
}

// ---- HalfRatio.

TEST(ColourMaths, HalfRatio) {
    struct Row {
        float x, y, expected;
    };
    const Row rows[] = {
        {0.2f, 0.4f, 0.25f}, {0.4f, 0.2f, 0.75f}, {0.3f, 0.3f, 0.5f}, {0.0f, 0.0f, 1.0f},
        {0.0f, 0.5f, 0.0f},  {0.5f, 0.0f, 1.0f},  {1.0f, 1.0f, 0.5f},
        {0.5f, -0.5f, 1.0f},  // 1.5 capped at 1
        {-0.4f, -0.2f, 1.0f}, // y > x but not positive
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(HalfRatio(row.x, row.y), row.expected) << row.x << ", " << row.y;
    }
}

// ---- Hue angles. Float constants for pi put results a step or two from the exact values.

constexpr float AngleTolerance = 2e-6f;

float TurnDistance(float a, float b) {
    const double d = std::fmod(std::fabs(static_cast<double>(a) - b), 2 * Pi);
    return static_cast<float>(std::fmin(d, 2 * Pi - d));
}

TEST(ColourMaths, CartesianToPolar) {
    struct Row {
        float x, y;
        double angle, length;
    };
    const Row rows[] = {
        {1.0f, 0.0f, 0.0, 1.0},           {0.0f, 1.0f, Pi / 2, 1.0},      {0.0f, -1.0f, 3 * Pi / 2, 1.0},
        {-1.0f, 0.0f, Pi, 1.0},           {0.0f, 0.0f, Pi, 0.0},          {1.0f, 1.0f, Pi / 4, std::sqrt(2.0)},
        {-1.0f, 1.0f, 3 * Pi / 4, std::sqrt(2.0)}, {-1.0f, -1.0f, 5 * Pi / 4, std::sqrt(2.0)},
        {1.0f, -1.0f, 7 * Pi / 4, std::sqrt(2.0)}, {3.0f, 4.0f, std::atan2(4.0, 3.0), 5.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        const PolarVector p = CartesianToPolar(row.x, row.y);
        EXPECT_NEAR(p.angle, row.angle, AngleTolerance);
        EXPECT_GE(p.angle, 0.0f);
        EXPECT_LT(p.angle, static_cast<float>(2 * Pi));
        EXPECT_NEAR(p.length, row.length, 1e-6);
    }
}

TEST(ColourMaths, PositiveAngleMeasuresFromTheNegativeYAxis) {
    struct Row {
        float x, y;
        double angle;
    };
    const Row rows[] = {
        {1.0f, 0.0f, 3 * Pi / 2}, {-1.0f, 0.0f, Pi / 2}, {0.0f, 0.0f, Pi / 2},
        {0.0f, 1.0f, Pi},         {0.0f, -1.0f, 2 * Pi},  // (0, 2 pi]: straight down is 2 pi, not 0
        {-1.0f, -1.0f, Pi / 4},   {1.0f, 1.0f, 5 * Pi / 4}, {1.0f, -1.0f, 7 * Pi / 4},
        {-1.0f, 1.0f, 3 * Pi / 4},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(PositiveAngle(row.x, row.y), row.angle, AngleTolerance) << row.x << ", " << row.y;
    }
}

TEST(ColourMaths, PolarRoundTripOverACircle) {
    for (int32_t k = 0; k < 72; ++k) {
        const float angle = static_cast<float>(2 * Pi * k / 72);
        SCOPED_TRACE(angle);
        const CartesianVector v = PolarToCartesian(angle, 0.75f);
        EXPECT_NEAR(v.x, 0.75 * std::cos(2 * Pi * k / 72), 1e-6);
        EXPECT_NEAR(v.y, 0.75 * std::sin(2 * Pi * k / 72), 1e-6);
        const PolarVector p = CartesianToPolar(v.x, v.y);
        EXPECT_LE(TurnDistance(p.angle, angle), 4e-6f);
        EXPECT_NEAR(p.length, 0.75f, 1e-6f);
    }
}

}  // namespace
