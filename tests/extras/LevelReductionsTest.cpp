// The serial level reductions (signed 16-bit RGB, the float cross) and the range reduction
// through the job runner.
#include <gtest/gtest.h>

#include "engine/pyramid/PyramidBuild.h"
#include "extras/LevelReductions.h"
#include "shell/JobHostServices.h"
#include "tests/extras/LevelFixtures.h"
#include "tests/shell/RecordFixture.h"

namespace {

// Their routines run job batches.
using LevelRangeReduction = JobBatchFixture;

// One case of the signed reduction: four fine values placed in one 2 x 2 block, and the first
// channel expected in the coarse pixel above them.
struct Rgb16Case {
    const char* what;
    int32_t fine[4];    // first channel of the 2 x 2 block
    int32_t expected;   // first channel of the coarse pixel
};

TEST(ReduceRgb16Level, HalvesTheBlockSumWithinTheSignedRange) {
    // The expected values are the block sum halved with truncation toward zero and held within
    // -32767 to 32767. So 401 gives 200, -65537 truncates to -32768 and is then held at -32767,
    // 131068 gives 65534 and then 32767, and -3 gives -1.
    const Rgb16Case cases[] = {
        {"(100, 100, 100, 101)", {100, 100, 100, 101}, 200},
        {"sum -65537", {-32768, -32768, -1, 0}, -32767},
        {"sum 131068", {32767, 32767, 32767, 32767}, 32767},
        {"sum -3 truncates toward zero", {-1, -1, -1, 0}, -1},
    };
    for (const Rgb16Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr image = MakeLevelImage(4, 4, PixelType::PixelTypeRgb16Signed);
        ASSERT_NE(image, nullptr);
        // i % 2 and i / 2 place the four values at (2, 2), (3, 2), (2, 3) and (3, 3) of level 0,
        // the block under coarse pixel (1, 1). The second channel is 0 and the third is 9.
        for (int32_t i = 0; i < 4; ++i) SetTexelRgb16(2 + i % 2, 2 + i / 2, image.get(), 0, c.fine[i], 0, 9);
        // The coarse third channel is preset to 1234 and expected unchanged, so the reduction
        // leaves that channel as it is.
        SetTexelRgb16(1, 1, image.get(), 1, 0, 0, 1234);
        // The rectangle is top, left, bottom, right in coarse-level coordinates, as the clip in
        // the next test shows. Here it covers coarse pixel (1, 1), and (0, 0) is checked below as
        // untouched.
        VRect rect{1, 1, 2, 2};
        ReduceRgb16Level(image.get(), 0, &rect);
        int32_t a = 0, b = 0, third = 0;
        GetTexelRgb16(1, 1, image.get(), 1, &a, &b, &third);
        EXPECT_EQ(a, c.expected);
        EXPECT_EQ(third, 1234);  // the coarse pixel's own value
        // The untouched coarse pixels stay 0.
        GetTexelRgb16(0, 0, image.get(), 1, &a, &b, &third);
        EXPECT_EQ(a, 0);
    }
}

// The rectangle is clipped to the coarser level's size before reducing, but left as given when the
// level is the last and has no coarser one.
TEST(ReduceRgb16Level, ClipsTheRectangleUnlessThereIsNoCoarserLevel) {
    ImagePtr image = MakeLevelImage(8, 6, PixelType::PixelTypeRgb16Signed);
    ASSERT_NE(image, nullptr);
    VRect rect{-3, -2, 100, 100};
    ReduceRgb16Level(image.get(), 0, &rect);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, image->levelHeight[1]);
    EXPECT_EQ(rect.right, image->levelWidth[1]);

    VRect beyond{-3, -2, 100, 100};
    // lastLevel has no coarser level, so the rectangle keeps its top of -3 and right of 100.
    ReduceRgb16Level(image.get(), image->lastLevel, &beyond);
    EXPECT_EQ(beyond.top, -3);
    EXPECT_EQ(beyond.right, 100);

    // Another type: clipped, nothing written.
    ImagePtr gray = MakeLevelImage(8, 6, PixelType::PixelTypeGrayFloat);
    ASSERT_NE(gray, nullptr);
    FillFloat(gray.get(), 0, [](int32_t, int32_t) { return 1.0f; });
    VRect other{-1, -1, 100, 100};
    // A non-signed type still gets its rectangle clipped, but level 1 stays zero although level 0
    // is all 1.0.
    ReduceRgb16Level(gray.get(), 0, &other);
    EXPECT_EQ(other.bottom, gray->levelHeight[1]);
    EXPECT_TRUE(LevelIsZero(gray.get(), 1));
}

// With the same values in every 2 x 2 block, the halved sum doubles them, so level L holds 10 << L
// and -(10 << L). The third channel stays 0, as in the first test.
TEST(ReduceRgb16Pyramid, ReducesEveryLevelAndMarksTheImageBuilt) {
    ImagePtr image = MakeLevelImage(8, 8, PixelType::PixelTypeRgb16Signed);
    ASSERT_NE(image, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) SetTexelRgb16(x, y, image.get(), 0, 10, -10, 5);
    ReduceRgb16Pyramid(image.get());
    EXPECT_EQ(image->buildState, PyramidState::PyramidStateBuilt);
    for (int32_t level = 1; level <= image->lastLevel; ++level) {
        int32_t a = 0, b = 0, c = 0;
        GetTexelRgb16(0, 0, image.get(), level, &a, &b, &c);
        // Each level doubles the values: a 2 x 2 sum halved.
        EXPECT_EQ(a, 10 << level);
        EXPECT_EQ(b, -(10 << level));
        EXPECT_EQ(c, 0);
    }
    ImagePtr gray = MakeLevelImage(8, 8, PixelType::PixelTypeGray8);
    // The build state is set even for a type the reduction does not write.
    ReduceRgb16Pyramid(gray.get());
    EXPECT_EQ(gray->buildState, PyramidState::PyramidStateBuilt);
}

