#include "engine/JobRunner.h"

#include <algorithm>
#include <cstring>

#include "engine/RenderCells.h"
#include "engine/TileRenderJob.h"
#include "shell/HostRecordAccess.h"
#include "shell/MemoryRoutines.h"
#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/RunServices.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"

int32_t jobsTotal = 0;
int32_t jobsStarted = 0;
int32_t jobsFinished = 0;
int32_t workerCount = 0;
uint8_t runnerBusy = 0;
uint8_t runCancelled = 0;
JobTemplate jobTemplate{};
WorkerSlot workerSlots[JobRunnerMaxWorkers]{};

namespace {

// The batch's own kind and parameters. The next job on a slot takes them from here: the
// record of the job that has just finished is already freed by then.
int32_t batchKind = 0;
JobParams batchParams{};

JobStartObserver startObserver = nullptr;

// A job that cannot be allocated, signalled or started ends the batch as a cancel does, and
// the result word says so: the host must not take a run with missing tiles or levels for a
// success.
void CancelBatchForFailure() {
    runCancelled = 1;
    SetFailure(userCanceledErr, StepCodeJobRunnerFailed);
}

bool UsesOneWorker(int32_t planMode) {
    return planMode == TilePlanRowsSingle || planMode == TilePlanNone || planMode == TilePlanRowBandsSingle;
}

// Gives each slot its pair of events. A slot whose events cannot both be made is dropped, so
// the batch runs on fewer slots; with none left it cannot run at all.
void CreateSlotEvents() {
    int32_t ready = 0;
    for (int32_t i = 0; i < workerCount; ++i) {
        PlatformEvent start = PlatformCreateEvent();
        PlatformEvent done = PlatformCreateEvent();
        if (!start || !done) {
            PlatformCloseEvent(start);
            PlatformCloseEvent(done);
            continue;
        }
        workerSlots[ready++] = WorkerSlot{start, done, nullptr};
    }
    workerCount = ready;
}

// A slot whose job is still in flight (only after a failed wait) keeps its events and its
// record: its worker may still use them, and a leak is better than pulling them away.
void CloseSlotEvents() {
    for (int32_t i = 0; i < workerCount; ++i) {
        WorkerSlot& slot = workerSlots[i];
        if (slot.record) continue;
        PlatformCloseEvent(slot.startEvent);
        PlatformCloseEvent(slot.doneEvent);
        slot = WorkerSlot{nullptr, nullptr, nullptr};
    }
}

// Takes back a job that was counted and stored in its slot but could not be set running.
void WithdrawJob(WorkerSlot* slot) {
    --jobsStarted;
    FreeJob(slot->record);
    slot->record = nullptr;
    CancelBatchForFailure();
}

// At most one report a second (the clock counts whole seconds), only in a host run.
void ReportBatchProgress(uint32_t runMode) {
    const int32_t phase = parameterBlock->progressPhase;
    if (phase < 1) return;
    const uint32_t now = CurrentTimeSeconds();
    if (static_cast<double>(now) - static_cast<double>(lastProgressTime) < 0.5) return;
    lastProgressTime = now;
    const int32_t phases = parameterBlock->progressPhaseCount;
    if (runMode != RunModeHost || phases < 1 || jobsTotal < 1) return;
    const float done = static_cast<float>(int64_t{phase - 1} * jobsTotal + jobsFinished);
    const float whole = static_cast<float>(int64_t{phases} * jobsTotal);
    const float f = done / whole;
    // The host is told done + 1: 999 at most, so a report never passes its total.
    const int32_t value = f > 0.0f ? static_cast<int32_t>(std::min(f, 1.0f) * 1000.0f) : 0;
    ReportProgress(std::min(value, 999), 1000);
}

}  // namespace

void SetJobStartObserver(JobStartObserver observer) { startObserver = observer; }

void RunJob(int32_t kind, int32_t planMode, const JobParams& params) {
    const JobParams copy = params;
    RunJobs(kind, copy, planMode);
}

void RunJobs(int32_t kind, const JobParams& params, int32_t planMode) {
    // One second before now, so that the first progress report is due at once.
    lastProgressTime = static_cast<uint32_t>(static_cast<double>(CurrentTimeSeconds()) - 0.5);
    jobsFinished = jobsStarted = 0;
    runCancelled = 0;
    batchKind = kind;
    batchParams = params;

    const VRect region = SelectJobRegion(kind, params);
    InitTilePlan(&jobTemplate.plan, region, planMode);
    jobsTotal = jobTemplate.plan.jobCount;

    workerCount = std::max(1, PlatformProcessorCount());
    workerCount = std::min(workerCount, jobsTotal);
    workerCount = std::min(workerCount, JobRunnerMaxWorkers);
    if (UsesOneWorker(planMode)) workerCount = 1;
    // No job, or a kind that starts no thread: no events, no threads.
    if (jobsTotal <= 0 || kind == JobKindNone) return;

    CreateSlotEvents();
    if (workerCount == 0) {
        CancelBatchForFailure();
        return;
    }
    for (int32_t i = 0; i < workerCount && !runCancelled; ++i) {
        WorkerSlot& slot = workerSlots[i];
        StartJob(i, kind, params, slot.startEvent, slot.doneEvent, &slot);
    }

    PlatformEvent doneEvents[JobRunnerMaxWorkers];
    for (int32_t i = 0; i < workerCount; ++i) doneEvents[i] = workerSlots[i].doneEvent;
    runnerBusy = jobsStarted > 0 ? 1 : 0;
    while (runnerBusy) {
        const int i = PlatformWaitAnyEvent(doneEvents, workerCount);
        if (i < 0 || i >= workerCount) {
            // Without a working wait the jobs in flight cannot be drained: end the batch and
            // leave their records and events alone.
            CancelBatchForFailure();
            break;
        }
        if (JobRecord* record = workerSlots[i].record) OnJobFinished(record, &workerSlots[i]);
    }
    runnerBusy = 0;
    CloseSlotEvents();
}

