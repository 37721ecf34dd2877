/*
 * Builds, sizes and reads the corner grids of render jobs, and supplies the cell services that the
 * editions' corner hooks use. AllocRenderCells or AllocRenderCellsUncleared sets the tile plan's
 * grid size and gives each context a grid. An uncleared grid goes through ClearHandedOverCells on
 * the worker before CellAt reads it, and FreeRenderCells releases it. MapPixelToTexture,
 * InitRenderCell and MarkCellOutside set up a corner cell, while CornerKey and the midpoint
 * helpers compare and combine cells. BeginCornerSample starts each corner sample from the pixel's
 * lower-right cell.
 */
#include "engine/render/RenderCells.h"

#include <cmath>
#include <cstring>

#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/PixelEvaluation.h"
#include "platform/MemoryRoutines.h"

// Example: kind CellKindDefault (-7), state CellStateMapped (2) and outside 0 give 2*1181 - 7*311
// = 185. The same cell with outside 1 gives 185 + 2099 = 2284. An unmapped default cell gives
// -2177.
int32_t CornerKey(const RenderCell& cell) {
    // The integer part wraps as 32-bit arithmetic would; editions only ever store small values.
    const uint32_t mixed = static_cast<uint32_t>(cell.state) * 1181u + static_cast<uint32_t>(cell.kind) * 311u;
    const double key = static_cast<double>(static_cast<float>(static_cast<int32_t>(mixed))) +
                       static_cast<double>(static_cast<float>(cell.outside)) * 2099.0;
    return static_cast<int32_t>(key);
}

int32_t RenderContextCount() { return 1; }

namespace {

// Bytes of one context's grid, taken from the plan's current size, so it is meaningful only after
// AllocGrids has set cellStride and cellRows.
size_t GridBytes(const TilePlan& plan) {
    return static_cast<size_t>(plan.cellStride) * static_cast<size_t>(plan.cellRows) * sizeof(RenderCell);
}

bool AllocGrids(JobRecord* job, int32_t contextCount, bool cleared) {
    TilePlan& plan = job->jobTemplate.plan;
    const VRect& tile = plan.jobTile;
    for (int32_t i = 0; i < contextCount; ++i) {
        // One more row and column than the tile's extent. CellAt's +1 offset puts corner left - 1
        // at column 0, so corners left - 1 through right fit. Every context gets the same size.
        plan.cellRows = tile.bottom - tile.top + 2;
        plan.cellStride = tile.right - tile.left + 2;
        RenderContext& context = job->contexts[i];
        const size_t bytes = GridBytes(plan);
        context.cells = static_cast<RenderCell*>(cleared ? GlobalAllocLocked(bytes) : GlobalAllocLockedUncleared(bytes));
        // A null grid never counts as uncleared, so ClearHandedOverCells skips it.
        context.cellsUncleared = context.cells && !cleared ? 1 : 0;
        context.job = job;
        // A failure stops the loop here, and grids already given to earlier contexts stay
        // allocated.
        if (!context.cells) return false;
    }
    return true;
}

}  // namespace

bool AllocRenderCells(JobRecord* job, int32_t contextCount) { return AllocGrids(job, contextCount, true); }

bool AllocRenderCellsUncleared(JobRecord* job, int32_t contextCount) { return AllocGrids(job, contextCount, false); }

void ClearHandedOverCells(JobRecord* job) {
    for (int32_t i = 0; i < job->contextCount; ++i) {
        RenderContext& context = job->contexts[i];
        if (!context.cells || !context.cellsUncleared) continue;
        // Clearing drops the flag, so a second call leaves this grid alone.
        std::memset(context.cells, 0, GridBytes(job->jobTemplate.plan));
        context.cellsUncleared = 0;
    }
}

void FreeRenderCells(RenderContext* contexts, int32_t contextCount) {
    if (!contexts) return;
    for (int32_t i = 0; i < contextCount; ++i) {
        void* cells = contexts[i].cells;
        // FreeGlobalBlock is handed a local copy of the pointer, so the context's own pointer is
        // cleared on the next line.
        FreeGlobalBlock(&cells);
        contexts[i].cells = nullptr;
    }
}

RenderCell* CellAt(const RenderContext* context, int32_t x, int32_t y) {
    if (!context->cells || !context->job) return nullptr;
    const TilePlan& plan = context->job->jobTemplate.plan;
    // A corner left of or above the grid gives a negative index, which the unsigned cast turns
    // into a huge value. One comparison per axis therefore rejects both sides.
    const uint32_t column = static_cast<uint32_t>(x - plan.jobTile.left + 1);
    const uint32_t row = static_cast<uint32_t>(y - plan.jobTile.top + 1);
    if (column >= static_cast<uint32_t>(plan.cellStride) || row >= static_cast<uint32_t>(plan.cellRows))
        return nullptr;
    return context->cells + static_cast<size_t>(row) * static_cast<uint32_t>(plan.cellStride) + column;
}

RegionMapping RegionMappingOf(const RenderContext& context, const ImagePyramid* image) {
    return RegionMapping{context.samplingFactor, context.regionOffsetX, context.regionOffsetY, image};
}