// For a constant level each coarse value comes out as it went in, whatever the value's sign or
// size.
TEST(ReduceFloatLevelCross, KeepsAConstantAndWeighsTheCross) {
    for (float value : {0.25f, 1.0f, 0.1f, -3.7f}) {
        ImagePtr image = MakeLevelImage(9, 7, PixelType::PixelTypeGrayFloat);
        ASSERT_NE(image, nullptr);
        FillFloat(image.get(), 0, [&](int32_t, int32_t) { return value; });
        ReduceFloatLevelCross(image.get(), 0);
        for (int32_t y = 0; y < image->levelHeight[1]; ++y)
            for (int32_t x = 0; x < image->levelWidth[1]; ++x) EXPECT_FLOAT_EQ(GetFloat(x, y, image.get(), 1), value);
    }
    // Only the four neighbours and the centre twice count: f = x + 10 y gives 6 f(2, 2) / 6.
    ImagePtr image = MakeLevelImage(8, 8, PixelType::PixelTypeGrayFloat);
    // The added 100 sits at (3, 3), diagonal to the centre (2, 2) under coarse pixel (1, 1), so
    // the result stays f(2, 2) = 22.
    FillFloat(image.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x + 10 * y + (x == 3 && y == 3 ? 100 : 0)); });
    ReduceFloatLevelCross(image.get(), 0);
    EXPECT_FLOAT_EQ(GetFloat(1, 1, image.get(), 1), 22.0f);
}

// The cross reduction switches the image's tap edge mode to wrap in both directions and leaves it
// so after returning. It does not change the build state.
TEST(ReduceFloatPyramidCross, WrapsTheTapsForGoodAndKeepsTheBuildState) {
    ImagePtr image = MakeLevelImage(16, 16, PixelType::PixelTypeGrayFloat);
    ASSERT_NE(image, nullptr);
    FillFloat(image.get(), 0, [](int32_t, int32_t) { return 0.5f; });
    // The state is set to Loaded beforehand so that any change made by the call would show.
    image->buildState = PyramidState::PyramidStateLoaded;
    ReduceFloatPyramidCross(image.get());
    EXPECT_EQ(image->tapEdgeMode, TapEdgeMode::TapEdgeWrapBoth);
    EXPECT_EQ(image->buildState, PyramidState::PyramidStateLoaded);
    // A constant 0.5 reaches the coarsest level unchanged.
    EXPECT_FLOAT_EQ(GetFloat(0, 0, image.get(), image->lastLevel), 0.5f);
}

// Two images alike, level 0 holding a pattern.
struct RangeFixture {
    // The image is reduced by the routine under test and the reference by the engine's own path,
    // both from the same level 0 bytes.
    ImagePtr image = MakeLevelImage(64, 48, PixelType::PixelTypeRgba8);
    ImagePtr reference = MakeLevelImage(64, 48, PixelType::PixelTypeRgba8);
    RangeFixture() {
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) SetTexelRgba8(x, y, image.get(), 0, x * 4, y * 5, (x ^ y) & 255, 255);
        CopyLevel0Bytes(image.get(), reference.get());
    }
};

// A range from 0 to 0 reduces level 0 into level 1 only, and the whole of level 1 is compared with
// the engine's reduction of level 0.
TEST_F(LevelRangeReduction, FromZeroToZeroReducesLevelZeroOnly) {
    RangeFixture f;
    // At least three coarser levels are needed so that level 2 exists and can be checked as
    // untouched.
    ASSERT_GE(f.image->lastLevel, 3);
    ReduceLevelRange(f.image.get(), VRect{0, 0, 0, 0}, 0, 0);
    RunLevelReduceJob(f.reference.get(), 0, ShellJobHost());
    EXPECT_EQ(LevelBytes(f.image.get(), 1), LevelBytes(f.reference.get(), 1));
    EXPECT_FALSE(LevelIsZero(f.image.get(), 1));
    EXPECT_TRUE(LevelIsZero(f.image.get(), 2));
    EXPECT_EQ(f.image->buildState, PyramidState::PyramidStateRangeReduced);
}

TEST_F(LevelRangeReduction, AWideRangeIsTheWholeBuild) {
    RangeFixture f;
    // The range -5 to 99 covers every level, so each coarse level matches the full engine build.
    ReduceLevelRange(f.image.get(), VRect{0, 0, 0, 0}, -5, 99);
    BuildPyramid(f.reference.get(), ShellJobHost());
    for (int32_t level = 1; level <= f.image->lastLevel; ++level)
        EXPECT_EQ(LevelBytes(f.image.get(), level), LevelBytes(f.reference.get(), level)) << "level " << level;
    EXPECT_EQ(f.image->buildState, PyramidState::PyramidStateRangeReduced);
}

TEST_F(LevelRangeReduction, FromTheCoarsestLevelDoesNothing) {
    RangeFixture f;
    f.image->buildState = PyramidState::PyramidStateLoaded;
    // Starting at the last level there is nothing to reduce: the build state stays Loaded and
    // every coarser level stays zero.
    ReduceLevelRange(f.image.get(), VRect{0, 0, 0, 0}, f.image->lastLevel, f.image->lastLevel + 3);
    EXPECT_EQ(f.image->buildState, PyramidState::PyramidStateLoaded);
    for (int32_t level = 1; level <= f.image->lastLevel; ++level) EXPECT_TRUE(LevelIsZero(f.image.get(), level));
}

}  // namespace
