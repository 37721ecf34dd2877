// The pyramid build: the 6 x 6 reduction by pixel type against hand-computed values, edge
// replication, and the build's levels as parallel batches against a tap-by-tap reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "shell/JobHostServices.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/pyramid/ReferenceReduction.h"
#include "tests/shell/RecordFixture.h"

namespace {

// A global counter is used because CountAbort is a plain function pointer with no context to carry
// one; SetUp resets it for each test.
int abortCalls = 0;
// This is installed as the record's abort procedure. It returns 0 on every call, so its only
// effect is to count the calls, one per tile job, as the batch-size tests expect.
Boolean TW_CDECL CountAbort() {
    ++abortCalls;
    return 0;
}

struct RunnerPyramidBuild : JobBatchFixture {
    ImagePyramid* image = nullptr;
    void SetUp() override {
        JobBatchFixture::SetUp();
        // The counter is reset after the base SetUp, so only calls made by this test's builds are
        // counted.
        record.abortProc = &CountAbort;
        abortCalls = 0;
    }
    void TearDown() override {
        // The image is destroyed before the base TearDown, and by address, which lets Make and
        // other tests replace it without leaking the previous one.
        DestroyImagePyramid(&image);
        JobBatchFixture::TearDown();
    }
    // Each call frees any previous image, so the loops below can rebuild at a new size or type
    // with the same fixture.
    void Make(int32_t w, int32_t h, PixelType type) {
        DestroyImagePyramid(&image);
        image = CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, false);
        ASSERT_NE(image, nullptr);
    }
};

struct UniformCase {
    PixelType type;
    double value;
    double reduced;
};

TEST_F(RunnerPyramidBuild, UniformLevelsReduceByPixelType) {
    // NaN never compares equal, so NaN cases take the std::isnan branch below instead of
    // ASSERT_EQ.
    const double nan = std::nan("");
    const UniformCase cases[] = {
        // Integer sums are scaled by 1/1630 in single precision: about 0.6 % brighter.
        {PixelType::PixelTypeRgba8, 200, 201}, {PixelType::PixelTypeRgba8, 254, 255}, {PixelType::PixelTypeRgba8, 255, 255},
        {PixelType::PixelTypeRgba8, 0, 0},
        {PixelType::PixelTypeRgba8, 100, 100}, {PixelType::PixelTypeRgba8, 163, 164}, {PixelType::PixelTypeRgba8, 199, 200},
        {PixelType::PixelTypeGray8, 200, 201}, {PixelType::PixelTypeGray8, 255, 255}, {PixelType::PixelTypeGray8, 163, 164},
        {PixelType::PixelTypeRgba16, 16384, 16484}, {PixelType::PixelTypeRgba16, 32768, 32768}, {PixelType::PixelTypeRgba16, 326, 328},
        {PixelType::PixelTypeRgba16, 1000, 1006}, {PixelType::PixelTypeRgba16, 32570, 32768}, {PixelType::PixelTypeRgba16, 65535, 32768},
        {PixelType::PixelTypeGray16, 16384, 16484}, {PixelType::PixelTypeGray16, 32700, 32768},
        // Float sums by 1/1640, clamped to [0, 65535]; NaN passes.
        {PixelType::PixelTypeRgbaFloat, 1.0, 1.0}, {PixelType::PixelTypeRgbaFloat, 0.5, 0.5}, {PixelType::PixelTypeRgbaFloat, -0.25, 0.0},
        {PixelType::PixelTypeRgbaFloat, 70000.0, 65535.0}, {PixelType::PixelTypeRgbaFloat, nan, nan},
        {PixelType::PixelTypeGrayFloat, 0.5, 0.5}, {PixelType::PixelTypeGrayFloat, -3.0, 0.0},
    };
    // The integer cases follow from the kernel total of 1640 divided by 1630. For example, 200 *
    // 1640 / 1630 = 201.2, which truncates to 201; 254 gives 255.6, held to 255; 16384 gives
    // 16484.5, truncated to 16484; any 16-bit sum above 32768 is held there.
    for (const UniformCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", value " << c.value);
        // With 9 x 7, level 1 has a part-covered right column and bottom row. A uniform image
        // reads the same value at every clamped tap, so every level-1 pixel, edge ones included,
        // must equal c.reduced.
        Make(9, 7, c.type);
        FillUniform(image, 0, c.value);
        BuildPyramid(image, ShellJobHost());
        EXPECT_EQ(image->buildState, PyramidState::PyramidStateBuilt);
        for (int32_t y = 0; y < image->levelHeight[1]; ++y) {
            for (int32_t x = 0; x < image->levelWidth[1]; ++x) {
                for (double v : Channels(image, x, y, 1)) {
                    if (std::isnan(c.reduced))
                        ASSERT_TRUE(std::isnan(v));
                    else
                        ASSERT_EQ(v, c.reduced) << "pixel (" << x << ", " << y << ")";
                }
            }
        }
    }
}

