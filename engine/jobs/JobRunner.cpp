#include "engine/jobs/JobRunner.h"

#include <algorithm>
#include <cstring>

#include "engine/render/RenderCells.h"
#include "engine/render/TileRenderJob.h"
#include "platform/MemoryRoutines.h"

JobBatch jobBatch{};

namespace {

JobStartObserver startObserver = nullptr;

// A job that cannot be allocated, signalled or started ends the batch as a cancel does, and
// the result word says so: the host must not take a run with missing tiles or levels for a
// success.
void CancelBatchForFailure() {
    jobBatch.runCancelled = 1;
    jobBatch.host->reportFailure(jobBatch.host->context);
}

// Gives each slot its pair of events. A slot whose events cannot both be made is dropped, so
// the batch runs on fewer slots; with none left it cannot run at all.
void CreateSlotEvents() {
    int32_t ready = 0;
    for (int32_t i = 0; i < jobBatch.workerCount; ++i) {
        PlatformEvent start = PlatformCreateEvent();
        PlatformEvent done = PlatformCreateEvent();
        if (!start || !done) {
            PlatformCloseEvent(start);
            PlatformCloseEvent(done);
            continue;
        }
        jobBatch.workerSlots[ready++] = WorkerSlot{start, done, nullptr};
    }
    jobBatch.workerCount = ready;
}

// A slot whose job is still in flight (only after a failed wait) keeps its events and its
// record: its worker may still use them, and a leak is better than pulling them away.
void CloseSlotEvents() {
    for (int32_t i = 0; i < jobBatch.workerCount; ++i) {
        WorkerSlot& slot = jobBatch.workerSlots[i];
        if (slot.record) continue;
        PlatformCloseEvent(slot.startEvent);
        PlatformCloseEvent(slot.doneEvent);
        slot = WorkerSlot{nullptr, nullptr, nullptr};
    }
}

// Takes back a job that was counted and stored in its slot but could not be set running.
void WithdrawJob(WorkerSlot* slot) {
    --jobBatch.jobsStarted;
    FreeJob(slot->record);
    slot->record = nullptr;
    CancelBatchForFailure();
}

}  // namespace

void SetJobStartObserver(JobStartObserver observer) { startObserver = observer; }

namespace {

// The batch itself, on its own copy of the parameters.
void RunJobs(JobKind kind, const JobParams& params, TilePlanMode planMode, const JobHost& host) {
    JobBatch& batch = jobBatch;
    batch.host = &host;
    host.batchStarting(host.context);
    batch.jobsFinished = batch.jobsStarted = 0;
    batch.runCancelled = 0;
    batch.kind = kind;
    batch.params = params;

    const VRect region = SelectJobRegion(kind, params);
    InitTilePlan(&batch.jobTemplate.plan, region, planMode);
    batch.jobsTotal = batch.jobTemplate.plan.jobCount;

    batch.workerCount = std::max(1, PlatformProcessorCount());
    batch.workerCount = std::min(batch.workerCount, batch.jobsTotal);
    batch.workerCount = std::min(batch.workerCount, JobRunnerMaxWorkers);
    if (UsesOneWorker(planMode)) batch.workerCount = 1;
    // No job, or a kind that starts no thread: no events, no threads.
    if (batch.jobsTotal <= 0 || kind == JobKind::JobKindNone) return;

    CreateSlotEvents();
    if (batch.workerCount == 0) {
        CancelBatchForFailure();
        return;
    }
    for (int32_t i = 0; i < batch.workerCount && !batch.runCancelled; ++i) {
        WorkerSlot& slot = batch.workerSlots[i];
        StartJob(i, kind, params, slot.startEvent, slot.doneEvent, &slot);
    }

    PlatformEvent doneEvents[JobRunnerMaxWorkers];
    for (int32_t i = 0; i < batch.workerCount; ++i) doneEvents[i] = batch.workerSlots[i].doneEvent;
    batch.runnerBusy = batch.jobsStarted > 0 ? 1 : 0;
    while (batch.runnerBusy) {
        const int i = PlatformWaitAnyEvent(doneEvents, batch.workerCount);
        if (i < 0 || i >= batch.workerCount) {
            // Without a working wait the jobs in flight cannot be drained: end the batch and
            // leave their records and events alone.
            CancelBatchForFailure();
            break;
        }
        if (JobRecord* record = batch.workerSlots[i].record) OnJobFinished(record, &batch.workerSlots[i]);
    }
    batch.runnerBusy = 0;
    CloseSlotEvents();
}

}  // namespace

VRect JobTileInImage(const TilePlan& plan) {
    return VRect{plan.jobTile.top + plan.region.top, plan.jobTile.left + plan.region.left,
                 plan.jobTile.bottom + plan.region.top, plan.jobTile.right + plan.region.left};
}

void RunJob(JobKind kind, TilePlanMode planMode, const JobParams& params, const JobHost& host) {
    const JobParams copy = params;
    RunJobs(kind, copy, planMode, host);
}

void StartJob(int32_t index, JobKind kind, const JobParams& params, PlatformEvent startEvent, PlatformEvent doneEvent,
              WorkerSlot* slot) {
    auto* record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
    if (!record) {
        CancelBatchForFailure();
        return;
    }
    std::memset(record, 0, sizeof(JobRecord));
    record->jobTemplate = jobBatch.jobTemplate;
    record->jobTemplate.plan.jobIndex = index;
    ComputeJobTile(&record->jobTemplate.plan);
    record->kind = kind;
    if (kind == JobKind::JobKindNone) {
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
    // Only render jobs read cell grids, so only they get one; the job clears it on its worker.
    if (!record->contexts || (kind == JobKind::JobKindRender && !AllocRenderCellsUncleared(record, contextCount))) {
        FreeJob(record);
        CancelBatchForFailure();
        return;
    }
    InitJobRecord(record, kind, contextCount, params);

    record->status = -1;
    ++jobBatch.jobsStarted;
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
    const JobKind kind = record->kind;
    if (kind != JobKind::JobKindNone) {
        if (startObserver) startObserver(record, slot);
        if (!DispatchJob(record, kind)) RenderJobEntry(record, kind);
    }
    // The last touch of the record: from here on it belongs to the host's thread.
    PlatformSignalEvent(record->doneEvent);
}

void OnJobFinished(JobRecord* record, WorkerSlot* slot) {
    JobBatch& batch = jobBatch;
    const JobHost& host = *batch.host;
    if (host.cancelRequested(host.context)) batch.runCancelled = 1;
    // A job that ran without its working memory left its lines undone: the run must not
    // report success.
    if (record->status == JobStatusNoMemory) CancelBatchForFailure();

    if (record->kind == JobKind::JobKindRender && !batch.runCancelled) {
        // A host that cannot deliver a tile ends the batch, and nothing more is written back.
        if (host.importTile(host.context, record->jobTemplate.plan.jobTile)) {
            host.writeBack(host.context, record);
        } else {
            batch.runCancelled = 1;
        }
    }

    FreeJob(record);
    slot->record = nullptr;
    if (batch.jobsStarted < batch.jobsTotal && !batch.runCancelled)
        StartJob(batch.jobsStarted, batch.kind, batch.params, slot->startEvent, slot->doneEvent, slot);

    ++batch.jobsFinished;
    if (batch.jobsFinished >= batch.jobsTotal || (batch.runCancelled && batch.jobsFinished >= batch.jobsStarted))
        batch.runnerBusy = 0;
    host.reportProgress(host.context, batch.jobsFinished, batch.jobsTotal);
}
