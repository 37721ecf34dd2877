// Arithmetic over the pixels of a float level.
#include <gtest/gtest.h>

#include <cstring>

#include "extras/LevelArithmetic.h"
#include "tests/extras/LevelFixtures.h"

namespace {

TEST(ClampFloatLevel0, ClampsLevelZeroOnly) {
    ImagePtr image = MakeLevelImage(3, 2, PixelType::PixelTypeGrayFloat);
    const float in[3] = {-1.0f, 0.5f, 2.0f};
    FillFloat(image.get(), 0, [&](int32_t x, int32_t) { return in[x]; });
    FillFloat(image.get(), 1, [](int32_t, int32_t) { return 3.0f; });
    ClampFloatLevel0(image.get());
    const float out[3] = {0.0f, 0.5f, 1.0f};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(GetFloat(x, y, image.get(), 0), out[x]);
    EXPECT_EQ(GetFloat(0, 0, image.get(), 1), 3.0f);
}

TEST(ScaleLevelWords, ReadsTheStoredWordAsASignedInteger) {
    ImagePtr image = MakeLevelImage(2, 1, PixelType::PixelTypeGrayFloat);
    SetTexelU32(0, 0, image.get(), 0, 7u);
    SetTexelU32(1, 0, image.get(), 0, 0xFFFFFFFEu);
    ScaleLevelWords(image.get(), 0, 0.5f);
    EXPECT_EQ(GetFloat(0, 0, image.get(), 0), 3.5f);
    EXPECT_EQ(GetFloat(1, 0, image.get(), 0), -1.0f);
    // A float's bits are taken as they stand.
    SetFloat(0, 0, image.get(), 0, 1.0f);
    ScaleLevelWords(image.get(), 0, 1.0f);
    EXPECT_EQ(GetFloat(0, 0, image.get(), 0), 1065353216.0f);
    // Pixels narrower than a word are left alone.
    ImagePtr bytes = MakeLevelImage(2, 1, PixelType::PixelTypeGray8);
    SetTexelU8(0, 0, bytes.get(), 0, 9);
    ScaleLevelWords(bytes.get(), 0, 2.0f);
    EXPECT_EQ(GetTexelU8(0, 0, bytes.get(), 0), 9);
}

TEST(AffineFloatLevel, ScalesAndOffsetsEveryPixelOfTheLevel) {
    ImagePtr image = MakeLevelImage(2, 2, PixelType::PixelTypeGrayFloat);
    FillFloat(image.get(), 0, [](int32_t x, int32_t) { return static_cast<float>(x); });
    FillFloat(image.get(), 1, [](int32_t, int32_t) { return 5.0f; });
    AffineFloatLevel(image.get(), 0, -0.25, 3.0);
    EXPECT_EQ(GetFloat(0, 0, image.get(), 0), -0.25f);
    EXPECT_EQ(GetFloat(1, 1, image.get(), 0), 2.75f);
    EXPECT_EQ(GetFloat(0, 0, image.get(), 1), 5.0f);
    ImagePyramid empty{};
    ConstructImagePyramid(&empty);
    AffineFloatLevel(&empty, 0, 1.0, 1.0);  // no pixels: nothing
}

}  // namespace
