// Soft clip, integer cross mixes, the square-root mix, the bias and bump curves, and the
// composite over an opaque destination.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "engine/colour/BlendCompositor.h"
#include "extras/ColourMixes.h"
#include "tests/common/CodePrinting.h"

namespace {

TEST(SoftClipColour, ScalesToOneAndMovesTowardWhiteByTheExcess) {
    struct Case {
        float in[3];
        float out[3];
    };
    const Case cases[] = {
        {{2.0f, 0.5f, 0.5f}, {1.0f, 0.7f, 0.7f}},  // e = 0.3, k = 0.6
        {{0.2f, 0.9f, 1.0f}, {0.2f, 0.9f, 1.0f}},  // nothing above 1
        {{-0.5f, 0.5f, 0.25f}, {0.0f, 0.5f, 0.25f}},
        {{1.0f, 1.5f, 0.0f}, {2.0f / 3.0f + 0.59f / 3.0f, 1.0f, 0.59f}},  // e = 0.295, k = 0.59
        {{3.0f, 3.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
        {{1.2f, -1.0f, 0.6f}, {1.0f, 0.12f, 0.5f + 0.5f * 0.12f}},  // e = 0.06, k = 0.12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in[0] << "," << c.in[1] << "," << c.in[2]);
        float rgb[3] = {c.in[0], c.in[1], c.in[2]};
        SoftClipColour(rgb);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.out[i], 1e-6f) << i;
    }
}

TEST(SoftClipColour, IntegerForms) {
    int32_t r = 255, g = 51, b = 0;
    SoftClipColour8(&r, &g, &b);  // nothing above full scale: each back as trunc(c / 255 x 255)
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 51);
    EXPECT_EQ(b, 0);

    r = 2000, g = 500, b = 500;  // x 1/1000: (2, 0.5, 0.5) -> (1, 0.7, 0.7), x 100
    SoftClipColourScaled(&r, &g, &b, 100.0f, 0.001f);
    EXPECT_EQ(r, 100);
    EXPECT_TRUE(g == 70 || g == 69) << g;
    EXPECT_EQ(g, b);

    r = -7, g = 1000000, b = 3;
    SoftClipColour8(&r, &g, &b);  // far above: white, up to the truncation
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_NEAR(b, 255, 1);
}

// Each form written out from its formula, with the colour's channels read before any of them
// changes.
TEST(CrossMix8, EachFormMixesFromTheOldValues) {
    using Form = void (*)(int32_t*, int32_t*, int32_t*, int32_t, int32_t, int32_t);
    const int32_t r = 200, g = 40, b = 120, R = 10, G = 250, B = 90;
    auto mix = [](int32_t c, int32_t t, int32_t w) { return ((256 - w) * c + w * t) >> 8; };
    struct Case {
        const char* name;
        Form form;
        int32_t er, eg, eb;
    };
    const Case cases[] = {
        {"by base, next", &CrossMix8ByBaseNext, mix(r, R, G), mix(g, G, B), mix(b, B, R)},
        {"by base, previous", &CrossMix8ByBasePrev, mix(r, R, B), mix(g, G, R), mix(b, B, G)},
        {"by colour, next", &CrossMix8ByColourNext, mix(r, R, g), mix(g, G, b), mix(b, B, r)},
        {"by colour, previous", &CrossMix8ByColourPrev, mix(r, R, b), mix(g, G, r), mix(b, B, g)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t cr = r, cg = g, cb = b;
        c.form(&cr, &cg, &cb, R, G, B);
        EXPECT_EQ(cr, c.er);
        EXPECT_EQ(cg, c.eg);
        EXPECT_EQ(cb, c.eb);
    }
    // By colour, next: b is mixed by the old r (200), not the new one (170).
    int32_t cr = r, cg = g, cb = b;
    CrossMix8ByColourNext(&cr, &cg, &cb, R, G, B);
    EXPECT_EQ(cb, (56 * 120 + 200 * 90) >> 8);
    EXPECT_NE(cb, ((256 - cr) * 120 + cr * 90) >> 8);
}

TEST(CrossMix8, FullWeightTakesTheBaseAndNoWeightKeepsTheColour) {
    int32_t r = 17, g = 256, b = 0;
    CrossMix8ByColourNext(&r, &g, &b, 99, 98, 97);  // r by g = 256: the base's red; g by b = 0: kept
    EXPECT_EQ(r, 99);
    EXPECT_EQ(g, 256);
    EXPECT_EQ(b, 6);  // b by the old r: (239 x 0 + 17 x 97) >> 8
}

// The integer forms are the compositor's cross-mix modes on 8-bit channels: channel c is
// c x 128 in 15 bits, and the mode's 15-bit result shifted down by 7 is the 8-bit one.
TEST(CrossMix8, AgreesWithTheCompositorsCrossMixModes) {
    using Form = void (*)(int32_t*, int32_t*, int32_t*, int32_t, int32_t, int32_t);
    const struct {
        Form form;
        BlendMode mode;
    } pairs[] = {{&CrossMix8ByColourNext, BlendMode::BlendModeCrossMixColourNext},
                 {&CrossMix8ByColourPrev, BlendMode::BlendModeCrossMixColourPrev},
                 {&CrossMix8ByBaseNext, BlendMode::BlendModeCrossMixBaseNext},
                 {&CrossMix8ByBasePrev, BlendMode::BlendModeCrossMixBasePrev}};
    std::mt19937 random(29);
    for (int n = 0; n < 3000; ++n) {
        int32_t c[6];
        // The first 64 take every pairing of 0 and 255; the rest are drawn.
        for (int i = 0; i < 6; ++i) c[i] = n < 64 ? ((n >> i) & 1) * 255 : static_cast<int32_t>(random() % 256);
        for (const auto& p : pairs) {
            float colour[4] = {c[0] / 256.0f, c[1] / 256.0f, c[2] / 256.0f, 1.0f};
            const float base[4] = {c[3] / 256.0f, c[4] / 256.0f, c[5] / 256.0f, 1.0f};
            float out[4];
            BlendPixel(colour, base, out, p.mode);
            int32_t r = c[0], g = c[1], b = c[2];
            p.form(&r, &g, &b, c[3], c[4], c[5]);
            ASSERT_EQ(r, static_cast<int32_t>(out[0] * 32768.0f) >> 7) << "mode " << p.mode << " case " << n;
            ASSERT_EQ(g, static_cast<int32_t>(out[1] * 32768.0f) >> 7) << "mode " << p.mode << " case " << n;
            ASSERT_EQ(b, static_cast<int32_t>(out[2] * 32768.0f) >> 7) << "mode " << p.mode << " case " << n;
        }
    }
}

TEST(MixInSqrtSpace, MixesRootsAndLeavesTheInputsExactlyAlone) {
    const float a[3] = {0.04f, 0.3f, 1.0f};
    const float b[3] = {0.64f, 0.7f, 0.0f};
    float aCopy[3], bCopy[3];
    std::memcpy(aCopy, a, sizeof a);
    std::memcpy(bCopy, b, sizeof b);
    float out[3];
    MixInSqrtSpace(out, a, b, 0.5f);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);  // (0.2 + 0.8) / 2, squared
    EXPECT_NEAR(out[2], 0.25f, 1e-6f);
    EXPECT_EQ(std::memcmp(a, aCopy, sizeof a), 0);
    EXPECT_EQ(std::memcmp(b, bCopy, sizeof b), 0);

    float inPlace[3] = {0.3f, 0.123456f, 0.7777f};
    float other[3];
    std::memcpy(other, inPlace, sizeof other);
    MixInSqrtSpace(inPlace, inPlace, b, 0.0f);  // t = 0: a itself, up to the root and square
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(inPlace[i], other[i], 1e-6f);
}

TEST(BiasTowardEnds, ScalesBelowHalfAndLiftsAbove) {
    EXPECT_FLOAT_EQ(BiasTowardEnds(0.6f, 0.25f), 0.3f);
    EXPECT_FLOAT_EQ(BiasTowardEnds(0.6f, 0.5f), 0.6f);
    EXPECT_FLOAT_EQ(BiasTowardEnds(0.6f, 0.75f), 0.8f);
    EXPECT_FLOAT_EQ(BiasTowardEnds(0.6f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(BiasTowardEnds(0.6f, 0.0f), 0.0f);
}

TEST(QuarticBump, OneInTheMiddleZeroAtTheEnds) {
    EXPECT_EQ(QuarticBump(0.5f), 1.0f);
    EXPECT_EQ(QuarticBump(0.0f), 0.0f);
    EXPECT_EQ(QuarticBump(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(QuarticBump(0.25f), 1.0f - 0.0625f);
    EXPECT_FLOAT_EQ(QuarticBump(0.75f), QuarticBump(0.25f));
}

TEST(CompositeOverOpaque, MovesByTheSourceAlphaAndKeepsTheDestinationAlpha) {
    const float source[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    float destination[4] = {0.2f, 0.8f, 0.5f, 0.6f};
    CompositeOverOpaque(source, destination);
    EXPECT_FLOAT_EQ(destination[0], 0.4f);
    EXPECT_FLOAT_EQ(destination[1], 0.6f);
    EXPECT_FLOAT_EQ(destination[2], 0.5f);
    EXPECT_EQ(destination[3], 0.6f);

    for (float alpha : {0.0f, -1.0f}) {
        const float invisible[4] = {1.0f, 1.0f, 1.0f, alpha};
        float kept[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        CompositeOverOpaque(invisible, kept);
        EXPECT_EQ(kept[0], 0.1f);
        EXPECT_EQ(kept[3], 0.4f);
    }
    const float opaque[4] = {0.9f, 0.1f, 0.3f, 1.0f};
    float under[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    CompositeOverOpaque(opaque, under);
    EXPECT_FLOAT_EQ(under[0], 0.9f);
    EXPECT_FLOAT_EQ(under[1], 0.1f);
}

}  // namespace
