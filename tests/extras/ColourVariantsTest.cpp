// The hue warp and the HSL, HSV and Lab variants beside the engine's colour maths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/colour/ColourMaths.h"
#include "extras/ColourVariants.h"

namespace {

TEST(HueWarp, MapsBetweenTheStops) {
    struct Case {
        float h;
        uint8_t direction;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 1, 1.0f / 3.0f + (0.5f - 0.414f) / (0.5336f - 0.414f) * (0.5f - 1.0f / 3.0f)},  // 0.453177
        {0.25f, 0, 0.3404f},
        {0.0f, 1, 0.0f},
        {0.0f, 0, 0.0f},
        {0.1104f, 1, 1.0f / 12.0f},
        {0.5f, 0, 0.5336f},
        {0.9f, 1, 5.0f / 6.0f + (0.9f - 0.8096f) / (1.0f - 0.8096f) * (1.0f / 6.0f)},
        {0.999f, 0, 0.8096f + (0.999f - 5.0f / 6.0f) / (1.0f / 6.0f) * (1.0f - 0.8096f)},
    };
    EXPECT_NEAR(HueWarp(0.5f, 1), 0.453177f, 1e-6f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.h << " direction " << int{c.direction});
        EXPECT_NEAR(HueWarp(c.h, c.direction), c.expected, 1e-6f);
    }
}

TEST(HueWarp, OnlyTheFractionalPartCounts) {
    EXPECT_EQ(HueWarp(1.25f, 1), HueWarp(0.25f, 1));
    EXPECT_EQ(HueWarp(1.25f, 0), HueWarp(0.25f, 0));
    for (uint8_t d : {0, 1}) {
        for (float h : {0.25f, 0.0f, 0.6f, 0.999f}) {
            // h + 1 is rounded to float first, so only nearly the same hue.
            EXPECT_NEAR(HueWarp(h + 1.0f, d), HueWarp(h, d), 1e-6f) << h;
            EXPECT_NEAR(HueWarp(h + 3.0f, d), HueWarp(h, d), 1e-6f) << h;
            EXPECT_NEAR(HueWarp(h - 1.0f, d), HueWarp(h, d), 1e-6f) << h;
        }
    }
}

TEST(HueWarp, ThereAndBackIsTheIdentity) {
    for (int i = 0; i < 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        EXPECT_NEAR(HueWarp(HueWarp(x, 1), 0), x, 2e-6f) << x;
        EXPECT_NEAR(HueWarp(HueWarp(x, 0), 1), x, 2e-6f) << x;
    }
}

TEST(HueWarp, NotANumberGivesTheMiddle) {
    EXPECT_EQ(HueWarp(std::numeric_limits<float>::quiet_NaN(), 1), 0.5f);
    EXPECT_EQ(HueWarp(std::numeric_limits<float>::quiet_NaN(), 0), 0.5f);
    EXPECT_EQ(HueWarp(std::numeric_limits<float>::infinity(), 0), 0.5f);
}

TEST(RgbToHsv, HueSaturationAndValue) {
    struct Case {
        float r, g, b;
        float h, s, v;
    };
    const Case cases[] = {
        {0.4f, 0.4f, 0.4f, 0.0f, 0.0f, 0.4f},        // grey
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},        // black
        {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f},         // red: g = min, so (5 + b') / 6 with b' = 1
        {1.0f, 0.5f, 0.0f, 0.5f / 6.0f, 1.0f, 1.0f},  // orange: (1 - g') / 6
        {0.0f, 1.0f, 0.0f, 2.0f / 6.0f, 1.0f, 1.0f},  // green: b = min, (1 + r') / 6
        {0.0f, 0.0f, 0.8f, 4.0f / 6.0f, 1.0f, 0.8f},  // blue: r = min, (3 + g') / 6
        {0.6f, 0.2f, 0.8f, (5.0f - 1.0f / 3.0f) / 6.0f, 0.75f, 0.8f},
        {0.5f, 0.25f, 0.25f, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        float h = -1, s = -1, v = -1;
        RgbToHsv(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-6f);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
        const float rgb[3] = {c.r, c.g, c.b};
        float hsv[3];
        RgbToHsvOf(rgb, hsv);
        EXPECT_EQ(hsv[0], h);
        EXPECT_EQ(hsv[1], s);
        EXPECT_EQ(hsv[2], v);
    }
}

TEST(HslSaturation, AsTheHslModelsSaturation) {
    const float colours[][3] = {{0.2f, 0.4f, 0.6f}, {0.9f, 0.8f, 0.1f}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, 0}};
    for (const auto& c : colours) {
        float s = -1;
        HslSaturation(c[0], c[1], c[2], &s);
        EXPECT_FLOAT_EQ(s, RgbToHsl(c[0], c[1], c[2]).s);
    }
}

