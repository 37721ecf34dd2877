// The job runner under load and under failure: which jobs run, on which slots, how many at
// once, and that every job runs exactly once or is accounted for (never started) when a
// batch is cancelled or cannot start a job. The ThreadSanitizer build checks the hand-over
// of every record: the observer writes per job without any lock of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "engine/render/RenderCells.h"
#include "platform/MemoryRoutines.h"
#include "shell/HostRecordAccess.h"
#include "shell/JobHostServices.h"
#include "shell/OutputComposition.h"
#include "shell/PendingSteps.h"
#include "tests/common/CodePrinting.h"
#include "tests/shell/RecordFixture.h"

namespace {

// A code outside the known kinds: no dispatch or renderer runs it, so the observer is the whole job.
constexpr JobKind TestKind = static_cast<JobKind>(7);

struct JobTrace {
    int runs = 0;
    int slot = -1;
};

// Filled by the workers; each entry by its own job only.
std::vector<JobTrace> traces;
std::atomic<int> inFlight{0};
std::atomic<int> maxInFlight{0};
std::atomic<bool> vary{false};

void ObserveJob(const JobRecord* record, const WorkerSlot* slot) {
    const int now = inFlight.fetch_add(1, std::memory_order_relaxed) + 1;
    int seen = maxInFlight.load(std::memory_order_relaxed);
    while (now > seen && !maxInFlight.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    const int32_t index = record->jobTemplate.plan.jobIndex;
    JobTrace& trace = traces.at(static_cast<size_t>(index));
    ++trace.runs;
    trace.slot = static_cast<int>(slot - jobBatch.workerSlots);
    // Jobs of different lengths finish out of order.
    if (vary.load(std::memory_order_relaxed)) std::this_thread::sleep_for(std::chrono::microseconds((index * 37) % 5 * 150));
    inFlight.fetch_sub(1, std::memory_order_relaxed);
}

// Host callbacks, called on the host's thread only.
int abortCalls = 0;
int abortFrom = 0;  // a cancel from this call on; 0: never
std::function<void(int call)> onAbort;
Boolean TW_CDECL TestAbort() {
    ++abortCalls;
    if (onAbort) onAbort(abortCalls);
    return abortFrom > 0 && abortCalls >= abortFrom ? 1 : 0;
}

std::vector<VRect> requestedIn;
int advanceFailFrom = 0;  // calls from this one on (from 1) return advanceError
OSErr advanceError = -1;
OSErr TW_CDECL AdvanceState() {
    requestedIn.push_back(HostInRect());
    const int call = static_cast<int>(requestedIn.size());
    return advanceFailFrom > 0 && call >= advanceFailFrom ? advanceError : OSErr{noErr};
}

std::vector<std::pair<int32_t, int32_t>> progress;
void TW_CDECL RecordProgress(int32_t done, int32_t total) { progress.emplace_back(done, total); }

int64_t clockNow = 1700000000;
int64_t clockStep = 0;
int64_t TestClock() {
    const int64_t now = clockNow;
    clockNow += clockStep;
    return now;
}

std::vector<std::string> pendingSteps;
void NotePending(const char* step) { pendingSteps.emplace_back(step); }
void NoteWriteBack(const JobRecord* /*record*/) { pendingSteps.emplace_back("WriteBackTile"); }

struct RunnerFixture : LockedBlocksFixture {
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        record.abortProc = &TestAbort;
        record.advanceState = &AdvanceState;
        record.progressProc = &RecordProgress;
        requestedIn.clear();
        advanceFailFrom = 0;
        progress.clear();
        parameters->runMode = RunModeHost;
        parameters->samplingFactor = 1;
        abortCalls = 0;
        abortFrom = 0;
        onAbort = nullptr;
        pendingSteps.clear();
        SetPendingStepObserver(&NotePending);
        SetWriteBackObserver(&NoteWriteBack);
        SetJobStartObserver(&ObserveJob);
        vary = true;
    }
    void TearDown() override {
        SetJobStartObserver(nullptr);
        SetWriteBackObserver(nullptr);
        SetPendingStepObserver(nullptr);
        PlatformSetProcessorCountOverride(0);
        for (int f = 0; f < PlatformFailureCount; ++f) PlatformInjectFailures(static_cast<PlatformFailure>(f), 0);
        InjectBlockAllocFailures(0);
        PlatformSetClockOverride(nullptr);
        onAbort = nullptr;
        LockedBlocksFixture::TearDown();
    }

    // Runs one batch of the test kind over a width x height working rectangle.
    void RunBatch(int32_t processors, TilePlanMode planMode, int32_t width, int32_t height, JobKind kind = TestKind) {
        PlatformSetProcessorCountOverride(processors);
        workingRect = VRect{10, 20, 10 + height, 20 + width};
        TilePlan plan{};
        InitTilePlan(&plan, workingRect, planMode);
        traces.assign(static_cast<size_t>(std::max(plan.jobCount, 0)), JobTrace{});
        inFlight = 0;
        maxInFlight = 0;
        JobParams params;
        InitJobParams(&params, nullptr);
        const RunSettings run = CurrentRunSettings();
        params.run = &run;
        RunJob(kind, planMode, params, ShellJobHost());
    }

    // Every started job ran exactly once, no other job ran, and every one was handled.
    void ExpectStartedJobsRanOnce() {
        int ran = 0;
        for (size_t i = 0; i < traces.size(); ++i) {
            const int expected = static_cast<int32_t>(i) < jobBatch.jobsStarted ? 1 : 0;
            EXPECT_EQ(traces[i].runs, expected) << "job " << i << " of " << traces.size();
            ran += traces[i].runs;
        }
        EXPECT_EQ(ran, jobBatch.jobsStarted);
        EXPECT_EQ(jobBatch.jobsFinished, jobBatch.jobsStarted);
        EXPECT_EQ(jobBatch.runnerBusy, 0);
        for (int32_t s = 0; s < JobRunnerMaxWorkers; ++s) EXPECT_EQ(jobBatch.workerSlots[s].record, nullptr) << "slot " << s;
    }
};

struct ScheduleCase {
    int32_t processors;
    TilePlanMode planMode;
    int32_t width, height;
    int32_t jobs;
    int32_t workers;
};

TEST_F(RunnerFixture, SchedulesEveryJobOnceOnAtMostWorkerCountSlots) {
    const ScheduleCase cases[] = {
        {1, TilePlanMode::TilePlanTiles, 300, 200, 6, 1},  // one slot
        {4, TilePlanMode::TilePlanTiles, 300, 200, 6, 4},  // more jobs than slots
        {8, TilePlanMode::TilePlanTiles, 100, 100, 1, 1},  // one job
        {3, TilePlanMode::TilePlanColumnBands, 640, 5, 10, 3},
        {200, TilePlanMode::TilePlanRows, 1, 150, 150, 100},        // at most 100 workers
        {4, TilePlanMode::TilePlanRowBandsSingle, 8, 1280, 20, 1},  // single-slot plans
        {4, TilePlanMode::TilePlanRowsSingle, 30, 10, 10, 1},
        {16, TilePlanMode::TilePlanColumns, 40, 2, 40, 16},
    };
    for (const ScheduleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.processors << " processors, mode " << c.planMode << ", " << c.width
                                          << " x " << c.height);
        abortCalls = 0;
        RunBatch(c.processors, c.planMode, c.width, c.height);
        EXPECT_EQ(GetResult(), noErr);
        EXPECT_EQ(jobBatch.jobsTotal, c.jobs);
        EXPECT_EQ(jobBatch.workerCount, c.workers);
        EXPECT_EQ(jobBatch.jobsStarted, c.jobs);
        ExpectStartedJobsRanOnce();
        EXPECT_LE(maxInFlight.load(), c.workers);
        EXPECT_GE(maxInFlight.load(), 1);
        // The first jobs take the slots in order; a later job runs on a slot that just became free.
        for (int32_t i = 0; i < c.jobs; ++i) {
            if (i < c.workers) {
                EXPECT_EQ(traces[i].slot, i) << "job " << i;
            }
            EXPECT_LT(traces[i].slot, c.workers) << "job " << i;
        }
        EXPECT_EQ(abortCalls, c.jobs);  // one cancel test per finished job in a host run
    }
}

