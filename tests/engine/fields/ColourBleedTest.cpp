// The colour bleed: diffusion, premultiplied reduction, the upward fill and the whole pass.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/EditionSettings.h"
#include "engine/fields/ColourBleed.h"
#include "engine/sampling/LanczosTable.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/sampling/SamplingFixtures.h"

namespace {

struct Rgba {
    double r, g, b, a;
};

// Stored channels of a pixel (0..255, 0..65535 or floats).
Rgba Stored(const ImagePyramid* image, int32_t level, int32_t x, int32_t y) {
    float c[4];
    GetPixelRGBA(x, y, image, level, c);
    if (image->pixelType == PixelType::PixelTypeRgbaFloat) return {c[0], c[1], c[2], c[3]};
    const double s = image->fullScale;
    return {std::round(c[0] * s), std::round(c[1] * s), std::round(c[2] * s), std::round(c[3] * s)};
}

void ExpectStored(const ImagePyramid* image, int32_t level, int32_t x, int32_t y, const Rgba& expected) {
    const Rgba got = Stored(image, level, x, y);
    EXPECT_EQ(got.r, expected.r) << "red at " << x << "," << y;
    EXPECT_EQ(got.g, expected.g) << "green at " << x << "," << y;
    EXPECT_EQ(got.b, expected.b) << "blue at " << x << "," << y;
    EXPECT_EQ(got.a, expected.a) << "alpha at " << x << "," << y;
}

ImagePtr Row(PixelType type, const std::vector<Rgba>& pixels) {
    ImagePtr image = MakeImage(static_cast<int32_t>(pixels.size()), 1, type);
    FillAllLevels(image.get(), 0, 0, 0, 0);
    for (size_t x = 0; x < pixels.size(); ++x) {
        PutTexel(image.get(), 0, static_cast<int32_t>(x), 0, pixels[x].r, pixels[x].g, pixels[x].b, pixels[x].a);
    }
    return image;
}

TEST(ColourBleed, ModuleThresholds) {
    EXPECT_EQ(AlphaThresholdBleed, 0.0158730159);
    EXPECT_EQ(AlphaBleedAcceptSum, 0.0317460318);
}

// Red, three transparent pixels, blue: the parity split fills the middle pixel only in the
// second round, from both sides at once.
TEST(ColourBleed, DiffusionOfARow) {
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const Rgba clear{0, 0, 0, 0};
    struct RowCase {
        int32_t rounds;
        std::vector<Rgba> in;
        std::vector<Rgba> out;
    };
    const RowCase cases[] = {
        {3, {red, clear, clear, clear, blue}, {red, red, {127, 0, 127, 255}, blue, blue}},
        {1, {red, clear, clear, clear, blue}, {red, red, clear, blue, blue}},
        // A pixel in the corner reads itself above and to the left, and takes its right neighbour.
        {1, {clear, red}, {red, red}},
        // Nothing to spread from: the row stays transparent.
        {3, {clear, clear, clear}, {clear, clear, clear}},
        // rounds below 1: nothing at all, partial alphas kept.
        {0, {{255, 0, 0, 3}, clear, {0, 255, 0, 100}}, {{255, 0, 0, 3}, clear, {0, 255, 0, 100}}},
        // Partial alpha: becomes opaque with its colour, and weighs in by its alpha.
        {1, {{255, 0, 0, 51}, clear, blue}, {{255, 0, 0, 255}, {42, 0, 212, 255}, blue}},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.size() << " pixels, rounds " << c.rounds);
        ImagePtr image = Row(PixelType::PixelTypeRgba8, c.in);
        DiffuseColourCheckerboard(image.get(), 0, c.rounds);
        for (size_t x = 0; x < c.out.size(); ++x) ExpectStored(image.get(), 0, static_cast<int32_t>(x), 0, c.out[x]);
    }
}

