// The Hilbert-order corner mapping: on a 128 x 128 tile every one of the 130 x 130 corners is
// visited exactly once, block by block in 5 x 5 blocks of 32, neighbour after neighbour within
// a whole block, with the block's phase and the corner's hash set; mirrored blocks cover the
// same corners; and over a real distance image it fills the same cells as the renderer's own
// mapping, also on a tile of the last row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/RenderCells.h"
#include "engine/render/TileRenderJob.h"
#include "extras/CurveOrder.h"
#include "extras/ExtendedRenderContext.h"
#include "extras/HilbertCornerMapping.h"
#include "tests/common/TileJob.h"
#include "tests/editionf/FFixture.h"

namespace {

using render_test::TileJob;

struct Visit {
    int32_t x, y;
    double phase;
    uint32_t hash;
};

void Record(void* user, ExtendedRenderContext* context, JobRecord*, int32_t x, int32_t y) {
    static_cast<std::vector<Visit>*>(user)->push_back(Visit{x, y, context->blockPhase, context->positionHash});
}

std::unique_ptr<ExtendedRenderContext> ContextFor(TileJob& job) {
    auto context = std::make_unique<ExtendedRenderContext>();
    std::memset(context.get(), 0, sizeof(ExtendedRenderContext));
    context->base = *job.Context();
    context->base.job = job.record;
    FillCornerOrder(context.get());
    return context;
}

TEST(HilbertCornerMapping, EveryCornerOnceInBlocksOfNeighbours) {
    TileJob job(VRect{0, 0, 128, 128}, 0, nullptr);
    auto context = ContextFor(job);
    std::vector<Visit> visits;
    VisitCornersHilbert(context.get(), job.record, &Record, &visits);
    ASSERT_EQ(visits.size(), 130u * 130u);

    std::vector<int> seen(130 * 130, 0);
    std::vector<int> blockOrder;  // block index (row-major, 5 x 5) of each run of visits
    for (size_t i = 0; i < visits.size(); ++i) {
        const Visit& v = visits[i];
        ASSERT_TRUE(v.x >= -1 && v.x <= 128 && v.y >= -1 && v.y <= 128) << v.x << "," << v.y;
        ++seen[(v.y + 1) * 130 + (v.x + 1)];
        const int bx = (v.x + 1) / 32, by = (v.y + 1) / 32;
        const int block = by * 5 + bx;
        if (blockOrder.empty() || blockOrder.back() != block) blockOrder.push_back(block);
        EXPECT_EQ(v.hash, CornerPositionHash(v.x, v.y));
        EXPECT_DOUBLE_EQ(v.phase, BlockPhase(bx * 32 - 1, by * 32 - 1));
        // Within a whole block the curve steps to a neighbour every time.
        if (i > 0 && bx < 4 && by < 4) {
            const Visit& p = visits[i - 1];
            if ((p.x + 1) / 32 == bx && (p.y + 1) / 32 == by) {
                ASSERT_EQ(std::abs(v.x - p.x) + std::abs(v.y - p.y), 1) << i;
            }
        }
    }
    for (int c : seen) ASSERT_EQ(c, 1);
    // Each block once, rows of blocks outer.
    std::vector<int> inOrder(25);
    for (int i = 0; i < 25; ++i) inOrder[i] = i;
    EXPECT_EQ(blockOrder, inOrder);
    // The last block row and column hold two corner lines each.
    int lastColumn = 0;
    for (const Visit& v : visits) lastColumn += (v.x + 1) / 32 == 4 && (v.y + 1) / 32 == 0;
    EXPECT_EQ(lastColumn, 2 * 32);
}

TEST(HilbertCornerMapping, BlockPhasesAndHashes) {
    EXPECT_DOUBLE_EQ(BlockPhase(-1, -1), -0.198);
    EXPECT_DOUBLE_EQ(BlockPhase(31, -1), 0.33);
    EXPECT_DOUBLE_EQ(BlockPhase(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(BlockPhase(-63, 31), ((-63 * 79 + 31 * 119) % 1000) * 0.001);
    EXPECT_EQ(CornerPositionHash(-1, -1), static_cast<uint32_t>(-7607) ^ static_cast<uint32_t>(-661));
    EXPECT_EQ(CornerPositionHash(3, 5), (3u * 7607u) ^ (5u * 661u));
    // Past 2^32 / 7607 the product wraps as an unsigned number.
    EXPECT_EQ(CornerPositionHash(1999999, 0), static_cast<uint32_t>(uint64_t{1999999} * 7607u));
}

TEST(HilbertCornerMapping, MirroredBlocksCoverTheSameCorners) {
    TileJob job(VRect{0, 0, 200, 300}, 5, nullptr);  // the last tile: 44 x 72
    for (const auto& [mx, my] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        auto context = ContextFor(job);
        context->mirrorX = static_cast<uint8_t>(mx);
        context->mirrorY = static_cast<uint8_t>(my);
        std::vector<Visit> visits;
        VisitCornersHilbert(context.get(), job.record, &Record, &visits);
        const VRect& t = job.Tile();
        const int w = t.right - t.left + 2, h = t.bottom - t.top + 2;
        ASSERT_EQ(static_cast<int>(visits.size()), w * h);
        std::vector<int> seen(w * h, 0);
        for (const Visit& v : visits) ++seen[(v.y - t.top + 1) * w + (v.x - t.left + 1)];
        for (int c : seen) ASSERT_EQ(c, 1);
        // The first corner of the first block is the mirror image of the curve's start.
        int32_t cx = 0, cy = 0;
        HilbertIndexToXY(32, 0, &cx, &cy);
        EXPECT_EQ(visits[0].x, t.left - 1 + (mx ? 31 - cx : cx));
        EXPECT_EQ(visits[0].y, t.top - 1 + (my ? 31 - cy : cy));
    }
}

struct HilbertOverDistance : editionf_test::FRun {};

TEST_F(HilbertOverDistance, MapsTheSameCellsAsTheRenderersMapping) {
    const ImagePtr layer = editionf_test::MakeAlphaLayer(150, 140, [](int32_t x, int32_t y) {
        const int32_t dx = x - 60, dy = y - 70;
        return dx * dx + dy * dy < 45 * 45 ? 255 : (x > 120 ? 128 : 0);
    });
    BuildFillField(layer.get());
    ASSERT_NE(Distance(), nullptr);
    const VRect region{0, 0, 140, 150};
    for (int32_t index : {0, 1, 3}) {
        TileJob plain(region, index, layer.get()), hilbert(region, index, layer.get());
        InitRenderContext(plain.Context(), plain.record);
        MapCornerGrid(plain.Context(), plain.record);
        auto context = std::make_unique<ExtendedRenderContext>();
        std::memset(context.get(), 0xC3, sizeof(ExtendedRenderContext));
        context->base.cells = hilbert.Context()->cells;
        InitRenderContext(context.get(), hilbert.record);
        MapCornerGridHilbert(nullptr, context.get(), hilbert.record);
        EXPECT_EQ(context->mappingBusy, 0);
        const TilePlan& plan = plain.record->jobTemplate.plan;
        const size_t cells = static_cast<size_t>(plan.cellStride) * plan.cellRows;
        EXPECT_EQ(std::memcmp(plain.Context()->cells, context->base.cells, cells * sizeof(RenderCell)), 0) << index;
        int32_t mapped = 0;
        for (size_t i = 0; i < cells; ++i) mapped += context->base.cells[i].state == CellStateMapped;
        EXPECT_EQ(mapped, static_cast<int32_t>(cells)) << index;
    }
}

}  // namespace