TEST_F(RunnerFixture, SingleSlotPlansRunJobsOneAfterAnother) {
    vary = false;
    std::vector<int32_t> order;
    onAbort = [&order](int) { order.push_back(static_cast<int32_t>(order.size())); };
    RunBatch(8, TilePlanMode::TilePlanRowBandsSingle, 4, 20 * 64);
    EXPECT_EQ(jobBatch.workerCount, 1);
    EXPECT_EQ(maxInFlight.load(), 1);
    ExpectStartedJobsRanOnce();
    EXPECT_EQ(order.size(), 20u);
}

TEST_F(RunnerFixture, EmptyRegionAndKindNoneCreateNothing) {
    // Were an event made or a thread started, the injected failure would be used up.
    PlatformInjectFailures(PlatformFailEventCreate, 1);
    PlatformInjectFailures(PlatformFailThreadStart, 1);
    RunBatch(4, TilePlanMode::TilePlanTiles, 0, 0);
    EXPECT_EQ(jobBatch.jobsTotal, 0);
    RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindNone);
    EXPECT_EQ(jobBatch.jobsTotal, 6);
    EXPECT_EQ(jobBatch.jobsStarted, 0);
    EXPECT_EQ(GetResult(), noErr);
    EXPECT_EQ(abortCalls, 0);
    EXPECT_EQ(PlatformCreateEvent(), nullptr);
    EXPECT_FALSE(PlatformStartThread([](void*) {}, nullptr, 0));
}

