/*
 * Turns raw codes into job kinds and plan modes, fills default parameters and job records, and
 * does the tile arithmetic of the job runner. BuildTilePlan sets a plan's size and job count from
 * its region and mode. ComputeJobTile then derives one job's tile from whatever jobIndex the plan
 * holds. InitJobRecord and FreeJob bracket a job's life: the first copies the batch parameters
 * into the record, the second releases the record's render contexts and the record itself.
 */
#include "engine/jobs/TilePlan.h"

#include <algorithm>

#include "engine/jobs/JobHost.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/RenderCells.h"
#include "platform/MemoryRoutines.h"

bool ToJobKind(int32_t code, JobKind& kind) {
    // A code outside the listed kinds falls through to false without writing kind; the cast itself
    // is defined because the enum has a fixed int32_t base.
    switch (static_cast<JobKind>(code)) {
        case JobKind::JobKindRender:
        case JobKind::JobKindNone:
        case JobKind::JobKindPyramidReduce:
        case JobKind::JobKindPyramidReduceFloat:
        case JobKind::JobKindBoxRows:
        case JobKind::JobKindBoxColumns:
        case JobKind::JobKindBoxColumnsAlt:
        case JobKind::JobKindGaussianRows:
        case JobKind::JobKindGaussianColumns:
        case JobKind::JobKindRankEqualise:
            kind = static_cast<JobKind>(code);
            return true;
    }
    return false;
}

bool ToTilePlanMode(int32_t code, TilePlanMode& mode) {
    // This relies on the modes being numbered without gaps from 0 to 7, so one range check rejects
    // every unknown code.
    if (code < static_cast<int32_t>(TilePlanMode::TilePlanTiles) ||
        code > static_cast<int32_t>(TilePlanMode::TilePlanRowBandsSingle)) {
        return false;
    }
    mode = static_cast<TilePlanMode>(code);
    return true;
}

bool UsesOneWorker(TilePlanMode mode) {
    return mode == TilePlanMode::TilePlanRowsSingle || mode == TilePlanMode::TilePlanNone ||
           mode == TilePlanMode::TilePlanRowBandsSingle;
}

void InitJobParams(JobParams* params, void* argument) {
    *params = JobParams{};
    params->image = nullptr;
    params->level = -1;
    params->region = VRect{0, 0, 0, 0};
    params->filterImage = nullptr;
    params->destImage = nullptr;
    params->lineMode = 1;
    params->sigma = 1.0f;
    params->callerArgument = argument;
}

void InitTilePlan(TilePlan* plan, const VRect& region, TilePlanMode planMode) {
    // BuildTilePlan reads tileSize but never sets it, so it must be set here first; a plan rebuilt
    // by BuildTilePlan alone keeps its old tile size.
    plan->tileSize = TilePlanTileSize;
    BuildTilePlan(plan, region, planMode);
}

void BuildTilePlan(TilePlan* plan, const VRect& region, TilePlanMode planMode) {
    plan->cellStride = -1;
    plan->region = region;
    // An inverted region holds no pixels: it gives no jobs rather than negative counts.
    const int32_t w = std::max(0, region.right - region.left);
    const int32_t h = std::max(0, region.bottom - region.top);
    plan->width = w;
    plan->height = h;
    plan->planMode = planMode;
    switch (planMode) {
        case TilePlanMode::TilePlanTiles:
            // Example: a 300 x 200 region with 128-pixel tiles gives 3 tiles across, 2 down and 6
            // jobs; an empty region gives 0 jobs because CeilDiv(0, 128) is 0.
            plan->tilesAcross = CeilDiv(w, plan->tileSize);
            plan->jobCount = CeilDiv(h, plan->tileSize) * plan->tilesAcross;
            break;
        case TilePlanMode::TilePlanRowsSingle:
        case TilePlanMode::TilePlanRows:
            plan->tilesAcross = 1;
            plan->jobCount = h;
            break;
        case TilePlanMode::TilePlanColumns:
            plan->tilesAcross = w;
            plan->jobCount = w;
            break;
        case TilePlanMode::TilePlanRowBands:
        case TilePlanMode::TilePlanRowBandsSingle:
            plan->tilesAcross = 1;
            // A band plan over 200 rows gives CeilDiv(200, 64) = 4 bands, and the last band has 8
            // rows.
            plan->jobCount = CeilDiv(h, TilePlanBandSize);
            break;
        case TilePlanMode::TilePlanColumnBands:
            plan->tilesAcross = CeilDiv(w, TilePlanBandSize);
            plan->jobCount = plan->tilesAcross;
            break;
        default:  // TilePlanMode::TilePlanNone keeps the counts it held
            break;
    }
    // Resetting the index and marking the tile with -1 leaves a template; each job's copy then
    // computes its own tile.
    plan->jobIndex = 0;
    plan->jobTile = VRect{-1, -1, -1, -1};
}

