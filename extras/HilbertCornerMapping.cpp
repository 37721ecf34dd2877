#include "extras/HilbertCornerMapping.h"

#include "engine/jobs/TilePlan.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/RenderCells.h"
#include "extras/CurveOrder.h"
#include "extras/ExtendedRenderContext.h"

void FillCornerOrder(ExtendedRenderContext* context) {
    for (int32_t i = 0; i < HilbertBlockCorners; ++i)
        HilbertIndexToXY(HilbertBlockSize, i, &context->cornerOrder[i][0], &context->cornerOrder[i][1]);
}

void VisitCornersHilbert(ExtendedRenderContext* context, JobRecord* job, HilbertCornerVisitor visitor, void* user) {
    const VRect& tile = job->jobTemplate.plan.jobTile;
    for (int32_t y = tile.top - 1; y <= tile.bottom; y += HilbertBlockSize) {
        for (int32_t x = tile.left - 1; x <= tile.right; x += HilbertBlockSize) {
            context->blockPhase = BlockPhase(x, y);
            for (int32_t i = 0; i < HilbertBlockCorners; ++i) {
                int32_t bx = context->cornerOrder[i][0];
                int32_t by = context->cornerOrder[i][1];
                if (context->mirrorX) bx = HilbertBlockSize - 1 - bx;
                if (context->mirrorY) by = HilbertBlockSize - 1 - by;
                const int32_t cx = x + bx;
                const int32_t cy = y + by;
                if (cx > tile.right || cy > tile.bottom) continue;
                context->positionHash = CornerPositionHash(cx, cy);
                visitor(user, context, job, cx, cy);
            }
        }
    }
}

namespace {

void MapOneCorner(void* /*user*/, ExtendedRenderContext* context, JobRecord* job, int32_t x, int32_t y) {
    RenderContext* base = &context->base;
    RenderCell* cell = CellAt(base, x, y);
    if (!cell) return;
    MapCorner(static_cast<float>(x), static_cast<float>(y), RegionMappingOf(*base, job->source), base, cell, job);
}

}  // namespace

void MapCornerGridHilbert(void* /*ignored*/, ExtendedRenderContext* context, JobRecord* job) {
    FillCornerOrder(context);
    context->mappingBusy = 1;
    VisitCornersHilbert(context, job, &MapOneCorner, nullptr);
    context->mappingBusy = 0;
}

double BlockPhase(int32_t x, int32_t y) {
    // The remainder takes the sign of the sum: the block at (-1, -1) gets -0.198.
    const int64_t sum = int64_t{x} * 79 + int64_t{y} * 119;
    return static_cast<double>(static_cast<int32_t>(sum % 1000)) * 0.001;
}

uint32_t CornerPositionHash(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) * 7607u) ^ (static_cast<uint32_t>(y) * 661u);
}