// Where transparency starts, per depth: the pixel under test is red at the given alpha, its
// right neighbour opaque green. A transparent one takes green; any other keeps red and turns
// opaque.
TEST(ColourBleed, TransparencyThresholdPerDepth) {
    const float threshold = static_cast<float>(AlphaThresholdBleed);
    const float below = static_cast<double>(threshold) < AlphaThresholdBleed ? threshold
                                                                              : std::nextafter(threshold, 0.0f);
    const float above = std::nextafter(below, 1.0f);
    struct ThresholdCase {
        PixelType type;
        double alpha;  // stored
        bool transparent;
    };
    const ThresholdCase cases[] = {
        {PixelType::PixelTypeRgba8, 0, true},      {PixelType::PixelTypeRgba8, 4, true},      {PixelType::PixelTypeRgba8, 5, false},
        {PixelType::PixelTypeRgba16, 520, true},   {PixelType::PixelTypeRgba16, 521, false},  {PixelType::PixelTypeRgbaFloat, below, true},
        {PixelType::PixelTypeRgbaFloat, above, false}, {PixelType::PixelTypeRgbaFloat, -0.5, true},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " alpha " << c.alpha);
        const double top = StoredTop(c.type);
        ImagePtr image = Row(c.type, {{top, 0, 0, c.alpha}, {0, top, 0, top}});
        DiffuseColourCheckerboard(image.get(), 0, 3);
        if (c.transparent) {
            ExpectStored(image.get(), 0, 0, 0, {0, top, 0, top});
        } else {
            ExpectStored(image.get(), 0, 0, 0, {top, 0, 0, top});
        }
    }
}

// The neighbours' alpha sum must exceed 2/63: one neighbour of 8-bit alpha 8 does not fill a
// pixel, one of alpha 9 does.
TEST(ColourBleed, AcceptSum) {
    struct SumCase {
        double alpha;
        bool fills;
    };
    for (const SumCase& c : {SumCase{8, false}, SumCase{9, true}, SumCase{255, true}}) {
        ImagePtr image = Row(PixelType::PixelTypeRgba8, {{0, 0, 0, 0}, {0, 0, 255, c.alpha}});
        DiffuseColourCheckerboard(image.get(), 0, 1);
        ExpectStored(image.get(), 0, 0, 0, c.fills ? Rgba{0, 0, 255, 255} : Rgba{0, 0, 0, 0});
    }
}

