// The line-filter and rank kinds as batches of the job runner on worker threads: each equals
// the same lines computed one by one, whatever the number of workers and the plan that cuts
// the region into full-length rows, columns or bands. The ThreadSanitizer build runs these.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "shell/JobHostServices.h"
#include "engine/filters/RankEqualiser.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/filters/LineFilterTestKit.h"
#include "tests/shell/RecordFixture.h"

namespace {

// Fills every stored pixel of level 0, frame included when `framed` is set, from a Mersenne
// Twister seeded with `seed`, so two calls with the same arguments give identical planes; the
// tests rely on this to build a reference and a batch copy from the same start. Floats land in 0
// to about 103.2 (10006 / 97), Gray8 in 0 to 255, and any other type is written as a 16-bit texel
// in 0 to 32768.
ImagePtr RandomImage(int32_t w, int32_t h, PixelType type, bool framed, uint32_t seed) {
    ImagePtr image = MakeImage(w, h, type, framed);
    EXPECT_NE(image, nullptr);
    std::mt19937 random(seed);
    // The bounds come from the level's stored size, so on a framed 130 x 70 plane this walks 132 x
    // 72 pixels.
    for (int32_t y = 0; y < image->levelHeight[0]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
            const uint32_t r = random();
            switch (type) {
                case PixelType::PixelTypeGrayFloat: SetFloat(x, y, image.get(), 0, static_cast<float>(r % 10007) / 97.0f); break;
                case PixelType::PixelTypeGray8: SetTexelU8(x, y, image.get(), 0, static_cast<int32_t>(r % 256)); break;
                default: SetTexelU16(x, y, image.get(), 0, static_cast<int32_t>(r % 32769)); break;
            }
        }
    }
    return image;
}

// Fixture whose Run drives one batch through the job runner and requires a clean success: no error
// result, no cancellation and every planned job finished.
struct FilterBatch : JobBatchFixture {
    // Runs one batch and checks that it ended as a success.
    void Run(int32_t processors, JobKind kind, TilePlanMode planMode, const JobParams& params) {
        // The processor count override sets how many processors the runner sees for this batch, so
        // the same job can be checked with one worker and with several.
        PlatformSetProcessorCountOverride(processors);
        RunJob(kind, planMode, params, ShellJobHost());
        EXPECT_EQ(GetResult(), noErr);
        EXPECT_EQ(jobBatch.runCancelled, 0);
        // A cancelled batch can end with fewer finished than planned jobs, so comparing against
        // jobsTotal rather than jobsStarted shows that none was skipped.
        EXPECT_EQ(jobBatch.jobsFinished, jobBatch.jobsTotal);
    }
};

// Starts from InitJobParams defaults and fills only the fields every kind needs; radii, sigma,
// rank radius and destination are left for each test to set.
JobParams LineParams(ImagePyramid* image, VRect region) {
    JobParams params;
    InitJobParams(&params, nullptr);
    params.filterImage = image;
    params.filterLevel = 0;
    params.region = region;
    return params;
}

// r1 and r2 go to radiusBefore and radiusAfter in the batch and to the last two arguments of
// FilterRow or FilterColumn in the reference.
struct BoxBatch {
    const char* what;
    JobKind kind;
    TilePlanMode planMode;
    VRect region;  // {top, left, bottom, right}
    int32_t r1;
    int32_t r2;
};

