// A serial form of the job runner: every job of a batch is built, run and finished one after
// the other on the calling thread, in job-index order, with no events and no threads; and the
// processor count. The batch's counters and template are the runner's own (jobBatch). No
// cancel test and no progress report happen, and the batch's cancel flag is neither reset nor
// read. The calling thread must be the host's whenever the batch renders, since finished
// tiles go to the host as they are done.
#pragma once

#include <cstdint>

#include "engine/jobs/JobHost.h"
#include "engine/jobs/TilePlan.h"
#include "shell/JobHostServices.h"

// The whole batch. A job that cannot be allocated, or whose tile the host cannot deliver,
// ends it (the first with the result word -128 and StepCodeJobRunnerFailed): a run is never
// told success with tiles missing.
void RunJobsSerial(JobKind kind, const JobParams& params, TilePlanMode planMode, const JobHost& host = ShellJobHost());
// Builds job `index` of the current batch, runs it and finishes it; false when the batch
// must stop.
bool RunJobSynchronously(int32_t index, JobKind kind, const JobParams& params, const JobHost& host = ShellJobHost());
// A finished job: a render job's tile requested (outside preview and render-only runs) and
// written back; the record freed and counted. False when the host could not deliver the tile
// (nothing is written back then).
bool FinishJobSynchronously(JobRecord* record, const JobHost& host = ShellJobHost());
// The system's processor count, at least 1.
int32_t ProcessorCount();