// Worked tap for coarse (1, 0): it reads column 2*1-2+i and row 2*0-2+j, so the pixel at (2, 1) is
// tap i = 2, j = 3, with weight 256. Then 163 * 256 / 1630 = 25.6, which truncates to 25.
TEST_F(RunnerPyramidBuild, HandComputedTapsAndEdgeReplication) {
    struct Case {
        int32_t x, y, value;
        int32_t level1[2][2];  // rows of the 2 x 2 level 1
    } cases[] = {
        // One pixel of 163 at (2, 1): weight 64 for coarse (0, 0), 256 for (1, 0), 16 for (0, 1), 64 for (1, 1).
        {2, 1, 163, {{6, 25}, {1, 6}}},
        // One pixel of 255 at the right edge (3, 0): coarse (1, 0) reads it at 9 taps, three of
        // them beyond the level (weights 4 + 1 + 0, 64 + 16 + 1, 256 + 64 + 4 = 410).
        {3, 0, 255, {{0, 64}, {0, 0}}},
    };
    for (const Case& c : cases) {
        Make(4, 4, PixelType::PixelTypeGray8);
        FillUniform(image, 0, 0);
        // Level 0 is zero except for one pixel, so each coarse value is that pixel times its total
        // weight at that coarse position, divided by 1630 and truncated.
        SetTexelU8(c.x, c.y, image, 0, c.value);
        BuildPyramid(image, ShellJobHost());
        ASSERT_EQ(image->levelWidth[1], 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x)
                EXPECT_EQ(GetTexelU8(x, y, image, 1), c.level1[y][x]) << "pixel " << c.value << ", (" << x << ", " << y << ")";
    }
}