TEST_F(RunnerFixture, StressManyBatches) {
    const int32_t processors[] = {1, 2, 3, 5, 8, 100};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int batch = 0; batch < 60; ++batch) {
        const int32_t p = processors[batch % 6];
        TilePlanMode mode;
        ASSERT_TRUE(ToTilePlanMode(static_cast<int32_t>(next(8)), mode));
        const int32_t w = 1 + static_cast<int32_t>(next(mode == TilePlanMode::TilePlanColumns ? 60 : 700));
        const int32_t h =
            1 + static_cast<int32_t>(
                    next(mode == TilePlanMode::TilePlanRows || mode == TilePlanMode::TilePlanRowsSingle ? 60 : 500));
        SCOPED_TRACE(::testing::Message() << "batch " << batch << ": " << p << " processors, mode " << mode << ", "
                                          << w << " x " << h);
        vary = batch % 3 == 0;
        RunBatch(p, mode == TilePlanMode::TilePlanNone ? TilePlanMode::TilePlanTiles : mode, w, h);
        ASSERT_EQ(GetResult(), noErr);
        ASSERT_EQ(jobBatch.jobsStarted, jobBatch.jobsTotal);
        ExpectStartedJobsRanOnce();
        ASSERT_LE(maxInFlight.load(), jobBatch.workerCount);
    }
}

int WriteBacks() { return static_cast<int>(std::count(pendingSteps.begin(), pendingSteps.end(), "WriteBackTile")); }

TEST_F(RunnerFixture, CancelAtTheFirstFinishedJobWritesNothingBack) {
    abortFrom = 1;
    RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindRender);
    EXPECT_EQ(jobBatch.jobsTotal, 6);
    EXPECT_EQ(jobBatch.workerCount, 4);
    EXPECT_EQ(jobBatch.jobsStarted, 4);  // jobs 4 and 5 never start; the other three are waited for
    ExpectStartedJobsRanOnce();
    EXPECT_EQ(abortCalls, 4);
    EXPECT_EQ(WriteBacks(), 0);
    EXPECT_TRUE(requestedIn.empty());
    EXPECT_EQ(GetResult(), userCanceledErr);
    EXPECT_EQ(failedStep, StepCodeCancelled);
}

TEST_F(RunnerFixture, CancelInTheMiddleDrainsTheStartedJobs) {
    struct Case {
        int32_t processors;
        int cancelAt;
        int32_t started;
    } cases[] = {{1, 5, 5}, {4, 7, 10}, {8, 1, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.processors << " processors, cancel at finished job " << c.cancelAt);
        SetResult(noErr);
        pendingSteps.clear();
        requestedIn.clear();
        abortCalls = 0;
        abortFrom = c.cancelAt;
        RunBatch(c.processors, TilePlanMode::TilePlanTiles, 128 * 6, 128 * 5, JobKind::JobKindRender);  // 30 jobs
        EXPECT_EQ(jobBatch.jobsStarted, c.started);
        ExpectStartedJobsRanOnce();
        EXPECT_EQ(WriteBacks(), c.cancelAt - 1);
        EXPECT_EQ(static_cast<int>(requestedIn.size()), c.cancelAt - 1);
        EXPECT_EQ(GetResult(), userCanceledErr);
    }
}

