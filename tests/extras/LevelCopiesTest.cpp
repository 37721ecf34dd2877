// Copies and conversions between images.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pyramid/PyramidBuild.h"
#include "extras/LevelCopies.h"
#include "extras/LevelReductions.h"
#include "shell/JobHostServices.h"
#include "tests/common/CodePrinting.h"
#include "tests/extras/LevelFixtures.h"
#include "tests/shell/RecordFixture.h"

namespace {

// Their routines rebuild pyramids through job batches.
using ImageCopies = JobBatchFixture;

void FillRgba8(ImagePyramid* image, int32_t level) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x)
            SetTexelRgba8(x, y, image, level, (x * 9 + level) & 255, (y * 7) & 255, (x ^ y) & 255, 200);
}

TEST(CopyLevel, CopiesTilesRawBetweenImagesLaidOutAlike) {
    ImagePtr src = MakeLevelImage(20, 12, PixelType::PixelTypeRgba8);
    ImagePtr dst = MakeLevelImage(20, 12, PixelType::PixelTypeRgba8);
    for (int32_t level = 0; level <= src->lastLevel; ++level) FillRgba8(src.get(), level);
    CopyLevel(src.get(), dst.get(), 1);
    EXPECT_EQ(LevelBytes(dst.get(), 1), LevelBytes(src.get(), 1));
    EXPECT_TRUE(LevelIsZero(dst.get(), 0));
    EXPECT_TRUE(LevelIsZero(dst.get(), 2));
}

TEST(CopyLevel, ConvertsPixelByPixelWhenTheBytesDiffer) {
    ImagePtr src = MakeLevelImage(20, 12, PixelType::PixelTypeRgba8);
    ImagePtr dst = MakeLevelImage(20, 12, PixelType::PixelTypeRgba16);
    FillRgba8(src.get(), 0);
    CopyLevel(src.get(), dst.get(), 0);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            float a[4], b[4];
            GetPixelRGBA(x, y, src.get(), 0, a);
            GetPixelRGBA(x, y, dst.get(), 0, b);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 1.0 / 32768);
        }
    }
}

TEST(CopyLevel, BeyondBothCoarsestLevelsCopiesTheSmallerOne) {
    ImagePtr src = MakeLevelImage(64, 64, PixelType::PixelTypeGray8);
    ImagePtr dst = MakeLevelImage(8, 8, PixelType::PixelTypeGray8);
    ASSERT_LT(dst->lastLevel, src->lastLevel);
    const int32_t m = dst->lastLevel;
    for (int32_t y = 0; y < src->levelHeight[m]; ++y)
        for (int32_t x = 0; x < src->levelWidth[m]; ++x) SetTexelU8(x, y, src.get(), m, 77 + x);
    CopyLevel(src.get(), dst.get(), 50);
    EXPECT_EQ(GetTexelU8(0, 0, dst.get(), m), 77);
    CopyLevel(src.get(), dst.get(), -1);  // nothing
}

TEST(ConvertLevel, ConvertsBetweenGrayAndRgba) {
    ImagePtr rgba = MakeLevelImage(4, 4, PixelType::PixelTypeRgbaFloat);
    SetTexelRgbaFloat(1, 2, rgba.get(), 0, 0.5f, 0.25f, 1.0f, 0.75f);
    ImagePtr gray = MakeLevelImage(3, 3, PixelType::PixelTypeGrayFloat);
    ConvertLevel(rgba.get(), gray.get(), 0, 0);
    EXPECT_EQ(GetFloat(1, 2, gray.get(), 0), 0.3f * 0.5f + 0.59f * 0.25f + 0.11f * 1.0f);

    SetFloat(2, 0, gray.get(), 0, 0.625f);
    ImagePtr back = MakeLevelImage(5, 5, PixelType::PixelTypeRgbaFloat);
    ConvertLevel(gray.get(), back.get(), 0, 0);
    float c[4];
    GetPixelRGBA(2, 0, back.get(), 0, c);
    EXPECT_EQ(c[0], 0.625f);
    EXPECT_EQ(c[2], 0.625f);
    EXPECT_EQ(c[3], 1.0f);
    GetPixelRGBA(4, 4, back.get(), 0, c);  // outside the smaller level: untouched
    EXPECT_EQ(c[3], 0.0f);
}

