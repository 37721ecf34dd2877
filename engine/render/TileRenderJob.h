// The render pass: the working rectangle is rendered as jobs of the job runner, one job per
// 128 x 128 tile. A job maps every corner of its tile's pixel grid through the edition's
// corner mapping, then evaluates every pixel from its four corner cells and keeps the colour
// in the pixel's lower-right cell, from where the write-back takes it once the job is done.
//
// Jobs run on worker threads at the same time. Each writes only its own render context and
// cell grid; the source image, the edition's fill images and the run's values that the
// context copies are only read while the pass runs.
#pragma once

#include <cstdint>

#include "engine/jobs/TilePlan.h"

struct JobHost;
struct JobRecord;
struct RenderContext;
struct RunSettings;

// One batch of render jobs over the run's working rectangle, written back through the host's
// side as they finish. The argument travels to the write-back (the preview buffer of a
// preview run; null otherwise); the run's settings must stay unchanged until it returns.
void RunRenderPass(void* callerArgument, const RunSettings& run, const JobHost& host);

// The worker's entry for the job kinds the dispatch leaves: renders a render job's tile and
// ignores every other kind.
void RenderJobEntry(JobRecord* job, JobKind kind);
void RenderTileJob(JobRecord* job);
// Points the context at the job's source image and takes its copies of the run's values
// (the defaults of no run when the job has none).
void InitRenderContext(RenderContext* context, JobRecord* job);
// Maps corners top - 1 .. bottom by left - 1 .. right of the job's tile, rows outer.
void MapCornerGrid(RenderContext* context, JobRecord* job);
// Evaluates every pixel of the job's tile into its lower-right cell.
void RenderTilePixels(JobRecord* job);