void StartJob(int32_t index, int32_t kind, const JobParams& params, PlatformEvent startEvent,
              PlatformEvent doneEvent, WorkerSlot* slot) {
    auto* record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
    if (!record) {
        CancelBatchForFailure();
        return;
    }
    std::memset(record, 0, sizeof(JobRecord));
    record->jobTemplate = jobTemplate;
    record->jobTemplate.plan.jobIndex = index;
    ComputeJobTile(&record->jobTemplate.plan);
    record->kind = kind;
    if (kind == JobKindNone) {
        FreeJob(record);
        return;
    }

    const int32_t contextCount = RenderContextCount();
    if (contextCount >= 1) {
        const size_t bytes = static_cast<size_t>(contextCount) * sizeof(RenderContext);
        record->contexts = static_cast<RenderContext*>(AllocPlain(bytes));
        if (record->contexts) std::memset(record->contexts, 0, bytes);
        record->contextCount = contextCount;
    }
    // Only render jobs read cell grids, so only they get one.
    if (!record->contexts || (kind == JobKindRender && !AllocRenderCells(record, contextCount))) {
        FreeJob(record);
        CancelBatchForFailure();
        return;
    }
    InitJobRecord(record, kind, contextCount, params);

    record->status = -1;
    ++jobsStarted;
    record->startEvent = startEvent;
    record->doneEvent = doneEvent;
    PlatformResetEvent(doneEvent);
    record->status = 0;
    slot->record = record;  // complete before the start signal and the thread start
    if (!PlatformSignalEvent(startEvent)) {
        record->status = -2;
        WithdrawJob(slot);  // a worker would wait for its start for ever
        return;
    }
    if (!PlatformStartThread(&WorkerThreadProc, slot, WorkerStackSize)) {
        PlatformResetEvent(startEvent);
        WithdrawJob(slot);
    }
}

void WorkerThreadProc(void* arg) {
    auto* slot = static_cast<WorkerSlot*>(arg);
    JobRecord* record = slot->record;
    // The record was complete before this thread started, so a failed wait loses nothing.
    PlatformWaitEvent(record->startEvent);
    const int32_t kind = record->kind;
    if (kind != JobKindNone) {
        if (startObserver) startObserver(record, slot);
        if (!DispatchJob(record, kind)) RenderJobEntry(record, kind);
    }
    // The last touch of the record: from here on it belongs to the host's thread.
    PlatformSignalEvent(record->doneEvent);
}

void OnJobFinished(JobRecord* record, WorkerSlot* slot) {
    const uint32_t runMode = parameterBlock->runMode;
    if (runMode == RunModeHost) {
        if (TestHostAbort()) {
            runCancelled = 1;
            SetFailure(userCanceledErr, StepCodeCancelled);
        }
        // A row buffer that could not be grown cancels the batch the same way.
        if (GetResult() == userCanceledErr) runCancelled = 1;
    }
    // A job that ran without its working memory left its lines undone: the run must not
    // report success.
    if (record->status == JobStatusNoMemory) CancelBatchForFailure();

    if (record->kind == JobKindRender && !runCancelled) {
        bool delivered = true;
        if (runMode != RunModePreview && runMode != RunModeRenderOnly) {
            const int16_t before = GetResult();
            RequestRegion(record->jobTemplate.plan.jobTile);
            AdvanceHostState();
            const int16_t answer = GetResult();
            // The first error stays the run's result; a host that cannot deliver a tile ends
            // the batch, and nothing more is written back.
            if (before != noErr) SetResult(before);
            if (answer != noErr) {
                runCancelled = 1;
                delivered = false;
            }
        }
        if (delivered) WriteBackTile(record);
    }

    FreeJob(record);
    slot->record = nullptr;
    if (jobsStarted < jobsTotal && !runCancelled)
        StartJob(jobsStarted, batchKind, batchParams, slot->startEvent, slot->doneEvent, slot);

    ++jobsFinished;
    if (jobsFinished >= jobsTotal || (runCancelled && jobsFinished >= jobsStarted)) runnerBusy = 0;
    ReportBatchProgress(runMode);
}