TEST(ColourBleed, PremultipliedReduction) {
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    const Rgba clear{0, 0, 0, 0};
    struct BlockCase {
        Rgba block[4];  // (0,0), (1,0), (0,1), (1,1)
        Rgba coarse;
    };
    const BlockCase cases[] = {
        {{clear, red, clear, clear}, red},
        {{clear, clear, clear, clear}, clear},
        {{red, blue, clear, clear}, {127, 0, 127, 255}},
        {{red, {0, 0, 255, 4}, clear, clear}, red},             // below the threshold: not counted
        {{{255, 255, 255, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, clear},  // colour without alpha
        {{{255, 0, 0, 51}, blue, clear, clear}, {42, 0, 212, 255}},
    };
    for (const BlockCase& c : cases) {
        ImagePtr image = MakeImage(2, 2, PixelType::PixelTypeRgba8);
        for (int32_t i = 0; i < 4; ++i) {
            PutTexel(image.get(), 0, i & 1, i >> 1, c.block[i].r, c.block[i].g, c.block[i].b, c.block[i].a);
        }
        ReducePremultiplied2x2(image.get(), 0);
        ExpectStored(image.get(), 1, 0, 0, c.coarse);
    }
}

// The coarse pixels of an odd-sized level reach past its edge; the clamped reads repeat it.
TEST(ColourBleed, ReductionAtOddEdges) {
    ImagePtr image = MakeImage(5, 1, PixelType::PixelTypeRgba8);  // level 1 is 4 wide, over fine columns 0 to 7
    ASSERT_EQ(image->levelWidth[1], 4);
    FillAllLevels(image.get(), 0, 0, 0, 0);
    PutTexel(image.get(), 0, 4, 0, 10, 20, 30, 255);
    ReducePremultiplied2x2(image.get(), 0);
    ExpectStored(image.get(), 1, 1, 0, {0, 0, 0, 0});
    ExpectStored(image.get(), 1, 2, 0, {10, 20, 30, 255});
    ExpectStored(image.get(), 1, 3, 0, {10, 20, 30, 255});  // columns 6 and 7 repeat column 4
}

// The upward fill takes the coarse pixel that holds the fine one (x / 2 as integer halving)
// and clamps the filtered colour, so Lanczos overshoot never wraps an integer channel.
TEST(ColourBleed, FillFromCoarserLevel) {
    for (PixelType type : {PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16, PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(type);
        const double top = StoredTop(type);
        ImagePtr image = MakeImage(16, 16, type);
        FillAllLevels(image.get(), 0, 0, 0, 0);
        // Level 1: a hard vertical edge, black left of column 4 and white from it, so the
        // filter overshoots on both sides.
        ForEachPixel(image.get(), 1, [&](int32_t x, int32_t y) {
            const double v = x < 4 ? 0.0 : top;
            PutTexel(image.get(), 1, x, y, v, v, v, top);
        });
        // Level 0: transparent except one opaque and one barely visible pixel.
        PutTexel(image.get(), 0, 0, 0, 0, top, 0, top);
        PutTexel(image.get(), 0, 1, 0, 0, top, 0, 0.03 * top);
        FillFromCoarserLevel(image.get(), 0);

        ExpectStored(image.get(), 0, 0, 0, {0, top, 0, top});  // opaque: kept
        ExpectStored(image.get(), 0, 1, 0, {0, top, 0, top});  // alpha above 0.02: kept, made opaque
        for (int32_t x = 2; x < 16; ++x) {
            float expected[4];
            LanczosSampleAtPixel(image.get(), 1, 0.0f, x / 2, 5, expected);
            float got[4];
            GetPixelRGBA(x, 10, image.get(), 0, got);
            for (int32_t ch = 0; ch < 3; ++ch) {
                const float clamped = std::min(std::max(expected[ch], 0.0f), type == PixelType::PixelTypeRgbaFloat ? 65535.0f : 1.0f);
                EXPECT_NEAR(got[ch], clamped, 1.0 / top + 1e-6) << x;
                EXPECT_GE(got[ch], 0.0f);
                if (type != PixelType::PixelTypeRgbaFloat) {
                    EXPECT_LE(got[ch], 1.0f);
                }
            }
            EXPECT_EQ(got[3], 1.0f);
        }
        // The filter does overshoot on both sides of the edge before the clamp.
        float raw[4];
        LanczosSampleAtPixel(image.get(), 1, 0.0f, 5, 5, raw);
        EXPECT_GT(raw[0], 1.0f);
        LanczosSampleAtPixel(image.get(), 1, 0.0f, 2, 5, raw);
        EXPECT_LT(raw[0], 0.0f);
    }
}

// A pixel of alpha 0.02 or less counts as empty for the upward fill.
TEST(ColourBleed, FillThreshold) {
    ImagePtr image = MakeImage(4, 4, PixelType::PixelTypeRgbaFloat);
    FillAllLevels(image.get(), 0.5, 0.5, 0.5, 1.0);
    PutTexel(image.get(), 0, 0, 0, 1, 0, 0, 0.02f);
    PutTexel(image.get(), 0, 1, 0, 1, 0, 0, 0.0201f);
    FillFromCoarserLevel(image.get(), 0);
    float c[4];
    GetPixelRGBA(0, 0, image.get(), 0, c);
    EXPECT_NEAR(c[0], 0.5f, 1e-6f);
    GetPixelRGBA(1, 0, image.get(), 0, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[3], 1.0f);
}

TEST(ColourBleed, AllTransparentLayerComesOutOpaqueBlack) {
    for (PixelType type : {PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16, PixelType::PixelTypeRgbaFloat}) {
        ImagePtr image = MakeImage(37, 21, type);
        const double top = StoredTop(type);
        FillAllLevels(image.get(), top, top, 0, 0);  // colour without alpha
        BleedPyramidColour(image.get(), 3);
        for (int32_t level = 0; level < image->lastLevel; ++level) {
            ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
                const Rgba c = Stored(image.get(), level, x, y);
                ASSERT_EQ(c.r, 0) << level;
                ASSERT_EQ(c.g, 0) << level;
                ASSERT_EQ(c.a, top) << level;
            });
        }
        ExpectStored(image.get(), image->lastLevel, 0, 0, {0, 0, 0, 0});
    }
}

// Without transparent pixels level 0 keeps its colours, alpha becomes full, and each coarser
// level is the 2 x 2 mean of the one below.
TEST(ColourBleed, AllOpaqueLayerKeepsItsColours) {
    for (PixelType type : {PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16, PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(type);
        const double top = StoredTop(type);
        ImagePtr image = MakeImage(9, 6, type);
        FillAllLevels(image.get(), 0, 0, 0, 0);
        auto colourAt = [&](int32_t x, int32_t y, int32_t ch) {
            const double n = Noise(x, y, ch, 100) / 100.0;
            return type == PixelType::PixelTypeRgbaFloat ? static_cast<double>(static_cast<float>(n)) : std::floor(n * top);
        };
        ForEachPixel(image.get(), 0, [&](int32_t x, int32_t y) {
            // Alphas from just above the threshold to full.
            const double alpha = type == PixelType::PixelTypeRgbaFloat ? 0.5 : std::floor(top * (0.02 + 0.98 * ((x + y) % 3) / 2.0));
            PutTexel(image.get(), 0, x, y, colourAt(x, y, 0), colourAt(x, y, 1), colourAt(x, y, 2), alpha);
        });
        BleedPyramidColour(image.get(), 3);
        ForEachPixel(image.get(), 0, [&](int32_t x, int32_t y) {
            ExpectStored(image.get(), 0, x, y, {colourAt(x, y, 0), colourAt(x, y, 1), colourAt(x, y, 2), top});
        });
        // Level 1 pixel (1, 1) from level 0 pixels (2..3, 2..3), all now opaque: the plain mean.
        float mean[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < 4; ++i) {
            float c[4];
            GetPixelRGBA(2 + (i & 1), 2 + (i >> 1), image.get(), 0, c);
            for (int32_t ch = 0; ch < 3; ++ch) mean[ch] += c[ch];
        }
        float got[4];
        GetPixelRGBA(1, 1, image.get(), 1, got);
        for (int32_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], mean[ch] / 4.0f, 1.0 / top + 1e-6);
        EXPECT_EQ(got[3], 1.0f);
    }
}

// Across a wide transparent band the bleed leaves every level opaque, keeps the opaque
// pixels, and fills the band with colour carried in from both sides (the filter may ring a
// little past the sides' own values).
TEST(ColourBleed, WideGapIsFilledBetweenItsSides) {
    ImagePtr image = MakeImage(300, 40, PixelType::PixelTypeRgba8);
    FillAllLevels(image.get(), 0, 0, 0, 0);
    ForEachPixel(image.get(), 0, [&](int32_t x, int32_t y) {
        if (x < 20) PutTexel(image.get(), 0, x, y, 200, 40, 0, 255);
        if (x >= 280) PutTexel(image.get(), 0, x, y, 0, 40, 200, 255);
    });
    BleedPyramidColour(image.get(), 3);
    for (int32_t level = 0; level < image->lastLevel; ++level) {
        ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
            const Rgba c = Stored(image.get(), level, x, y);
            ASSERT_EQ(c.a, 255) << level << " " << x << "," << y;
            // Green is 40 on both sides, so every mean and filter of it is 40 (or just below,
            // by truncation).
            ASSERT_GE(c.g, 39) << level << " " << x << "," << y;
            ASSERT_LE(c.g, 40) << level << " " << x << "," << y;
        });
    }
    ForEachPixel(image.get(), 0, [&](int32_t x, int32_t y) {
        if (x < 20) ExpectStored(image.get(), 0, x, y, {200, 40, 0, 255});
        if (x >= 280) ExpectStored(image.get(), 0, x, y, {0, 40, 200, 255});
    });
    // Red fades out toward the blue side along the middle row.
    EXPECT_GT(Stored(image.get(), 0, 60, 20).r, Stored(image.get(), 0, 240, 20).r);
    EXPECT_LT(Stored(image.get(), 0, 60, 20).b, Stored(image.get(), 0, 240, 20).b);
}

}  // namespace