void MapPixelToTexture(float x, float y, const RegionMapping& mapping, float* u, float* v) {
    // Example: x = 3, samplingFactor 2 and offsetX 1 give px = 7.5 and u = 16 * halfTexelU.
    const float px = x * static_cast<float>(mapping.samplingFactor) + static_cast<float>(mapping.offsetX) + 0.5f;
    const float py = y * static_cast<float>(mapping.samplingFactor) + static_cast<float>(mapping.offsetY) + 0.5f;
    const ImagePyramid* image = mapping.image;
    // Twice the position plus one half-texel: the right-hand (lower) edge of the image pixel.
    *u = ((px + 1.0f) + px) * image->halfTexelU;
    *v = ((py + 1.0f) + py) * image->halfTexelV;
}

void InitRenderCell(RenderCell* cell, float u, float v) {
    // -1 means no source position yet. The midpoint helpers treat -1 as missing, and
    // MarkCellOutside counts it as outside.
    cell->srcU = -1.0f;
    cell->srcV = -1.0f;
    cell->cellReservedA = 0;
    cell->cellReservedB = 0;
    cell->ownU = u;
    cell->ownV = v;
    cell->kind = CellKindDefault;
    cell->state = CellStateUnmapped;
    cell->outside = 0;
    cell->marker = 0;
}

void MarkCellOutside(RenderCell* cell) {
    // A NaN coordinate fails every comparison and is not marked outside.
    const bool outside = cell->srcU < 0.0f || cell->srcU > 1.0f || cell->srcV < 0.0f || cell->srcV > 1.0f;
    cell->outside = outside ? 1 : 0;
}

bool IsMarkerCell(RenderCell* cell) {
    const bool marker = cell->kind == CellKindMarker;
    cell->marker = marker ? 1 : 0;
    return marker;
}

void CellBackgroundColour(const RenderCell* cell, const RenderContext* /*context*/, float colour[4]) {
    if (cell->kind == CellKindMarker) {
        colour[0] = 1.0f;
        colour[1] = 0.0f;
        colour[2] = 1.0f;
        colour[3] = 1.0f;
    } else {
        colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    }
}

namespace {

// The midpoint of a pair more than half the image apart, met across the edge of a wrapping
// image; false for a closer pair.
bool MidpointAcrossEdge(float a, float b, double* m) {
    const float smaller = a < b ? a : b;
    const float larger = a < b ? b : a;
    // The negated test makes a NaN gap count as a close pair. Example: for a = 0.95 and b = 0.15
    // the gap 0.8 exceeds 0.5, so m = (0.15 + 1 + 0.95) / 2 = 1.05.
    if (!(larger - smaller > 0.5f)) return false;
    *m = static_cast<float>((static_cast<double>(smaller) + 1.0 + static_cast<double>(larger)) * 0.5);
    return true;
}

}  // namespace

float WrapMidpoint(float a, float b, TapEdgeMode wrap) {
    // A -1 coordinate is missing and the other one is returned, so two missing coordinates give
    // -1.
    if (a == -1.0f) return b;
    if (b == -1.0f) return a;
    double m = 0.0;
    if (wrap != TapEdgeMode::TapEdgeClamp && MidpointAcrossEdge(a, b, &m)) {
        const float mf = static_cast<float>(m);
        if (!std::isfinite(mf)) return mf;
        // Folds into [0, 1): 1.05 becomes 0.05, and -0.25 becomes -0.25 - trunc(-1.25) = 0.75.
        return mf >= 0.0f ? mf - std::trunc(mf) : mf - std::trunc(mf - 1.0f);
    }
    return (a + b) * 0.5f;
}

float WrapMidpointSimple(float a, float b, TapEdgeMode wrap) {
    if (a == -1.0f) return b;
    if (b == -1.0f) return a;
    double m = 0.0;
    // Wraps only when taps wrap both ways, and the result may lie above 1, for example 1.05 for
    // 0.95 and 0.15.
    if (wrap == TapEdgeMode::TapEdgeWrapBoth && MidpointAcrossEdge(a, b, &m)) return static_cast<float>(m);
    return (a + b) * 0.5f;
}

bool BeginCornerSample(int32_t x, int32_t y, RenderContext* context, PixelEvaluation* evaluation,
                       RenderCell* scratch, int32_t flag) {
    // A corner outside the grid leaves the scratch cell holding whatever it held before.
    if (const RenderCell* cell = CellAt(context, x, y)) *scratch = *cell;
    SamplerState& state = context->samplerState;
    state.cellWordA = scratch->cellReservedB;
    state.cellWordB = scratch->cellReservedA;
    state.cornerFlag = static_cast<uint8_t>(flag);
    state.forceIsotropic = 0;
    // IsMarkerCell also writes the scratch cell's marker flag. A marker cell has already had its
    // words and flag copied into the sampler state when this returns false.
    if (IsMarkerCell(scratch)) {
        CellBackgroundColour(scratch, context, evaluation->colour);
        return false;
    }
    return true;
}