TEST_F(RunnerPyramidBuild, ParallelBuildMatchesTheTapByTapReduction) {
    // A fixed seed makes the random image, and so any reported mismatch, the same on every run.
    std::mt19937 random(7);
    for (PixelType type : {PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16, PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        Make(700, 300, type);  // level 0 spans two tiles across; level 1 three jobs across
        for (int32_t y = 0; y < 300; ++y) {
            for (int32_t x = 0; x < 700; ++x) {
                double c[4];
                // The value ranges follow the reduction's limits. 8-bit values use 0..255. 16-bit
                // values use 0..32768, where the reduction saturates. Float values span -0.25 up
                // to almost 1.75, so negative taps exercise the clamp to 0.
                for (double& v : c)
                    v = type == PixelType::PixelTypeRgba8    ? random() % 256
                        : type == PixelType::PixelTypeRgba16 ? random() % 32769
                                                  : (random() % 100000) / 50000.0 - 0.25;
                SetChannels(image, x, y, 0, c);
            }
        }
        // With one processor the build is checked exactly against the tap-by-tap reference and
        // recorded. Later builds with more processors must reproduce this result bit for bit.
        PlatformSetProcessorCountOverride(1);
        BuildPyramid(image, ShellJobHost());
        // Every level is compared with the reduction of the level above it, so an error in any
        // reduction step is reported at its own level.
        for (int32_t level = 0; level < image->lastLevel; ++level) ASSERT_EQ(LevelReductionMismatch(image, level), "");
        std::vector<std::vector<double>> serial;
        for (int32_t level = 1; level <= image->lastLevel; ++level)
            for (int32_t y = 0; y < image->levelHeight[level]; ++y)
                for (int32_t x = 0; x < image->levelWidth[level]; ++x) serial.push_back(Channels(image, x, y, level));
        for (int32_t processors : {3, 8}) {
            PlatformSetProcessorCountOverride(processors);
            // Level 1 is zeroed before each rebuild, so a parallel build that skipped any part of
            // it would leave zeros that differ from the serial result.
            FillUniform(image, 1, 0);
            BuildPyramid(image, ShellJobHost());
            // k walks serial in the same level, row and column order in which it was filled.
            size_t k = 0;
            for (int32_t level = 1; level <= image->lastLevel; ++level)
                for (int32_t y = 0; y < image->levelHeight[level]; ++y)
                    for (int32_t x = 0; x < image->levelWidth[level]; ++x)
                        ASSERT_EQ(Channels(image, x, y, level), serial[k++])
                            << processors << " processors, level " << level << " (" << x << ", " << y << ")";
        }
    }
}

TEST_F(RunnerPyramidBuild, EachLevelIsOneBatchOfTiles) {
    // Halving with rounding up takes 1000 to 500, 250, 125, 63, 32, 16, 8, 4, 2 and 1, which is
    // where lastLevel 10 comes from.
    Make(1000, 1000, PixelType::PixelTypeRgba8);
    PlatformSetProcessorCountOverride(4);
    BuildPyramid(image, ShellJobHost());
    // Level 1 is 500 x 500: 16 tiles; then 4 and eight levels of one tile.
    EXPECT_EQ(image->lastLevel, 10);
    EXPECT_EQ(abortCalls, 16 + 4 + 8);
    EXPECT_EQ(GetResult(), noErr);
}

TEST_F(RunnerPyramidBuild, ImageWithoutPyramidKeepsItsLevels) {
    DestroyImagePyramid(&image);
    // TapEdgeNoPyramid makes an image whose level 1 is never written by the build, which the
    // pre-filled value 7 below detects.
    image = CreateImagePyramid(40, 30, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeNoPyramid, false);
    ASSERT_NE(image, nullptr);
    FillUniform(image, 0, 200);
    FillUniform(image, 1, 7);
    BuildPyramid(image, ShellJobHost());
    EXPECT_EQ(image->buildState, PyramidState::PyramidStateEmpty);
    EXPECT_EQ(Channels(image, 3, 3, 1), (std::vector<double>{7, 7, 7, 7}));
    // No abort calls means the build ran no tile jobs at all.
    EXPECT_EQ(abortCalls, 0);
}

TEST_F(RunnerPyramidBuild, OnePixelSourceHasOneReduction) {
    Make(1, 1, PixelType::PixelTypeRgba8);
    const double c[4] = {200, 0, 255, 100};
    SetChannels(image, 0, 0, 0, c);
    // Even a 1 x 1 source gets one reduced level. Its nine clamped taps all read the single pixel,
    // so 200 becomes 201, 100 becomes 100.6 truncated to 100, and 0 and 255 stay as they are.
    BuildPyramid(image, ShellJobHost());
    EXPECT_EQ(image->lastLevel, 1);
    EXPECT_EQ(Channels(image, 0, 0, 1), (std::vector<double>{201, 0, 255, 100}));

    Make(1, 1, PixelType::PixelTypeRgbaFloat);
    const double f[4] = {0.3, 1.0, 7.5, 0.0};
    SetChannels(image, 0, 0, 0, f);
    BuildPyramid(image, ShellJobHost());
    // In float the sum divided by 1640 returns the pixel's own channels.
    EXPECT_EQ(Channels(image, 0, 0, 1), Channels(image, 0, 0, 0));
}

TEST_F(RunnerPyramidBuild, WeightedReduceSamplesTheTapCentres) {
    Make(50, 40, PixelType::PixelTypeRgbaFloat);
    // The weighted reduction is switched on for this test only. The image has a uniform colour, so
    // the reduced colour channels must match the source within float tolerance.
    image->weightedReduce = 1;
    const double c[4] = {0.25, 0.5, 2.0, 3.0};
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 50; ++x) SetChannels(image, x, y, 0, c);
    BuildPyramid(image, ShellJobHost());
    // Colour is kept, alpha is clamped to 1.
    const std::vector<double> reduced = Channels(image, 7, 5, 1);
    EXPECT_NEAR(reduced[0], 0.25, 1e-6);
    EXPECT_NEAR(reduced[1], 0.5, 1e-6);
    EXPECT_NEAR(reduced[2], 2.0, 1e-5);
    EXPECT_EQ(reduced[3], 1.0);
    EXPECT_EQ(image->buildState, PyramidState::PyramidStateBuilt);
}

TEST_F(RunnerPyramidBuild, FillLevelWritesTheFrameToo) {
    DestroyImagePyramid(&image);
    // The final true argument gives the image the frame that FillLevel is expected to write as
    // well, so every stored pixel of level 0 is checked.
    image = CreateImagePyramid(10, 6, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
    ASSERT_NE(image, nullptr);
    FillLevel(image, 0, 2.5f);
    for (int32_t y = 0; y < image->levelHeight[0]; ++y)
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) ASSERT_EQ(GetFloat(x, y, image, 0), 2.5f);
    // Filling level 0 must leave level 1 untouched at its initial zero.
    EXPECT_EQ(GetFloat(0, 0, image, 1), 0.0f);
    // The level is clamped below the coarsest.
    FillLevel(image, image->lastLevel, -1.0f);
    EXPECT_EQ(GetFloat(0, 0, image, image->lastLevel - 1), -1.0f);
    EXPECT_EQ(GetFloat(0, 0, image, image->lastLevel), 0.0f);
}

}  // namespace
