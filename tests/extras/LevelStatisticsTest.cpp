// Level statistics: the integer mean colour (which leaves the level alone and holds wide rows),
// least, greatest and sum, mean and mean absolute deviation.
#include <gtest/gtest.h>

#include <limits>

#include "extras/LevelStatistics.h"
#include "tests/extras/LevelFixtures.h"

namespace {

// Red values 0, 0, 1 sum to 1 and truncate to 0, green 0, 30, 60 gives 30, and alpha 255, 254, 253
// gives 254.
TEST(MeanColour, IsTheMeanOfTruncatedRowMeansAndWritesNothing) {
    ImagePtr image = MakeLevelImage(3, 1, PixelType::PixelTypeRgba8);
    for (int32_t x = 0; x < 3; ++x) SetTexelRgba8(x, 0, image.get(), 0, x == 2 ? 1 : 0, 30 * x, 255, 255 - x);
    const std::vector<uint8_t> before = LevelBytes(image.get(), 0);
    int32_t r = -1, g = -1, b = -1, a = -1;
    MeanColour(image.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 30);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(a, 254);
    // The bytes of level 0 are compared with a copy taken before the call, so the statistic writes
    // nothing.
    EXPECT_EQ(LevelBytes(image.get(), 0), before);

    // Rows (1, 2) and (4, 4): row means 1 and 4, mean 2 (the exact mean would be 2.75).
    ImagePtr two = MakeLevelImage(2, 2, PixelType::PixelTypeRgba8);
    const int32_t reds[4] = {1, 2, 4, 4};
    for (int32_t i = 0; i < 4; ++i) SetTexelRgba8(i % 2, i / 2, two.get(), 0, reds[i], 0, 0, 0);
    MeanColour(two.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 2);
}

// A 70000-pixel row of red 65535 sums to about 4.59 billion, beyond 32 bits, and the mean must
// still come out right.
TEST(MeanColour, SixteenBitRowsWiderThan65536PixelsDoNotOverflow) {
    constexpr int32_t Width = 70000;
    ImagePtr image = MakeLevelImage(Width, 2, PixelType::PixelTypeRgba16);
    ASSERT_NE(image, nullptr);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < Width; ++x) SetTexelRgba16(x, y, image.get(), 0, 65535, 32768, 1000, x % 2 ? 256 : 0);
    int32_t r = 0, g = 0, b = 0, a = 0;
    MeanColour(image.get(), 0, &r, &g, &b, &a);
    // Row means on the 8-bit scale: 511, 256, 7, 1; brought back by x 128.
    EXPECT_EQ(r, 511 * 128);
    EXPECT_EQ(g, 256 * 128);
    EXPECT_EQ(b, 7 * 128);
    EXPECT_EQ(a, 128);
}

// The mean colour handles only the 8-bit and 16-bit RGBA types; for the others the outputs keep
// their sentinel -7.
TEST(MeanColour, OtherTypesLeaveTheOutputsAlone) {
    for (PixelType type : {PixelType::PixelTypeGrayFloat, PixelType::PixelTypeRgbaFloat, PixelType::PixelTypeGray8, PixelType::PixelTypeGray16}) {
        ImagePtr image = MakeLevelImage(4, 4, type);
        int32_t r = -7, g = -7, b = -7, a = -7;
        MeanColour(image.get(), 0, &r, &g, &b, &a);
        EXPECT_EQ(r, -7);
        EXPECT_EQ(a, -7);
    }
}

TEST(LevelStatistics, SmallPlaneByHand) {
    ImagePtr image = MakeLevelImage(2, 2, PixelType::PixelTypeGrayFloat);
    const float values[4] = {1.0f, 2.0f, 3.0f, 6.0f};
    // values[y * 2 + x] lays out 1, 2 on row 0 and 3, 6 on row 1.
    FillFloat(image.get(), 0, [&](int32_t x, int32_t y) { return values[y * 2 + x]; });
    float min = 0, max = 0, sum = 0, mean = 0, deviation = 0;
    LevelStatistics(image.get(), 0, &min, &max, &sum, &mean, &deviation);
    EXPECT_EQ(min, 1.0f);
    EXPECT_EQ(max, 6.0f);
    EXPECT_EQ(sum, 12.0f);
    EXPECT_EQ(mean, 3.0f);
    EXPECT_EQ(deviation, 1.5f);  // (2 + 1 + 0 + 3) / 4
}

TEST(LevelMinMaxSum, StartsFromOnePlusTwentyAndLeavesOutputsAloneWithoutPixels) {
    ImagePtr image = MakeLevelImage(3, 2, PixelType::PixelTypeGrayFloat);
    FillFloat(image.get(), 1, [](int32_t x, int32_t) { return x == 0 ? -2.5f : 4.0f; });
    float min = 0, max = 0, sum = 0;
    // Level 1 is read, and the expected sum counts one pixel at -2.5 and one at 4.0.
    LevelMinMaxSum(image.get(), 1, &min, &max, &sum);
    EXPECT_EQ(min, -2.5f);
    EXPECT_EQ(max, 4.0f);
    EXPECT_EQ(sum, 4.0f - 2.5f);

    // Values beyond the start values never replace them.
    FillFloat(image.get(), 0, [](int32_t, int32_t) { return std::numeric_limits<float>::infinity(); });
    // The minimum starts at 1e20 and no infinite value is below it, so it stays 1e20, while the
    // maximum does take the infinity.
    LevelMinMaxSum(image.get(), 0, &min, &max, &sum);
    EXPECT_EQ(min, 1e20f);
    EXPECT_EQ(max, std::numeric_limits<float>::infinity());

    // A constructed but empty pyramid, a level past the last and a gray 8-bit image each leave all
    // three outputs at 9.
    ImagePyramid empty{};
    ConstructImagePyramid(&empty);
    min = max = sum = 9.0f;
    LevelMinMaxSum(&empty, 0, &min, &max, &sum);
    LevelMinMaxSum(image.get(), image->lastLevel + 1, &min, &max, &sum);
    ImagePtr bytes = MakeLevelImage(3, 2, PixelType::PixelTypeGray8);
    LevelMinMaxSum(bytes.get(), 0, &min, &max, &sum);
    EXPECT_EQ(min, 9.0f);
    EXPECT_EQ(max, 9.0f);
    EXPECT_EQ(sum, 9.0f);
}

}  // namespace
