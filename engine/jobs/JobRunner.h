// The job runner: every parallel step of a run goes through RunJob, which cuts a region into
// jobs by a tile plan, runs each job on a worker thread of its own and handles every finished
// job on the host's thread (cancel test, write-back of render tiles, the next job, progress),
// through the host's side of the run handed in with the batch (JobHost).
//
// Threads: the host's thread runs RunJob and all bookkeeping, and makes every host call;
// workers only compute. Each slot has a start and a done event (auto-reset) for the batch;
// the host's thread fills a job's record before it signals the start event and starts the
// thread, and touches the record again only after the job's done event. These events are the
// only synchronisation.
#pragma once

#include <cstdint>

#include "engine/jobs/JobHost.h"
#include "engine/jobs/TilePlan.h"
#include "platform/Platform.h"

constexpr int32_t JobRunnerMaxWorkers = 100;
constexpr uint32_t WorkerStackSize = 200000;

struct WorkerSlot {
    PlatformEvent startEvent;
    PlatformEvent doneEvent;
    JobRecord* record;  // the job the slot runs; null while it runs none
};

// The runner's state of the current batch, written only on the host's thread.
struct JobBatch {
    int32_t jobsTotal;
    int32_t jobsStarted;
    int32_t jobsFinished;
    int32_t workerCount;
    uint8_t runnerBusy;
    uint8_t runCancelled;
    JobTemplate jobTemplate;
    WorkerSlot workerSlots[JobRunnerMaxWorkers];
    // The batch's own kind, parameters and host. The next job on a slot takes them from
    // here: the record of the job that has just finished is already freed by then.
    JobKind kind;
    JobParams params;
    const JobHost* host;
};
extern JobBatch jobBatch;

// Runs a batch and returns when every started job has finished and been handled.
void RunJob(JobKind kind, TilePlanMode planMode, const JobParams& params, const JobHost& host);
void StartJob(int32_t index, JobKind kind, const JobParams& params, PlatformEvent startEvent, PlatformEvent doneEvent,
              WorkerSlot* slot);
void WorkerThreadProc(void* slot);
void OnJobFinished(JobRecord* record, WorkerSlot* slot);

// The job kinds the engine runs itself, and the region a batch of a kind covers. Each module
// links one implementation of these (engine/JobDispatch.cpp unless its edition brings its own).
bool IsSpecialJobKind(JobKind kind);
bool DispatchJob(JobRecord* record, JobKind kind);  // false for a kind it does not run
VRect SelectJobRegion(JobKind kind, const JobParams& params);
// The job's tile in the image, where a dispatched job works: the plan keeps tiles relative
// to the region's top-left corner.
VRect JobTileInImage(const TilePlan& plan);

// Test seam: called on the worker with its job's record and slot just before the job runs.
using JobStartObserver = void (*)(const JobRecord* record, const WorkerSlot* slot);
void SetJobStartObserver(JobStartObserver observer);
