/*
 * Renders the working rectangle as render jobs. RunRenderPass hands a tile plan to the job runner.
 * Each worker job sets up its first context from the run settings, maps every corner of its tile
 * into the context's cell grid, then evaluates each pixel from those cells. The corner grid must
 * be complete before RenderTilePixels runs, because each pixel reads cells to its left and above
 * as well as its own.
 */
#include "engine/render/TileRenderJob.h"

#include "engine/jobs/JobHost.h"
#include "engine/jobs/JobRunner.h"
#include "engine/jobs/TilePlan.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"

void RunRenderPass(void* callerArgument, const RunSettings& run, const JobHost& host) {
    JobParams params;
    InitJobParams(&params, callerArgument);
    params.run = &run;
    RunJob(JobKind::JobKindRender, TilePlanMode::TilePlanTiles, params, host);
}

void RenderJobEntry(JobRecord* job, JobKind kind) {
    // A null job or any other kind returns without touching cells.
    if (!job || kind != JobKind::JobKindRender) return;
    ClearHandedOverCells(job);
    RenderTileJob(job);
}

void RenderTileJob(JobRecord* job) {
    RenderContext* context = &job->contexts[0];
    InitRenderContext(context, job);
    MapCornerGrid(context, job);
    RenderTilePixels(job);
}

void InitRenderContext(RenderContext* context, JobRecord* job) {
    // Read on the worker: none of these change while a batch runs.
    const RunSettings* run = job->params.run;
    context->source = job->source;
    context->job = job;
    InitSamplerState(&context->samplerState);
    // Without run settings the context uses factor 1, no region offset and no row buffer.
    context->samplingFactor = run ? run->samplingFactor : 1;
    context->regionOffsetX = run ? run->regionOffsetX : 0;
    context->regionOffsetY = run ? run->regionOffsetY : 0;
    context->rowBuffer = run ? run->rowBuffer : nullptr;
}

void MapCornerGrid(RenderContext* context, JobRecord* job) {
    const VRect& tile = job->jobTemplate.plan.jobTile;
    const RegionMapping mapping = RegionMappingOf(*context, job->source);
    // Starts one row and one column before the tile, so the tile's first row and column of pixels
    // find their upper and left corners.
    for (int32_t y = tile.top - 1; y <= tile.bottom; ++y) {
        for (int32_t x = tile.left - 1; x <= tile.right; ++x) {
            MapCorner(static_cast<float>(x), static_cast<float>(y), mapping, context, CellAt(context, x, y), job);
        }
    }
}

void RenderTilePixels(JobRecord* job) {
    RenderContext* context = &job->contexts[0];
    const VRect& tile = job->jobTemplate.plan.jobTile;
    const PixelJob pixelJob{RenderBlur, context, job->source, job};
    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        for (int32_t x = tile.left; x < tile.right; ++x) {
            PixelEvaluation evaluation{};
            RenderPixel(pixelJob, x, y, EvaluationStrategy::EvaluationAdaptive, &evaluation);
            // A pixel whose cell the grid does not hold keeps its colour nowhere.
            if (RenderCell* cell = CellAt(context, x, y)) {
                for (int i = 0; i < 4; ++i) cell->colour[i] = evaluation.colour[i];
            }
        }
    }
}
