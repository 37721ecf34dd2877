// Value statistics, the global histogram equalisation and the per-channel entropy terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "extras/HistogramOperations.h"
#include "tests/engine/filters/LineFilterTestKit.h"

namespace {

ImagePtr FloatLevel(int32_t w, int32_t h, const std::vector<float>& values) {
    ImagePtr image = MakeImage(w, h, PixelType::PixelTypeGrayFloat);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetFloat(x, y, image.get(), 0, values[static_cast<size_t>(y * w + x)]);
    return image;
}

std::vector<float> FloatsOf(const ImagePyramid* image) {
    std::vector<float> out;
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) out.push_back(GetFloat(x, y, image, 0));
    return out;
}

TEST(LevelValueStats, RangeAndSumOfTheLevel) {
    ImagePtr image = MakeImage(4, 2, PixelType::PixelTypeGray16);
    const int32_t values[] = {8192, 16384, 4096, 32768, 0, 16384, 8192, 8192};
    for (int32_t i = 0; i < 8; ++i) SetTexelU16(i % 4, i / 4, image.get(), 0, values[i]);
    float min = -1, max = -1, sum = -1;
    LevelValueStats(image.get(), 0, &min, &max, &sum);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 1.0f);
    EXPECT_FLOAT_EQ(sum, 2.875f);
}

TEST(LevelValueStats, AnImageWithoutTilesLeavesTheSumAlone) {
    ImagePtr image = MakeImage(4, 4, PixelType::PixelTypeGray8);
    ImagePyramid empty = *image;
    empty.tileTable = nullptr;
    float min = -1, max = -1, sum = 123.0f;
    LevelValueStats(&empty, 0, &min, &max, &sum);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.0f);
    EXPECT_EQ(sum, 123.0f);
    min = max = -1;
    LevelValueStats(image.get(), image->lastLevel + 1, &min, &max, &sum);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.0f);
    EXPECT_EQ(sum, 123.0f);
}

// Half the pixels at 0.1, half at 0.9: the two end bins, mapped to 2047/4095 and 1.
TEST(EqualiseHistogram, MovesValuesTowardTheirRankByTheAmount) {
    std::vector<float> values(64);
    for (size_t i = 0; i < values.size(); ++i) values[i] = i % 2 ? 0.9f : 0.1f;
    const float low = 2047.0f / 4095.0f;
    struct Case {
        float amount;
        float expectedLow, expectedHigh;
    };
    const Case cases[] = {
        {1.0f, low, 1.0f},
        {2.0f, low, 1.0f},
        {0.5f, 0.1f + (low - 0.1f) * 0.5f, 0.95f},
        {-1.0f, 0.1f - (low - 0.1f), 0.8f},
        {-7.0f, 0.0f, 0.8f},  // as -1, clamped at 0
        {0.0f, 0.1f, 0.9f},
        {NAN, 0.1f, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ImagePtr image = FloatLevel(8, 8, values);
        EqualiseHistogram(image.get(), 0, c.amount);
        const std::vector<float> out = FloatsOf(image.get());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], i % 2 ? c.expectedHigh : std::max(c.expectedLow, 0.0f), 1e-6f) << i;
    }
}

TEST(EqualiseHistogram, AConstantLevelIsLeftAsItIs) {
    ImagePtr image = FloatLevel(5, 3, std::vector<float>(15, 1.75f));  // beyond 1, still not clamped
    EqualiseHistogram(image.get(), 0, 1.0f);
    EXPECT_EQ(FloatsOf(image.get()), std::vector<float>(15, 1.75f));
}

TEST(EqualiseHistogram, AmountZeroWritesEveryValueBackClamped) {
    const std::vector<float> values{-0.5f, 0.0f, 0.25f, 0.7f, 1.0f, 1.5f};
    ImagePtr image = FloatLevel(3, 2, values);
    EqualiseHistogram(image.get(), 0, 0.0f);
    EXPECT_EQ(FloatsOf(image.get()), (std::vector<float>{0.0f, 0.0f, 0.25f, 0.7f, 1.0f, 1.0f}));

    ImagePtr gray16 = MakeImage(3, 1, PixelType::PixelTypeGray16);
    for (int32_t x = 0; x < 3; ++x) SetTexelU16(x, 0, gray16.get(), 0, 1000 * x + 7);
    EqualiseHistogram(gray16.get(), 0, 0.0f);
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(GetTexelU16(x, 0, gray16.get(), 0), 1000 * x + 7);
}