TEST_F(ImageCopies, CopyOrResampleImageCopiesAndRebuildsOrResamples) {
    ImagePtr src = MakeLevelImage(32, 16, PixelType::PixelTypeRgba8);
    FillRgba8(src.get(), 0);
    ImagePtr same = MakeLevelImage(32, 16, PixelType::PixelTypeRgba8);
    ImagePtr reference = MakeLevelImage(32, 16, PixelType::PixelTypeRgba8);
    CopyOrResampleImage(src.get(), same.get());
    CopyLevel0Bytes(src.get(), reference.get());
    BuildPyramid(reference.get(), ShellJobHost());
    for (int32_t level = 0; level <= same->lastLevel; ++level)
        EXPECT_EQ(LevelBytes(same.get(), level), LevelBytes(reference.get(), level));

    ImagePtr half = MakeLevelImage(16, 8, PixelType::PixelTypeRgba8);
    CopyOrResampleImage(src.get(), half.get());
    EXPECT_FALSE(LevelIsZero(half.get(), 0));
    EXPECT_EQ(half->buildState, PyramidState::PyramidStateBuilt);
}

TEST_F(ImageCopies, CopyOrResamplePlaneRebuildsByTheCross) {
    ImagePtr src = MakeLevelImage(16, 16, PixelType::PixelTypeGrayFloat);
    FillFloat(src.get(), 0, [](int32_t, int32_t) { return 0.25f; });
    ImagePtr dst = MakeLevelImage(16, 16, PixelType::PixelTypeGrayFloat);
    CopyOrResamplePlane(src.get(), dst.get());
    EXPECT_EQ(dst->tapEdgeMode, TapEdgeMode::TapEdgeWrapBoth);
    EXPECT_FLOAT_EQ(GetFloat(0, 0, dst.get(), dst->lastLevel), 0.25f);
    // Half the width samples the source's level 1: its levels must be built first.
    ReduceFloatPyramidCross(src.get());
    ImagePtr small = MakeLevelImage(8, 8, PixelType::PixelTypeGrayFloat);
    CopyOrResamplePlane(src.get(), small.get());
    EXPECT_NEAR(GetFloat(3, 3, small.get(), 0), 0.25f, 1e-6);
}

TEST(CopyLevelRect, CopiesColoursAndRawWordsToAnOffset) {
    ImagePtr src = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    FillRgba8(src.get(), 0);
    ImagePtr dst = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    CopyLevelRect(src.get(), VRect{1, 2, 3, 5}, dst.get(), 4, 5, 0);
    ImagePtr raw = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    CopyRawRect(src.get(), VRect{1, 2, 3, 5}, raw.get(), 4, 5, 0);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 2; ++j) {
            EXPECT_EQ(GetTexelU32(4 + i, 5 + j, dst.get(), 0), GetTexelU32(2 + i, 1 + j, src.get(), 0));
            EXPECT_EQ(GetTexelU32(4 + i, 5 + j, raw.get(), 0), GetTexelU32(2 + i, 1 + j, src.get(), 0));
        }
    }
    EXPECT_EQ(GetTexelU32(3, 5, dst.get(), 0), 0u);
}

TEST(TypeRestrictedRoutines, WriteNothingIntoImagesOfAnotherType) {
    // A raw word copy between images of one- and two-byte pixels would reach past them.
    ImagePtr gray8 = MakeLevelImage(8, 8, PixelType::PixelTypeGray8);
    ImagePtr gray16 = MakeLevelImage(8, 8, PixelType::PixelTypeGray16);
    for (int32_t x = 0; x < 8; ++x) SetTexelU8(x, 0, gray8.get(), 0, 200);
    CopyRawRect(gray8.get(), VRect{0, 0, 8, 8}, gray16.get(), 0, 0, 0);
    EXPECT_TRUE(LevelIsZero(gray16.get(), 0));
    ImagePtr rgba8 = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    CopyRawRect(gray8.get(), VRect{0, 0, 8, 8}, rgba8.get(), 0, 0, 0);
    EXPECT_TRUE(LevelIsZero(rgba8.get(), 0));
    ImagePtr sum = MakeLevelImage(8, 8, PixelType::PixelTypeGrayFloat);
    RgbaToGraySum16(rgba8.get(), sum.get());
    EXPECT_TRUE(LevelIsZero(sum.get(), 0));
}