TEST_F(RunnerFixture, EarlierCancelResultCancelsTheBatchAtItsFirstFinishedJob) {
    SetFailure(userCanceledErr, StepCodeRowBufferAlloc);  // a row buffer that could not be grown
    RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindRender);
    EXPECT_EQ(jobBatch.jobsStarted, 4);
    ExpectStartedJobsRanOnce();
    EXPECT_EQ(WriteBacks(), 0);
    EXPECT_EQ(GetResult(), userCanceledErr);
    EXPECT_EQ(failedStep, StepCodeRowBufferAlloc);
}

TEST_F(RunnerFixture, OtherRunModesNeitherTestForCancelNorRequestTiles) {
    for (uint32_t mode : {RunModePreview, RunModeRenderOnly}) {
        SCOPED_TRACE(::testing::Message() << "run mode " << mode);
        parameters->runMode = mode;
        pendingSteps.clear();
        abortFrom = 1;
        RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindRender);
        EXPECT_EQ(abortCalls, 0);
        EXPECT_EQ(jobBatch.jobsStarted, 6);
        ExpectStartedJobsRanOnce();
        EXPECT_EQ(WriteBacks(), 6);
        EXPECT_TRUE(requestedIn.empty());
        EXPECT_EQ(GetResult(), noErr);
    }
}

TEST_F(RunnerFixture, HostRunRequestsEveryFinishedTileOnce) {
    record.floatCoord = Point16{7, 5};  // the filter rectangle's top-left: row 7, column 5
    RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindRender);
    EXPECT_EQ(GetResult(), noErr);
    EXPECT_EQ(WriteBacks(), 6);
    // The tiles are relative to the working rectangle; only the host's offset is added.
    std::vector<VRect> expected = {{7, 5, 135, 133},   {7, 133, 135, 261},   {7, 261, 135, 305},
                                   {135, 5, 207, 133}, {135, 133, 207, 261}, {135, 261, 207, 305}};
    auto byPosition = [](const VRect& a, const VRect& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; };
    std::vector<VRect> got = requestedIn;
    std::sort(got.begin(), got.end(), byPosition);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(record.inputPadding, -1);
    EXPECT_EQ(record.autoMask, 0);
}

// A render job's grid leaves the host's thread uncleared and is cleared on the job's worker:
// the job finds it marked when it starts, and the write-back finds it cleared and rendered.
std::atomic<int> startsWithUnclearedGrid{0};
int writeBacksOfClearedGrids = 0;
TEST_F(RunnerFixture, RenderGridsAreClearedOnTheirJobsWorkers) {
    startsWithUnclearedGrid = 0;
    writeBacksOfClearedGrids = 0;
    SetJobStartObserver([](const JobRecord* job, const WorkerSlot*) {
        if (job->contextCount == 1 && job->contexts[0].cells && job->contexts[0].cellsUncleared == 1) ++startsWithUnclearedGrid;
    });
    SetWriteBackObserver([](const JobRecord* job) {
        pendingSteps.emplace_back("WriteBackTile");
        if (job->contexts[0].cells && job->contexts[0].cellsUncleared == 0) ++writeBacksOfClearedGrids;
    });
    RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindRender);
    EXPECT_EQ(GetResult(), noErr);
    EXPECT_EQ(jobBatch.jobsStarted, 6);
    EXPECT_EQ(startsWithUnclearedGrid.load(), 6);
    EXPECT_EQ(WriteBacks(), 6);
    EXPECT_EQ(writeBacksOfClearedGrids, 6);
}

TEST_F(RunnerFixture, HostErrorDuringWriteBackIsKeptAndEndsTheBatch) {
    for (int32_t processors : {1, 4}) {
        SCOPED_TRACE(::testing::Message() << processors << " processors");
        SetResult(noErr);
        pendingSteps.clear();
        requestedIn.clear();
        advanceFailFrom = 2;
        advanceError = -1234;
        RunBatch(processors, TilePlanMode::TilePlanTiles, 300, 200, JobKind::JobKindRender);
        EXPECT_EQ(GetResult(), -1234);
        EXPECT_EQ(requestedIn.size(), 2u);
        EXPECT_EQ(WriteBacks(), 1);
        EXPECT_EQ(jobBatch.jobsStarted, processors + 1);
        ExpectStartedJobsRanOnce();
    }
}

