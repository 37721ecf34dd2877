#include "extras/SerialJobRunner.h"

#include <algorithm>
#include <cstring>

#include "engine/jobs/JobRunner.h"
#include "engine/render/RenderCells.h"
#include "engine/render/TileRenderJob.h"
#include "platform/MemoryRoutines.h"
#include "platform/Platform.h"

void RunJobsSerial(JobKind kind, const JobParams& params, TilePlanMode planMode, const JobHost& host) {
    JobBatch& batch = jobBatch;
    host.batchStarting(host.context);
    batch.jobsFinished = 0;
    batch.jobsStarted = 0;
    batch.kind = kind;
    batch.params = params;
    batch.host = &host;

    const VRect region = SelectJobRegion(kind, params);
    InitTilePlan(&batch.jobTemplate.plan, region, planMode);
    batch.jobsTotal = batch.jobTemplate.plan.jobCount;
    // The parallel runner's worker count, kept for whoever reads the batch; one thread runs here.
    batch.workerCount = std::min({std::max(1, ProcessorCount()), std::max(batch.jobsTotal, 0), JobRunnerMaxWorkers});
    if (UsesOneWorker(planMode)) batch.workerCount = 1;

    batch.runnerBusy = batch.jobsTotal > 0 ? 1 : 0;
    for (int32_t i = 0; i < batch.jobsTotal; ++i) {
        if (!RunJobSynchronously(i, kind, params, host)) break;
    }
    batch.runnerBusy = 0;
}

bool RunJobSynchronously(int32_t index, JobKind kind, const JobParams& params, const JobHost& host) {
    JobBatch& batch = jobBatch;
    auto* record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
    if (!record) {
        host.reportFailure(host.context);
        return false;
    }
    std::memset(record, 0, sizeof(JobRecord));
    record->jobTemplate = batch.jobTemplate;
    record->jobTemplate.plan.jobIndex = index;
    ComputeJobTile(&record->jobTemplate.plan);
    record->kind = kind;

    const int32_t contextCount = RenderContextCount();
    if (contextCount >= 1) {
        const size_t bytes = static_cast<size_t>(contextCount) * sizeof(RenderContext);
        record->contexts = static_cast<RenderContext*>(AllocPlain(bytes));
        if (record->contexts) std::memset(record->contexts, 0, bytes);
        record->contextCount = contextCount;
    }
    // Only render jobs read cell grids, so only they get one.
    if (!record->contexts || (kind == JobKind::JobKindRender && !AllocRenderCells(record, contextCount))) {
        FreeJob(record);
        host.reportFailure(host.context);
        return false;
    }
    InitJobRecord(record, kind, contextCount, params);
    ++batch.jobsStarted;

    if (kind != JobKind::JobKindNone) {
        if (!DispatchJob(record, kind)) RenderJobEntry(record, kind);
    }
    // A job that ran without its working memory left its lines undone.
    const bool complete = record->status != JobStatusNoMemory;
    if (!complete) host.reportFailure(host.context);
    const bool delivered = FinishJobSynchronously(record, host);
    return complete && delivered;
}

bool FinishJobSynchronously(JobRecord* record, const JobHost& host) {
    if (!record) return true;
    JobBatch& batch = jobBatch;
    bool delivered = true;
    if (record->kind == JobKind::JobKindRender) {
        // The host asks for nothing in a preview or render-only run; a tile it could not
        // deliver is not written into the buffers of the one before.
        delivered = host.importTile(host.context, record->jobTemplate.plan.jobTile);
        if (delivered) host.writeBack(host.context, record);
    }
    FreeJob(record);
    ++batch.jobsFinished;
    if (batch.jobsFinished >= batch.jobsTotal) batch.runnerBusy = 0;
    return delivered;
}

int32_t ProcessorCount() { return std::max(1, PlatformProcessorCount()); }