TEST(TileImage, RepeatsTheSourceAndClampsNegativeRemainders) {
    ImagePtr src = MakeLevelImage(3, 2, PixelType::PixelTypeGrayFloat);
    FillFloat(src.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(10 * y + x); });
    ImagePtr dst = MakeLevelImage(7, 5, PixelType::PixelTypeGrayFloat);
    TileImage(dst.get(), src.get(), 1, 0);
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(GetFloat(i, 3, dst.get(), 0), 10.0f + static_cast<float>((1 + i) % 3));
    TileImage(dst.get(), src.get(), -1, 0);
    // The first column's remainder is -1: the clamped read gives the source's column 0.
    EXPECT_EQ(GetFloat(0, 0, dst.get(), 0), 0.0f);
    EXPECT_EQ(GetFloat(1, 0, dst.get(), 0), 0.0f);
    EXPECT_EQ(GetFloat(2, 0, dst.get(), 0), 1.0f);
}

TEST(RgbaToGraySum16, SumsRedTwiceGreenAndBlueOnEveryLevel) {
    ImagePtr src = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    ImagePtr dst = MakeLevelImage(8, 8, PixelType::PixelTypeGray16);
    for (int32_t level = 0; level <= src->lastLevel; ++level) FillRgba8(src.get(), level);
    SetTexelRgba8(0, 0, src.get(), 0, 255, 255, 255, 0);
    RgbaToGraySum16(src.get(), dst.get());
    EXPECT_EQ(GetTexelU16(0, 0, dst.get(), 0), 1020);
    for (int32_t level = 1; level <= src->lastLevel; ++level) {
        int32_t r, g, b, a;
        GetTexelRgba8(0, 0, src.get(), level, &r, &g, &b, &a);
        EXPECT_EQ(GetTexelU16(0, 0, dst.get(), level), r + 2 * g + b);
    }
}

TEST(LevelToGray, WeighsTheChannelsByTheSourceScale) {
    struct Case {
        PixelType srcType;
        PixelType dstType;
    };
    for (const Case& c : {Case{PixelType::PixelTypeRgba8, PixelType::PixelTypeGrayFloat},
                          Case{PixelType::PixelTypeRgba16, PixelType::PixelTypeRgbaFloat},
                          Case{PixelType::PixelTypeRgbaFloat, PixelType::PixelTypeGrayFloat}}) {
        SCOPED_TRACE(c.srcType);
        ImagePtr src = MakeLevelImage(6, 6, c.srcType);
        const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        SetPixelRGBA(2, 3, src.get(), 0, colour);
        ImagePtr dst = MakeLevelImage(6, 6, c.dstType);
        LevelToGray(src.get(), dst.get(), 0, VRect{-5, -5, 50, 50});
        float got[4];
        GetPixelRGBA(2, 3, dst.get(), 0, got);
        EXPECT_NEAR(got[0], 0.99f, 1e-5);  // the weights sum to 0.99
        EXPECT_EQ(got[3], 1.0f);
        GetPixelRGBA(0, 0, dst.get(), 0, got);
        EXPECT_EQ(got[0], 0.0f);
    }
    ImagePtr gray = MakeLevelImage(6, 6, PixelType::PixelTypeGray8);
    ImagePtr dst = MakeLevelImage(6, 6, PixelType::PixelTypeGrayFloat);
    FillFloat(dst.get(), 0, [](int32_t, int32_t) { return 5.0f; });
    LevelToGray(gray.get(), dst.get(), 0, VRect{0, 0, 6, 6});
    EXPECT_EQ(GetFloat(0, 0, dst.get(), 0), 5.0f);
}

}  // namespace