TEST_F(RunnerFixture, ProgressAtMostOnceASecondAndNeverPastItsTotal) {
    using Reports = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        uint32_t runMode;
        int32_t phase, phases;
        int64_t clockStep;
        Reports expected;
    } cases[] = {
        {RunModeHost, 1, 1, 0, {{167, 1000}}},  // the clock stands still: only the first report
        {RunModeHost, 1, 1, 1, {{167, 1000}, {334, 1000}, {501, 1000}, {667, 1000}, {834, 1000}, {1000, 1000}}},
        {RunModeHost, 2, 3, 1, {{389, 1000}, {445, 1000}, {501, 1000}, {556, 1000}, {612, 1000}, {667, 1000}}},
        {RunModeHost, -1, 1, 1, {}},
        {RunModeHost, 1, 0, 1, {}},  // a phase count never set
        {RunModePreview, 1, 1, 1, {}},
    };
    PlatformSetClockOverride(&TestClock);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "run mode " << c.runMode << ", phase " << c.phase << " of " << c.phases
                                          << ", clock step " << c.clockStep);
        parameters->runMode = c.runMode;
        parameters->progressPhase = c.phase;
        parameters->progressPhaseCount = c.phases;
        clockStep = c.clockStep;
        progress.clear();
        RunBatch(4, TilePlanMode::TilePlanTiles, 300, 200);
        EXPECT_EQ(progress, c.expected);
    }
}

struct FailureCase {
    const char* what;
    int32_t processors;
    std::function<void()> inject;
    int32_t started;
    int32_t workers;
    int16_t result;
};

TEST_F(RunnerFixture, FailedStartsEndTheBatchWithEveryJobAccountedFor) {
    const FailureCase cases[] = {
        {"first record", 4, [] { InjectBlockAllocFailures(1, 0); }, 0, 4, userCanceledErr},
        {"context array of job 2", 4, [] { InjectBlockAllocFailures(1, 5); }, 2, 4, userCanceledErr},
        {"record of job 3 in a refill", 1, [] { InjectBlockAllocFailures(1, 6); }, 3, 1, userCanceledErr},
        {"first thread", 4, [] { PlatformInjectFailures(PlatformFailThreadStart, 1); }, 0, 4, userCanceledErr},
        {"thread of job 6",
         4,
         [] { onAbort = [](int call) { if (call == 3) PlatformInjectFailures(PlatformFailThreadStart, 1); }; },
         6, 4, userCanceledErr},
        {"first start signal", 4, [] { PlatformInjectFailures(PlatformFailEventSignal, 1); }, 0, 4, userCanceledErr},
        {"start signal of job 3",
         1,
         [] { onAbort = [](int call) { if (call == 3) PlatformInjectFailures(PlatformFailEventSignal, 1); }; },
         3, 1, userCanceledErr},
        {"events of one slot", 4, [] { PlatformInjectFailures(PlatformFailEventCreate, 1); }, 10, 3, noErr},
        {"events of every slot", 4, [] { PlatformInjectFailures(PlatformFailEventCreate, 8); }, 0, 0, userCanceledErr},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetResult(noErr);
        failedStep = 0;
        abortCalls = 0;
        onAbort = nullptr;
        c.inject();
        RunBatch(c.processors, TilePlanMode::TilePlanTiles, 128 * 10, 128);  // 10 jobs
        InjectBlockAllocFailures(0);
        for (int f = 0; f < PlatformFailureCount; ++f) PlatformInjectFailures(static_cast<PlatformFailure>(f), 0);
        EXPECT_EQ(jobBatch.jobsTotal, 10);
        EXPECT_EQ(jobBatch.workerCount, c.workers);
        EXPECT_EQ(jobBatch.jobsStarted, c.started);
        ExpectStartedJobsRanOnce();
        EXPECT_EQ(GetResult(), c.result);
        if (c.result != noErr) {
            EXPECT_EQ(failedStep, StepCodeJobRunnerFailed);
        }
    }
}

}  // namespace
