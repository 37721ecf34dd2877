// A render job built by hand for one tile of a region, with its cell grid: the render tests'
// and the editions' corner tests' common start.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/jobs/TilePlan.h"
#include "engine/render/RenderCells.h"
#include "platform/MemoryRoutines.h"

namespace render_test {

// A render job for job `index` of `region` cut into 128 x 128 tiles, with its cell grid.
struct TileJob {
    JobRecord* record = nullptr;

    TileJob(const VRect& region, int32_t index, ImagePyramid* source) {
        record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
        std::memset(record, 0, sizeof(JobRecord));
        InitTilePlan(&record->jobTemplate.plan, region, TilePlanMode::TilePlanTiles);
        record->jobTemplate.plan.jobIndex = index;
        ComputeJobTile(&record->jobTemplate.plan);
        record->kind = JobKind::JobKindRender;
        record->source = source;
        record->contexts = static_cast<RenderContext*>(AllocPlain(sizeof(RenderContext)));
        std::memset(record->contexts, 0, sizeof(RenderContext));
        record->contextCount = 1;
        EXPECT_TRUE(AllocRenderCells(record, 1));
    }
    ~TileJob() { FreeJob(record); }
    TileJob(const TileJob&) = delete;
    TileJob& operator=(const TileJob&) = delete;

    RenderContext* Context() { return &record->contexts[0]; }
    const VRect& Tile() const { return record->jobTemplate.plan.jobTile; }
    RenderCell* Cell(int32_t x, int32_t y) { return CellAt(Context(), x, y); }
};

}  // namespace render_test
