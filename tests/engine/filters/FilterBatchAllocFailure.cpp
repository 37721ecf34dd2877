// A line-filter job whose line buffer cannot be allocated leaves its lines undone, so the run
// must not end as a success: the batch is cancelled with -128 and the runner's step code, and
// later batches cancel themselves. The heap routine is intercepted at link time (--wrap) and
// refuses the first block of the line buffer's size, whichever worker asks first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "shell/JobHostServices.h"
#include "engine/render/RenderCells.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/filters/LineFilterTestKit.h"
#include "tests/shell/RecordFixture.h"

extern "C" void* __real__Z10AllocPlainm(size_t size);

namespace {

std::atomic<size_t> refuseSize{0};  // the next block of this size is refused; 0: none
std::atomic<int> refused{0};

// A 300 x 200 float level: its line buffer is 2 x 301 floats.
constexpr size_t LineBufferBytes = 2 * 301 * 4;

struct FilterBatchAllocFailure : JobBatchFixture {
    ImagePtr image;
    void SetUp() override {
        JobBatchFixture::SetUp();
        refused = 0;
        image = MakeImage(300, 200, PixelType::PixelTypeGrayFloat);
        ASSERT_NE(image, nullptr);
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 300; ++x) SetFloat(x, y, image.get(), 0, static_cast<float>((x * 7 + y * 3) % 11));
        // The runner's own blocks must not be mistaken for a line buffer.
        ASSERT_NE(sizeof(JobRecord), LineBufferBytes);
        ASSERT_NE(sizeof(RenderContext), LineBufferBytes);
    }
    void TearDown() override {
        refuseSize = 0;
        image.reset();
        JobBatchFixture::TearDown();
    }
    JobParams Params() const {
        JobParams params;
        InitJobParams(&params, nullptr);
        params.filterImage = image.get();
        params.filterLevel = 0;
        params.region = VRect{0, 0, 200, 300};
        params.radiusBefore = 2;
        params.radiusAfter = 2;
        return params;
    }
    // Rows (or columns) of level 0 that are still as they were.
    int32_t UnchangedLines(const std::vector<Pixel>& before, bool rows) const {
        const std::vector<Pixel> after = AllPixels(image.get());
        int32_t unchanged = 0;
        for (int32_t line = 0; line < (rows ? 200 : 300); ++line) {
            bool same = true;
            for (int32_t k = 0; k < (rows ? 300 : 200) && same; ++k) {
                const size_t at = rows ? static_cast<size_t>(line * 300 + k) : static_cast<size_t>(k * 300 + line);
                same = after[at] == before[at];
            }
            unchanged += same ? 1 : 0;
        }
        return unchanged;
    }
};

TEST_F(FilterBatchAllocFailure, OneLineBufferFailingCancelsTheBatch) {
    for (JobKind kind : {JobKind::JobKindBoxRows, JobKind::JobKindBoxColumns, JobKind::JobKindGaussianRows,
                         JobKind::JobKindGaussianColumns}) {
        for (int32_t processors : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << processors << " processors");
            SetResult(noErr);
            failedStep = 0;
            refused = 0;
            const std::vector<Pixel> before = AllPixels(image.get());
            const bool rows = kind == JobKind::JobKindBoxRows || kind == JobKind::JobKindGaussianRows;
            PlatformSetProcessorCountOverride(processors);
            refuseSize = LineBufferBytes;
            RunJob(kind, rows ? TilePlanMode::TilePlanRowBands : TilePlanMode::TilePlanColumnBands, Params(),
                   ShellJobHost());
            EXPECT_EQ(refused, 1);
            EXPECT_EQ(GetResult(), userCanceledErr);
            EXPECT_EQ(failedStep, StepCodeJobRunnerFailed);
            EXPECT_EQ(jobBatch.runCancelled, 1);
            EXPECT_EQ(jobBatch.jobsFinished, jobBatch.jobsStarted);
            // The failed job's band of 64 lines stays as it was; with one worker, everything.
            const int32_t unchanged = UnchangedLines(before, rows);
            EXPECT_GE(unchanged, 64);
            if (processors == 1) {
                EXPECT_EQ(unchanged, rows ? 200 : 300);
                EXPECT_EQ(jobBatch.jobsStarted, 1);
            }
        }
    }
}

// Once the run has failed, the next batch ends at its first finished job.
TEST_F(FilterBatchAllocFailure, LaterBatchesCancelThemselves) {
    PlatformSetProcessorCountOverride(1);
    refuseSize = LineBufferBytes;
    RunJob(JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, Params(), ShellJobHost());
    ASSERT_EQ(GetResult(), userCanceledErr);
    RunJob(JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, Params(), ShellJobHost());
    EXPECT_EQ(jobBatch.runCancelled, 1);
    EXPECT_EQ(jobBatch.jobsStarted, 1);
    EXPECT_LT(jobBatch.jobsStarted, jobBatch.jobsTotal);
    EXPECT_EQ(GetResult(), userCanceledErr);
}

// With its buffer the same batch succeeds; a direct FilterRow without a buffer stays a silent
// no-op, as does a job with no image at all.
TEST_F(FilterBatchAllocFailure, WithoutFailureNothingIsReported) {
    PlatformSetProcessorCountOverride(3);
    RunJob(JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, Params(), ShellJobHost());
    EXPECT_EQ(GetResult(), noErr);
    EXPECT_EQ(jobBatch.runCancelled, 0);
    EXPECT_EQ(refused, 0);

    const std::vector<Pixel> before = AllPixels(image.get());
    LineFilterState state{};
    refuseSize = LineBufferBytes;
    AllocLineBuffer(image.get(), &state);
    EXPECT_EQ(state.lineBuffer, nullptr);
    FilterRow(image.get(), 3, &state, 0, 300, 0, 2, 2);
    EXPECT_EQ(AllPixels(image.get()), before);
    EXPECT_EQ(GetResult(), noErr);

    JobParams params = Params();
    params.filterImage = nullptr;
    RunJob(JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, params, ShellJobHost());
    EXPECT_EQ(GetResult(), noErr);
    EXPECT_EQ(jobBatch.runCancelled, 0);
}

}  // namespace

extern "C" void* __wrap__Z10AllocPlainm(size_t size) {
    size_t expected = size;
    if (size != 0 && refuseSize.compare_exchange_strong(expected, 0)) {
        ++refused;
        return nullptr;
    }
    return __real__Z10AllocPlainm(size);
}