void ComputeJobTile(TilePlan* plan) {
    const int32_t n = plan->jobIndex;
    const int32_t w = plan->width;
    const int32_t h = plan->height;
    switch (plan->planMode) {
        case TilePlanMode::TilePlanTiles: {
            const int32_t t = plan->tileSize;
            // Tiles are numbered row-major: with 3 tiles across, job 5 is row 1, column 2.
            const int32_t row = n / plan->tilesAcross;
            const int32_t col = n - row * plan->tilesAcross;
            const int32_t columns = CeilDiv(w, t);
            const int32_t rows = CeilDiv(h, t);
            // Only the last column and the last row are short: for 300 x 200, job 5 is 44 x 72,
            // with tile {128, 256, 200, 300} as top, left, bottom, right.
            const int32_t tileW = col >= columns - 1 ? w - (columns - 1) * t : t;
            const int32_t tileH = row >= rows - 1 ? h - (rows - 1) * t : t;
            plan->jobTile = VRect{row * t, col * t, row * t + tileH, col * t + tileW};
            break;
        }
        case TilePlanMode::TilePlanRowsSingle:
        case TilePlanMode::TilePlanRows:
            plan->jobTile = VRect{n, 0, n + 1, w};
            break;
        case TilePlanMode::TilePlanColumns:
            plan->jobTile = VRect{0, n, h, n + 1};
            break;
        case TilePlanMode::TilePlanRowBands:
        case TilePlanMode::TilePlanRowBandsSingle: {
            // tilesAcross is 1 in band plans, so band equals the index; min clips the last band,
            // so band 3 of 200 rows spans rows 192 to 200.
            const int32_t band = n / plan->tilesAcross;
            plan->jobTile = VRect{band * TilePlanBandSize, 0, std::min(h, band * TilePlanBandSize + TilePlanBandSize), w};
            break;
        }
        case TilePlanMode::TilePlanColumnBands: {
            // This is n modulo tilesAcross, which is n itself for every index below jobCount.
            const int32_t band = n - (n / plan->tilesAcross) * plan->tilesAcross;
            plan->jobTile = VRect{0, band * TilePlanBandSize, h, std::min(w, band * TilePlanBandSize + TilePlanBandSize)};
            break;
        }
        default:  // TilePlanMode::TilePlanNone leaves the tile as it was
            break;
    }
}

int32_t TileCount(int32_t width, int32_t height, int32_t tileSize) {
    return CeilDiv(width, tileSize) * CeilDiv(height, tileSize);
}

// Rounds up for a positive b and a non-negative a: CeilDiv(300, 128) is 3 and CeilDiv(0, 128) is
// 0.
int32_t CeilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

int32_t TileExtent(int32_t i, int32_t n, int32_t t) {
    const int32_t count = CeilDiv(n, t);
    // For 300 pixels cut by 128, tiles 0 and 1 are 128 wide and tile 2 is 300 - 256 = 44.
    return i >= count - 1 ? n - (count - 1) * t : t;
}

void InitJobRecord(JobRecord* record, JobKind kind, int32_t contextCount, const JobParams& params) {
    // Only the kind, source, context count and parameters are set; the status, template, events
    // and contexts are left for the caller to fill.
    record->kind = kind;
    // Only render batches carry a run, so jobs of every other kind get no source.
    record->source = params.run ? params.run->source : nullptr;
    record->contextCount = contextCount;
    record->params = params;
}

void FreeJob(JobRecord* record) {
    if (!record) return;
    // The cell grids are freed first, while contextCount still says how many contexts hold them.
    if (record->contexts) FreeRenderCells(record->contexts, record->contextCount);
    FreeAndClear(&record->contexts);
    // This clears only the function's own copy of the pointer; the caller's copy still holds the
    // freed address and must not be used again.
    FreeAndClear(&record);
}
