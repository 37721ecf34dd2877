// The serial job runner: empty batches, batches of kind 999, render batches in a preview run
// (tiles in order, no host request) and in a host run through our host (the parallel runner's
// output exactly), allocation failures and a host that cannot deliver a tile; one job run and
// records finished outside a batch's loop; the processor count.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "engine/render/TileRenderJob.h"
#include "extras/HostFramework.h"
#include "extras/SerialJobRunner.h"
#include "platform/MemoryRoutines.h"
#include "platform/Platform.h"
#include "shell/JobHostServices.h"
#include "tests/common/CodePrinting.h"
#include "tests/extras/RunPassFixture.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using extras_test::RunPass;
using extras_test::WrittenTiles;

// A host side that notes what the runner asks of it.
struct RecordingHost {
    std::vector<VRect> imports;
    std::vector<int32_t> written;
    int32_t failures = 0;
    int32_t starts = 0;
    int32_t refuseImport = -1;  // the import of this many-th tile (from 0) fails
    JobHost host{this,
                 [](void* c) { ++static_cast<RecordingHost*>(c)->starts; },
                 [](void*) { return true; },  // never read by the serial runner
                 [](void* c, const VRect& tile) {
                     auto* self = static_cast<RecordingHost*>(c);
                     self->imports.push_back(tile);
                     return static_cast<int32_t>(self->imports.size()) - 1 != self->refuseImport;
                 },
                 [](void* c, JobRecord* record) {
                     static_cast<RecordingHost*>(c)->written.push_back(record->jobTemplate.plan.jobIndex);
                 },
                 [](void*, int32_t, int32_t) { ADD_FAILURE() << "no progress is reported"; },
                 [](void* c) { ++static_cast<RecordingHost*>(c)->failures; }};
};

// A 300 x 200 working rectangle: six tiles of up to 128.
JobParams ParamsOver(RunSettings* run, const VRect& rect) {
    JobParams params;
    InitJobParams(&params, nullptr);
    run->workingRect = rect;
    params.run = run;
    return params;
}

TEST(SerialJobRunner, AnEmptyBatchRunsNothing) {
    RecordingHost rec;
    RunSettings run{};
    run.samplingFactor = 1;
    for (JobKind kind : {JobKind::JobKindRender, JobKind::JobKindNone}) {
        jobBatch.jobsFinished = 77;
        RunJobsSerial(kind, ParamsOver(&run, VRect{10, 10, 10, 40}), TilePlanMode::TilePlanTiles, rec.host);
        EXPECT_EQ(jobBatch.jobsTotal, 0);
        EXPECT_EQ(jobBatch.jobsFinished, 0);
        EXPECT_EQ(jobBatch.runnerBusy, 0);
    }
    EXPECT_TRUE(rec.imports.empty());
    EXPECT_TRUE(rec.written.empty());
    EXPECT_EQ(rec.starts, 2);
}

TEST(SerialJobRunner, KindNoneBuildsFreesAndCountsEveryJob) {
    RecordingHost rec;
    RunSettings run{};
    jobBatch.runCancelled = 1;  // neither reset nor read
    RunJobsSerial(JobKind::JobKindNone, ParamsOver(&run, VRect{0, 0, 200, 300}), TilePlanMode::TilePlanTiles, rec.host);
    EXPECT_EQ(jobBatch.jobsTotal, 6);
    EXPECT_EQ(jobBatch.jobsStarted, 6);
    EXPECT_EQ(jobBatch.jobsFinished, 6);
    EXPECT_EQ(jobBatch.runCancelled, 1);
    EXPECT_EQ(jobBatch.runnerBusy, 0);
    EXPECT_TRUE(rec.imports.empty());
    EXPECT_TRUE(rec.written.empty());
    EXPECT_EQ(rec.failures, 0);
    jobBatch.runCancelled = 0;
}

// Each job takes two heap blocks (its record, then its context array): refusing block n
// fails job n / 2, which is then neither run nor counted, and the batch stops there.
class SerialAllocation : public ::testing::TestWithParam<int> {};

