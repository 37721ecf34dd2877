// The rank equaliser's serial whole-level form and its job launcher: radii out of range, the
// refusal to equalise an image into itself, and the same result from both forms on any level.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "extras/RankVariants.h"
#include "platform/MemoryRoutines.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/filters/LineFilterTestKit.h"
#include "tests/shell/RecordFixture.h"

namespace {

ImagePtr Noise(int32_t w, int32_t h, PixelType type, uint32_t seed) {
    ImagePtr image = MakeImage(w, h, type);
    std::mt19937 random(seed);
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
            for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
                const uint32_t r = random();
                if (type == PixelType::PixelTypeGray8)
                    SetTexelU8(x, y, image.get(), level, static_cast<int32_t>(r % 256));
                else
                    SetTexelU16(x, y, image.get(), level, static_cast<int32_t>(r % 32769));
            }
        }
    }
    return image;
}

// The engine's rows over a whole level, one by one.
std::vector<Pixel> RowByRow(ImagePyramid* source, int32_t level, int32_t radius) {
    ImagePtr reference = MakeImage(source->levelWidth[0], source->levelHeight[0], source->pixelType);
    RankState state{};
    ClearRankState(&state);
    for (int32_t y = 0; y < source->levelHeight[level]; ++y)
        RankEqualiseRow(source, reference.get(), level, y, radius, 0, source->levelWidth[level], &state);
    return AllPixels(reference.get());
}

// The rows bound the radius to [2, 200] themselves (their own tests show it for each path),
// so the level's bound to the same range cannot be seen apart from theirs. What shows here: a
// radius out of range gives the rows' result at the bounded radius, not at another.
TEST(RankEqualiseLevel, RadiiOutOfRangeGiveTheRowsAtTheBoundedRadius) {
    struct Case {
        int32_t radius;
        int32_t asRadius;
    };
    const Case cases[] = {{-3, 2}, {0, 2}, {1, 2}, {2, 2}, {7, 7}, {200, 200}, {500, 200}};
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16}) {
        ImagePtr source = Noise(37, 23, type, 5);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " radius " << c.radius);
            ImagePtr destination = MakeImage(37, 23, type);
            RankEqualiseLevel(source.get(), destination.get(), 0, c.radius);
            EXPECT_EQ(AllPixels(destination.get()), RowByRow(source.get(), 0, c.asRadius));
        }
    }
}

TEST(RankEqualiseLevel, RadiiTwoAndThreeDiffer) {
    // Guards the table above: the bound must matter on this image.
    ImagePtr source = Noise(37, 23, PixelType::PixelTypeGray8, 5);
    EXPECT_NE(RowByRow(source.get(), 0, 2), RowByRow(source.get(), 0, 3));
}

TEST(RankEqualiseLevel, AnImageIsNotEqualisedIntoItself) {
    ImagePtr image = Noise(30, 20, PixelType::PixelTypeGray8, 9);
    const std::vector<Pixel> before = AllPixels(image.get());
    RankEqualiseLevel(image.get(), image.get(), 0, 3);
    EXPECT_EQ(AllPixels(image.get()), before);
}

TEST(RankEqualiseLevel, MissingImagesAndLevelsWriteNothing) {
    ImagePtr source = Noise(30, 20, PixelType::PixelTypeGray16, 2);
    ImagePtr destination = MakeImage(30, 20, PixelType::PixelTypeGray16);
    const std::vector<Pixel> before = AllPixels(destination.get());
    RankEqualiseLevel(source.get(), destination.get(), source->lastLevel + 1, 3);
    RankEqualiseLevel(source.get(), destination.get(), -1, 3);
    RankEqualiseLevel(nullptr, destination.get(), 0, 3);
    RankEqualiseLevel(source.get(), nullptr, 0, 3);
    EXPECT_EQ(AllPixels(destination.get()), before);
}

using RankLauncher = JobBatchFixture;

// The launcher's bands over a whole level equal the serial form, on level 0 and on a coarser
// level, with one worker and with several.
TEST_F(RankLauncher, BandJobsEqualTheSerialForm) {
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16}) {
        ImagePtr source = Noise(150, 140, type, 11);
        for (int32_t level : {0, 1}) {
            ImagePtr serial = MakeImage(150, 140, type);
            RankEqualiseLevel(source.get(), serial.get(), level, 4);
            for (int32_t processors : {1, 3}) {
                SCOPED_TRACE(::testing::Message() << "type " << type << " level " << level << ", " << processors
                                                  << " processors");
                PlatformSetProcessorCountOverride(processors);
                ImagePtr banded = MakeImage(150, 140, type);
                const VRect whole{0, 0, source->levelHeight[level], source->levelWidth[level]};
                RunRankEqualiseJob(source.get(), banded.get(), level, 4, whole);
                EXPECT_EQ(GetResult(), noErr);
                EXPECT_EQ(jobBatch.jobsFinished, jobBatch.jobsTotal);
                EXPECT_GT(jobBatch.jobsTotal, 1);  // 64-row bands
                EXPECT_EQ(AllPixels(banded.get()), AllPixels(serial.get()));
            }
        }
    }
}

TEST_F(RankLauncher, OnlyTheRegionsRowsAreWritten) {
    ImagePtr source = Noise(60, 90, PixelType::PixelTypeGray8, 4);
    ImagePtr serial = MakeImage(60, 90, PixelType::PixelTypeGray8);
    RankEqualiseLevel(source.get(), serial.get(), 0, 2);
    ImagePtr banded = MakeImage(60, 90, PixelType::PixelTypeGray8);
    RunRankEqualiseJob(source.get(), banded.get(), 0, 2, VRect{10, 0, 80, 60});
    for (int32_t y = 0; y < 90; ++y) {
        const bool inside = y >= 10 && y < 80;
        EXPECT_EQ(ReadLine(banded.get(), 0, y, false, 0, 60),
                  inside ? ReadLine(serial.get(), 0, y, false, 0, 60) : Line(60, Pixel{}))
            << "row " << y;
    }
}

TEST(ResetRankState, LeavesNoBlockToFree) {
    RankState state{};
    ClearRankState(&state);
    AllocRankState(&state, 64, 3, 1);
    RankState held = state;
    ResetRankState(&state);
    EXPECT_EQ(state.histogram, nullptr);
    EXPECT_EQ(state.histogramId, 0);
    FreeRankState(&held);
}

}  // namespace