TEST_F(FilterBatch, BoxKindsEqualTheLinesOneByOne) {
    // A framed 130 x 70 float plane: its level 0 is 132 x 72, frame included.
    const VRect whole{0, 0, 72, 132};
    // Radii include 0 on either side and regions that stop short of the plane's edges, so both
    // asymmetric windows and partial lines are covered.
    const BoxBatch batches[] = {
        {"rows in bands", JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, whole, 3, 2},
        {"rows one by one", JobKind::JobKindBoxRows, TilePlanMode::TilePlanRows, whole, 0, 5},
        {"rows of an inner region", JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, VRect{5, 7, 69, 120}, 4,
         4},
        {"columns in bands", JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, whole, 1, 4},
        {"columns one by one", JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumns, whole, 2, 0},
        {"columns of an inner region", JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands,
         VRect{3, 66, 70, 131}, 6, 1},
        {"alternative columns in bands", JobKind::JobKindBoxColumnsAlt, TilePlanMode::TilePlanColumnBands, whole, 1, 4},
        {"alternative columns of an inner region", JobKind::JobKindBoxColumnsAlt, TilePlanMode::TilePlanColumnBands,
         VRect{3, 66, 70, 131}, 6, 1},
    };
    for (const BoxBatch& b : batches) {
        SCOPED_TRACE(b.what);
        ImagePtr reference = RandomImage(130, 70, PixelType::PixelTypeGrayFloat, true, 99);
        {
            LineState holder(reference.get());
            // Both column kinds, the alternative one included, are checked against FilterColumn.
            if (b.kind == JobKind::JobKindBoxRows) {
                for (int32_t y = b.region.top; y < b.region.bottom; ++y)
                    FilterRow(reference.get(), y, &holder.state, b.region.left, b.region.right, 0, b.r1, b.r2);
            } else {
                for (int32_t x = b.region.left; x < b.region.right; ++x)
                    FilterColumn(reference.get(), x, &holder.state, b.region.top, b.region.bottom, 0, b.r1, b.r2);
            }
        }
        const std::vector<Pixel> expected = AllPixels(reference.get());
        // Guards against a filter that changes nothing: without it, equality with an untouched
        // copy would pass trivially.
        ASSERT_NE(expected, AllPixels(RandomImage(130, 70, PixelType::PixelTypeGrayFloat, true, 99).get()));
        // Seven workers split the same region differently from four, so band edges fall on other
        // lines.
        for (int32_t processors : {1, 4, 7}) {
            SCOPED_TRACE(testing::Message() << processors << " processors");
            // A fresh copy from the same seed for each worker count, since the batch filters in
            // place.
            ImagePtr image = RandomImage(130, 70, PixelType::PixelTypeGrayFloat, true, 99);
            JobParams params = LineParams(image.get(), b.region);
            params.radiusBefore = b.r1;
            params.radiusAfter = b.r2;
            Run(processors, b.kind, b.planMode, params);
            EXPECT_EQ(AllPixels(image.get()), expected);
        }
    }
}

// A row pass and a column pass of several types, each a batch of its own.
TEST_F(FilterBatch, BoxRowsThenColumnsOfEveryType) {
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16}) {
        SCOPED_TRACE(type);
        // Builds the same unframed image on every call (seed 5) with four channel values in 0 to
        // 255, so reference and batch start alike.
        auto make = [&] {
            ImagePtr image = MakeImage(150, 90, type);
            std::mt19937 random(5);
            for (int32_t y = 0; y < 90; ++y)
                for (int32_t x = 0; x < 150; ++x)
                    PutPixel(image.get(), x, y, 0,
                             {double(random() % 256), double(random() % 256), double(random() % 256), double(random() % 256)});
            return image;
        };
        ImagePtr reference = make();
        {
            LineState holder(reference.get());
            // The column pass reads the row pass's output, so the two batches below must run one
            // after the other, as they do through separate Run calls.
            for (int32_t y = 0; y < 90; ++y) FilterRow(reference.get(), y, &holder.state, 0, 150, 0, 2, 3);
            for (int32_t x = 0; x < 150; ++x) FilterColumn(reference.get(), x, &holder.state, 0, 90, 0, 3, 2);
        }
        ImagePtr image = make();
        JobParams params = LineParams(image.get(), VRect{0, 0, 90, 150});
        params.radiusBefore = 2;
        params.radiusAfter = 3;
        Run(4, JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, params);
        params.radiusBefore = 3;
        params.radiusAfter = 2;
        Run(4, JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, params);
        EXPECT_EQ(AllPixels(image.get()), AllPixels(reference.get()));
    }
}