TEST(ArrayForms, AgreeWithTheEngineAndMayWorkInPlace) {
    const float rgb[3] = {0.7f, 0.2f, 0.45f};
    const ColourHsl hsl = RgbToHsl(rgb[0], rgb[1], rgb[2]);
    float out[3];
    RgbToHslOf(rgb, out);
    EXPECT_EQ(out[0], hsl.h);
    EXPECT_EQ(out[1], hsl.s);
    EXPECT_EQ(out[2], hsl.l);
    HslToRgbOf(out, out);
    const ColourRgb back = HslToRgb(hsl.h, hsl.s, hsl.l);
    EXPECT_EQ(out[0], back.r);
    EXPECT_EQ(out[1], back.g);
    EXPECT_EQ(out[2], back.b);

    const float hsy[3] = {0.3f, 0.6f, 0.4f};
    const ColourRgb atLuma = HslToRgbAtLuma(hsy[0], hsy[1], hsy[2]);
    HslToRgbAtLumaOf(hsy, out);
    EXPECT_EQ(out[0], atLuma.r);
    EXPECT_EQ(out[1], atLuma.g);
    EXPECT_EQ(out[2], atLuma.b);
}

TEST(LumaPreservingHslOf, EqualsTheEnginesUpToRounding) {
    for (int r = 0; r <= 10; ++r) {
        for (int g = 0; g <= 10; ++g) {
            for (int b = 0; b <= 10; ++b) {
                const float rgb[3] = {r / 10.0f, g / 10.0f, b / 10.0f};
                const ColourHsy engine = LumaPreservingHsl(rgb[0], rgb[1], rgb[2]);
                float hsy[3];
                LumaPreservingHslOf(rgb, hsy);
                ASSERT_EQ(hsy[0], engine.h);
                ASSERT_EQ(hsy[1], engine.s);
                ASSERT_NEAR(hsy[2], engine.y, 1e-6f) << r << "," << g << "," << b;
            }
        }
    }
}

TEST(WarpedHsl, TheHueIsWarpedBetweenTheTwoConversions) {
    const float rgb[3] = {0.8f, 0.55f, 0.1f};
    float warped[3], plain[3];
    RgbToWarpedLumaHsl(rgb, warped);
    LumaPreservingHslOf(rgb, plain);
    EXPECT_EQ(warped[0], HueWarp(plain[0], 0));
    EXPECT_EQ(warped[1], plain[1]);
    EXPECT_EQ(warped[2], plain[2]);
    float back[3];
    WarpedHslToRgbAtLuma(warped, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], rgb[i], 1e-5f) << i;
}

TEST(HueTint, PureHueMovedTowardWhiteAndScaled) {
    float r = -1, g = -1, b = -1;
    HueTint(&r, &g, &b, 1.0f / 6.0f, 1.0f, 0.8f);  // yellow, untouched
    EXPECT_FLOAT_EQ(r, 0.8f);
    EXPECT_FLOAT_EQ(g, 0.8f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    HueTint(&r, &g, &b, 2.0f / 3.0f, 0.25f, 1.0f);  // blue, three quarters toward white
    EXPECT_FLOAT_EQ(r, 0.75f);
    EXPECT_FLOAT_EQ(g, 0.75f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    HueTint(&r, &g, &b, 0.0f, 0.0f, 0.5f);  // all the way: white at the scale
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    HueTint(&r, &g, &b, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);  // no colour at all
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(LabUnit, FullScaleReadsTheLastNodeWithFullWeight) {
    const float white[3] = {1.0f, 1.0f, 1.0f};
    float rgb[3];
    LabToRgbUnit(white, rgb);
    // Node (15, 15, 15) of the Lab-to-RGB table holds (255, 7, 7); 2184 / 17 of it.
    const int32_t node = 3 * 15 + 48 * 15 + 768 * 15;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rgb[i], static_cast<float>(LabToRgbTable[node + i] * 2184 / 17) / 32768.0f) << i;
    EXPECT_EQ(rgb[0], 32760.0f / 32768.0f);
    EXPECT_EQ(rgb[1], 899.0f / 32768.0f);
}

TEST(LabUnit, ScaledThroughTheFifteenBitLookup) {
    const float inputs[][3] = {{0.5f, 0.25f, 0.75f}, {0.0f, 0.0f, 0.0f}, {0.123f, 0.9f, 0.3f}};
    for (const auto& in : inputs) {
        float lab[3], rgb[3];
        RgbToLabUnit(in, lab);
        LabToRgbUnit(in, rgb);
        const LutTriple toLab = RgbToLab(static_cast<int32_t>(in[0] * 32768.0f), static_cast<int32_t>(in[1] * 32768.0f),
                                         static_cast<int32_t>(in[2] * 32768.0f), LabScale::LabScale15);
        const LutTriple toRgb = LabToRgb(static_cast<int32_t>(in[0] * 32768.0f), static_cast<int32_t>(in[1] * 32768.0f),
                                         static_cast<int32_t>(in[2] * 32768.0f), LabScale::LabScale15);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lab[i], static_cast<float>(toLab.v[i]) * 3.0517578e-5f);
            EXPECT_EQ(rgb[i], static_cast<float>(toRgb.v[i]) * 3.0517578e-5f);
        }
    }
    // Inputs beyond the scale and not numbers at all stay inside the tables.
    const float wild[3] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -5.0f};
    float out[3];
    LabToRgbUnit(wild, out);
    RgbToLabUnit(wild, out);
    for (float v : out) EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
}

}  // namespace