TEST_P(SerialAllocation, AJobThatCannotBeMadeStopsTheBatchAsAFailure) {
    const int skip = GetParam();
    RecordingHost rec;
    RunSettings run{};
    InjectBlockAllocFailures(1, skip);
    RunJobsSerial(JobKind::JobKindNone, ParamsOver(&run, VRect{0, 0, 200, 300}), TilePlanMode::TilePlanTiles, rec.host);
    InjectBlockAllocFailures(0);
    EXPECT_EQ(rec.failures, 1);
    EXPECT_EQ(jobBatch.jobsFinished, skip / 2);
    EXPECT_EQ(jobBatch.jobsStarted, skip / 2);
    EXPECT_EQ(jobBatch.runnerBusy, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SerialAllocation, ::testing::Values(0, 1, 4, 5, 11));

TEST_F(RunPass, ThroughTheShellAFailedJobLeavesMinus128AndStep229) {
    Start(extras_test::HolesLayer(300, 140));
    RunSettings run = CurrentRunSettings();
    InjectBlockAllocFailures(1, 2);
    RunJobsSerial(JobKind::JobKindNone, ParamsOver(&run, VRect{0, 0, 140, 300}), TilePlanMode::TilePlanTiles);
    InjectBlockAllocFailures(0);
    EXPECT_EQ(result, userCanceledErr);
    EXPECT_EQ(failedStep, StepCodeJobRunnerFailed);
    EXPECT_EQ(jobBatch.jobsFinished, 1);
}

TEST_F(RunPass, APreviewBatchWritesEveryTileInOrderWithoutARequest) {
    Start(extras_test::HolesLayer(300, 280));
    SavedHostState saved;
    PrepareHostPass(&saved);
    PrepareFill(pluginData);
    parameterBlock->runMode = RunModePreview;
    pluginData->previewRect = HostFilterRect();
    PreviewBuffer buffer{};
    AllocPreviewBuffer(&buffer);
    ASSERT_NE(buffer.data, nullptr);
    RunSettings run = CurrentRunSettings();
    JobParams params = ParamsOver(&run, run.workingRect);
    params.callerArgument = &buffer;
    host->log.Clear();
    RunJobsSerial(JobKind::JobKindRender, params, TilePlanMode::TilePlanTiles);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(host->log.advanceCalls, 0);
    EXPECT_EQ(WrittenTiles(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(jobBatch.jobsFinished, 9);
    FreeAndClear(&buffer.data);
}

// Renders the prepared host pass with either runner and gives back the layer as the host has it.
HostDocument RenderedLayer(RunPass& pass, const HostDocument& layer, bool serial, std::vector<int32_t>* order,
                           int32_t* requests) {
    pass.Start(layer);
    SavedHostState saved;
    const VRect savedRect = pass.PrepareHostPass(&saved);
    PrepareFill(pluginData);
    const RunSettings run = CurrentRunSettings();
    WrittenTiles().clear();
    const int32_t before = pass.host->log.advanceCalls;
    if (serial) {
        JobParams params;
        InitJobParams(&params, nullptr);
        params.run = &run;
        RunJobsSerial(JobKind::JobKindRender, params, TilePlanMode::TilePlanTiles);
    } else {
        RunRenderPass(nullptr, run, ShellJobHost());
    }
    EXPECT_EQ(pass.result, noErr);
    *requests = pass.host->log.advanceCalls - before;
    *order = WrittenTiles();
    ReleaseFillImages(pluginData);
    RestoreWorkingRect(savedRect);
    RestoreHostState(saved);
    pass.CommitLastRegion();
    return pass.document;
}

TEST_F(RunPass, AHostBatchWritesWhatTheParallelRunnerWrites) {
    for (const HostDocument& layer : {extras_test::HolesLayer(300, 270), extras_test::HolesLayer(140, 150, false, 32)}) {
        PlatformSetProcessorCountOverride(4);
        std::vector<int32_t> parallelOrder, serialOrder;
        int32_t parallelRequests = 0, serialRequests = 0;
        const HostDocument parallel = RenderedLayer(*this, layer, false, &parallelOrder, &parallelRequests);
        const HostDocument serial = RenderedLayer(*this, layer, true, &serialOrder, &serialRequests);
        PlatformSetProcessorCountOverride(0);
        EXPECT_EQ(serial.pixels, parallel.pixels);
        EXPECT_NE(serial.pixels, layer.pixels);
        std::vector<int32_t> inOrder(parallelOrder.size());
        for (size_t i = 0; i < inOrder.size(); ++i) inOrder[i] = static_cast<int32_t>(i);
        EXPECT_EQ(serialOrder, inOrder);
        EXPECT_EQ(serialRequests, static_cast<int32_t>(inOrder.size()));  // one request a tile
        EXPECT_EQ(parallelRequests, serialRequests);
    }
}

// A render batch over a 300 x 200 layer of six tiles, without fill images: every corner is its
// own source.
class SerialRunnerRender : public ::testing::Test {
protected:
    void SetUp() override {
        parameterBlock = &parameters;
        run.samplingFactor = 1;
        run.source = CreateImagePyramid(300, 200, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false);
        ASSERT_NE(run.source, nullptr);
    }
    void TearDown() override {
        DestroyImagePyramid(&run.source);
        parameterBlock = nullptr;
    }
    JobParams Params() { return ParamsOver(&run, VRect{0, 0, 200, 300}); }

    ParameterBlock parameters{};
    RunSettings run{};
    RecordingHost rec;
};

TEST_F(SerialRunnerRender, ATileTheHostCannotDeliverIsNotWrittenAndEndsTheBatch) {
    rec.refuseImport = 2;
    RunJobsSerial(JobKind::JobKindRender, Params(), TilePlanMode::TilePlanTiles, rec.host);
    EXPECT_EQ(rec.imports.size(), 3u);
    EXPECT_EQ(rec.written, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(jobBatch.jobsFinished, 3);
    EXPECT_EQ(rec.imports[1], (VRect{0, 128, 128, 256}));
}

// One job by its index, out of order, and finished records counted one by one: the batch is
// busy until the last of its jobs is finished, whoever finishes it.
TEST_F(SerialRunnerRender, OneJobByItsIndexAndOneRecordAtATime) {
    const JobParams params = Params();
    RunJobsSerial(JobKind::JobKindNone, params, TilePlanMode::TilePlanTiles, rec.host);  // the batch's six tiles
    ASSERT_EQ(jobBatch.jobsTotal, 6);
    jobBatch.jobsStarted = 0;
    jobBatch.jobsFinished = 0;
    jobBatch.runnerBusy = 1;

    // Job 4: second row, second column; the last row is 72 pixels high.
    EXPECT_TRUE(RunJobSynchronously(4, JobKind::JobKindRender, params, rec.host));
    EXPECT_EQ(rec.imports, (std::vector<VRect>{VRect{128, 128, 200, 256}}));
    EXPECT_EQ(rec.written, (std::vector<int32_t>{4}));
    EXPECT_EQ(jobBatch.jobsStarted, 1);
    EXPECT_EQ(jobBatch.jobsFinished, 1);
    EXPECT_EQ(jobBatch.runnerBusy, 1);

    EXPECT_TRUE(FinishJobSynchronously(nullptr, rec.host));
    EXPECT_EQ(jobBatch.jobsFinished, 1);
    EXPECT_EQ(jobBatch.runnerBusy, 1);

    for (int32_t finished = 2; finished <= 6; ++finished) {
        auto* record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
        ASSERT_NE(record, nullptr);
        std::memset(record, 0, sizeof(JobRecord));
        record->kind = JobKind::JobKindNone;
        EXPECT_TRUE(FinishJobSynchronously(record, rec.host));
        EXPECT_EQ(jobBatch.jobsFinished, finished);
        EXPECT_EQ(jobBatch.runnerBusy, finished < 6 ? 1 : 0) << finished;
    }
    EXPECT_EQ(rec.imports.size(), 1u);
    EXPECT_EQ(rec.failures, 0);
}

TEST(ProcessorCount, TheSystemsCountAtLeastOne) {
    PlatformSetProcessorCountOverride(0);
    const int32_t count = ProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_EQ(count, std::max(1, PlatformProcessorCount()));
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(count, std::max<int32_t>(1, static_cast<int32_t>(info.dwNumberOfProcessors)));
#endif
    PlatformSetProcessorCountOverride(3);
    EXPECT_EQ(ProcessorCount(), 3);
    PlatformSetProcessorCountOverride(0);
}

}  // namespace