// A million pixels: the cumulative count times 4095 passes 32 bits from 524,416 on.
TEST(EqualiseHistogram, AMillionPixelRampComesOutUniform) {
    constexpr int32_t side = 1000;
    ImagePtr image = MakeImage(side, side, PixelType::PixelTypeGrayFloat);
    // Squared ramp: most values near 0, so equalising moves them visibly.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const double share = (static_cast<double>(y) * side + x) / (1.0 * side * side);
            SetFloat(x, y, image.get(), 0, static_cast<float>(share * share));
        }
    EqualiseHistogram(image.get(), 0, 1.0f);
    double worst = 0;
    for (int32_t y = 0; y < side; y += 7) {
        for (int32_t x = 0; x < side; x += 3) {
            const double share = (static_cast<double>(y) * side + x) / (1.0 * side * side);
            worst = std::max(worst, std::abs(GetFloat(x, y, image.get(), 0) - share));
        }
    }
    // Bins are 1/4096 of the value range wide; near 0 one bin holds many ranks.
    EXPECT_LT(worst, 0.02);
    EXPECT_NEAR(GetFloat(side - 1, side - 1, image.get(), 0), 1.0f, 1e-6f);
    EXPECT_GT(GetFloat(side / 2, side / 2, image.get(), 0), 0.49f);
}

TEST(EqualiseHistogram, ColourLevelsAreLeftAsTheyAre) {
    ImagePtr image = MakeImage(4, 4, PixelType::PixelTypeRgba8);
    for (int32_t x = 0; x < 4; ++x) SetTexelRgba8(x, 0, image.get(), 0, 60 * x, 10, 200, 255);
    const std::vector<Pixel> before = AllPixels(image.get());
    EqualiseHistogram(image.get(), 0, 1.0f);
    EXPECT_EQ(AllPixels(image.get()), before);
}

ImagePtr Rgba8(int32_t w, int32_t h, const std::vector<std::array<int32_t, 4>>& pixels) {
    ImagePtr image = MakeImage(w, h, PixelType::PixelTypeRgba8);
    for (int32_t i = 0; i < w * h; ++i) {
        const auto& p = pixels[static_cast<size_t>(i) % pixels.size()];
        SetTexelRgba8(i % w, i / w, image.get(), 0, p[0], p[1], p[2], p[3]);
    }
    return image;
}

TEST(ChannelEntropyTerms, OneColourHasNoEntropy) {
    ImagePtr image = Rgba8(6, 5, {{{40, 50, 60, 255}}, {{40, 50, 60, 3}}});  // alphas differ, not counted
    ChannelStats r, g, b;
    ChannelEntropyTerms(image.get(), 0, &r, &g, &b);
    const struct {
        const ChannelStats* stats;
        int value;
    } channels[] = {{&r, 40}, {&g, 50}, {&b, 60}};
    for (const auto& c : channels) {
        EXPECT_EQ(c.stats->total, 30u);
        EXPECT_EQ(c.stats->counts[c.value], 30u);
        EXPECT_EQ(c.stats->terms[c.value], 0.0f);
        EXPECT_EQ(c.stats->maxTerm, 0.0f);
        for (int i = 0; i < 256; ++i) {
            if (i == c.value) continue;
            ASSERT_EQ(c.stats->counts[i], 0u) << i;
        }
    }
}

TEST(ChannelEntropyTerms, TwoColoursHalfAndHalf) {
    ImagePtr image = Rgba8(4, 4, {{{0, 10, 255, 255}}, {{255, 20, 254, 255}}});
    ChannelStats r, g, b;
    ChannelEntropyTerms(image.get(), 0, &r, &g, &b);
    const float half = 0.34657359f;  // -0.5 ln 0.5
    for (const auto& [stats, v0, v1] : {std::tuple{&r, 0, 255}, std::tuple{&g, 10, 20}, std::tuple{&b, 255, 254}}) {
        EXPECT_EQ(stats->counts[v0], 8u);
        EXPECT_EQ(stats->counts[v1], 8u);
        EXPECT_NEAR(stats->terms[v0], half, 1e-7f);
        EXPECT_NEAR(stats->terms[v1], half, 1e-7f);
        EXPECT_EQ(stats->maxTerm, stats->terms[v0]);
        float entropy = 0;
        for (float t : stats->terms) entropy += t;
        EXPECT_NEAR(entropy, std::log(2.0f), 1e-6f);
    }
}

TEST(ChannelEntropyTerms, OtherTypesCountNothing) {
    ImagePtr gray = MakeImage(5, 4, PixelType::PixelTypeGray8);
    ChannelStats r, g, b;
    r.counts[3] = 99;
    g.terms[7] = 5.0f;
    b.maxTerm = 2.0f;
    ChannelEntropyTerms(gray.get(), 0, &r, &g, &b);
    for (const ChannelStats* s : {&r, &g, &b}) {
        EXPECT_EQ(s->total, 20u);
        EXPECT_EQ(s->maxTerm, 0.0f);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(s->counts[i], 0u);
            ASSERT_EQ(s->terms[i], 0.0f);
        }
    }
}

}  // namespace