// Each Gaussian line covers the region's whole row or column, whichever tile it is in.
TEST_F(FilterBatch, GaussianKindsEqualTheLinesOneByOne) {
    // One Gaussian case: the kind, the plan that cuts the region into tiles, the region and the
    // sigma passed through JobParams.
    struct GaussianBatch {
        JobKind kind;
        TilePlanMode planMode;
        VRect region;
        float sigma;
    };
    const GaussianBatch batches[] = {
        {JobKind::JobKindGaussianRows, TilePlanMode::TilePlanRowBands, VRect{0, 0, 72, 132}, 1.0f},
        {JobKind::JobKindGaussianRows, TilePlanMode::TilePlanRows, VRect{4, 9, 71, 100}, 3.0f},
        {JobKind::JobKindGaussianColumns, TilePlanMode::TilePlanColumnBands, VRect{0, 0, 72, 132}, 1.0f},
        {JobKind::JobKindGaussianColumns, TilePlanMode::TilePlanColumns, VRect{2, 70, 72, 131}, 2.5f},
    };
    for (const GaussianBatch& b : batches) {
        SCOPED_TRACE(testing::Message() << "kind " << b.kind << " plan " << b.planMode);
        const bool column = b.kind == JobKind::JobKindGaussianColumns;
        ImagePtr reference = RandomImage(130, 70, PixelType::PixelTypeGrayFloat, true, 3);
        {
            JobParams params = LineParams(reference.get(), b.region);
            params.sigma = b.sigma;
            LineState holder(reference.get());
            // A line is a column index x for column kinds and a row index y for row kinds, taken
            // over the region's half-open range.
            const int32_t first = column ? b.region.left : b.region.top;
            const int32_t end = column ? b.region.right : b.region.bottom;
            for (int32_t line = first; line < end; ++line) GaussianLine(params, line, column, &holder.state);
        }
        const std::vector<Pixel> expected = AllPixels(reference.get());
        for (int32_t processors : {1, 4}) {
            ImagePtr image = RandomImage(130, 70, PixelType::PixelTypeGrayFloat, true, 3);
            JobParams params = LineParams(image.get(), b.region);
            params.sigma = b.sigma;
            Run(processors, b.kind, b.planMode, params);
            EXPECT_EQ(AllPixels(image.get()), expected) << processors << " processors";
        }
    }
}

// Rank equalisation reads the source and writes a separate destination; the reference runs rows 0
// to 69 in order with one RankState cleared once, and the batch must reproduce it however rows are
// split into bands.
TEST_F(FilterBatch, RankKindOverRowBandsEqualsTheRowsOneByOne) {
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16}) {
        // Radius 40 gives a window spanning most of the 70 rows, radius 3 a narrow one.
        for (int32_t radius : {3, 40}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " radius " << radius);
            ImagePtr source = RandomImage(130, 70, type, false, 11);
            ImagePtr reference = MakeImage(130, 70, type);
            RankState state{};
            ClearRankState(&state);
            for (int32_t y = 0; y < 70; ++y) RankEqualiseRow(source.get(), reference.get(), 0, y, radius, 0, 130, &state);
            const std::vector<Pixel> expected = AllPixels(reference.get());
            for (int32_t processors : {1, 4}) {
                ImagePtr destination = MakeImage(130, 70, type);
                JobParams params = LineParams(source.get(), VRect{0, 0, 70, 130});
                params.destImage = destination.get();
                params.rankRadius = radius;
                Run(processors, JobKind::JobKindRankEqualise, TilePlanMode::TilePlanRowBands, params);
                EXPECT_EQ(AllPixels(destination.get()), expected) << processors << " processors";
            }
        }
    }
}

// Jobs without an image or with a level that does not exist do nothing and fail nothing.
TEST_F(FilterBatch, JobsWithoutImageOrLevelDoNothing) {
    // The image only appears in the second run of each kind, so the first run can leave it changed
    // only through a non-existent level.
    ImagePtr image = RandomImage(40, 30, PixelType::PixelTypeGrayFloat, false, 1);
    const std::vector<Pixel> before = AllPixels(image.get());
    for (JobKind kind : {JobKind::JobKindBoxRows, JobKind::JobKindBoxColumns, JobKind::JobKindGaussianRows,
                         JobKind::JobKindGaussianColumns, JobKind::JobKindRankEqualise}) {
        SCOPED_TRACE(kind);
        // No filter image and no destination: every kind must return without touching anything
        // and, through Run, without reporting a failure.
        JobParams params = LineParams(nullptr, VRect{0, 0, 30, 40});
        params.radiusBefore = 2;
        params.radiusAfter = 2;
        Run(4, kind, TilePlanMode::TilePlanRowBands, params);
        params.filterImage = image.get();
        // Pointing the destination at the same image means a rank job that did run would show up
        // in the comparison below.
        params.destImage = image.get();
        // One past lastLevel names a level the pyramid does not have.
        params.filterLevel = image->lastLevel + 1;
        Run(4, kind, TilePlanMode::TilePlanRowBands, params);
    }
    // Neither run, for any kind, may have changed a pixel.
    EXPECT_EQ(AllPixels(image.get()), before);
}

}  // namespace
