// A render job built by hand for one tile of a region, with its cell grid: the render tests'
// and the editions' corner tests' common start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/jobs/TilePlan.h"
#include "engine/render/RenderCells.h"
#include "platform/MemoryRoutines.h"

namespace render_test {

// A render job for job `index` of `region` cut into 128 x 128 tiles, with its cell grid; or,
// given only a tile, a job on that tile in a plan that reaches from the origin to the tile's
// far corner.
struct TileJob {
    JobRecord* record = nullptr;

    TileJob(const VRect& region, int32_t index, ImagePyramid* source) {
        Begin(region, source);
        record->jobTemplate.plan.jobIndex = index;
        ComputeJobTile(&record->jobTemplate.plan);
        AddCells();
    }
    TileJob(const VRect& tile, ImagePyramid* source) {
        Begin(VRect{0, 0, tile.bottom, tile.right}, source);
        record->jobTemplate.plan.jobTile = tile;
        AddCells();
    }
    ~TileJob() { FreeJob(record); }
    TileJob(const TileJob&) = delete;
    TileJob& operator=(const TileJob&) = delete;

    RenderContext* Context() { return &record->contexts[0]; }
    const VRect& Tile() const { return record->jobTemplate.plan.jobTile; }
    RenderCell* Cell(int32_t x, int32_t y) { return CellAt(Context(), x, y); }

private:
    void Begin(const VRect& region, ImagePyramid* source) {
        record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
        std::memset(record, 0, sizeof(JobRecord));
        InitTilePlan(&record->jobTemplate.plan, region, TilePlanMode::TilePlanTiles);
        record->kind = JobKind::JobKindRender;
        record->source = source;
    }
    // One render context and the cell grid of the job's tile.
    void AddCells() {
        record->contexts = static_cast<RenderContext*>(AllocPlain(sizeof(RenderContext)));
        std::memset(record->contexts, 0, sizeof(RenderContext));
        record->contextCount = 1;
        EXPECT_TRUE(AllocRenderCells(record, 1));
    }
};

}  // namespace render_test
