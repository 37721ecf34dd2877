// Render cells: the corner grid of a job, corner keys, and the services the editions' corner
// hooks build their cells with.
#include <cmath>
#include <cstring>

#include "RenderFixtures.h"
#include "engine/render/PixelEvaluation.h"
#include "platform/Platform.h"

using namespace render_test;

namespace {

// The cases pin MapPixelToTexture to u = (x * s + ox + 1) / width and v = (y * s + oy + 1) /
// height. For example, the half-rate case gives u = (2 * 2 + 3 + 1) / 1000 = 8 / 1000 and v = (3 *
// 2 + 5 + 1) / 500 = 12 / 500. Corner -1 lands on 0, and corner width - 1 lands on 1.
TEST(RenderCells, MapPixelToTextureMapsCornersToPixelEdges) {
    ImagePyramid* image = MakeImage(1000, 500, [](int, int, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; });
    struct Case {
        float x, y;
        int32_t s, ox, oy;
        float u, v;
    } cases[] = {
        {0.0f, 0.0f, 1, 0, 0, 0.001f, 0.002f},         // right-hand edge of column 0
        {-1.0f, -1.0f, 1, 0, 0, 0.0f, 0.0f},           // the grid's first corner: the image's edge
        {999.0f, 499.0f, 1, 0, 0, 1.0f, 1.0f},         // the last corner: the opposite edge
        {-0.5f, -0.5f, 1, 0, 0, 0.0005f, 0.001f},      // a pixel centre
        {2.0f, 3.0f, 2, 3, 5, 8.0f / 1000.0f, 12.0f / 500.0f},  // corner x of a pass at half rate, moved
    };
    for (const Case& c : cases) {
        // Both outputs start at -7, so a call that skips writing either one fails both checks.
        float u = -7.0f, v = -7.0f;
        MapPixelToTexture(c.x, c.y, RegionMapping{c.s, c.ox, c.oy, image}, &u, &v);
        EXPECT_FLOAT_EQ(u, c.u) << c.x;
        EXPECT_FLOAT_EQ(v, c.v) << c.y;
    }
    DestroyImagePyramid(&image);
}

// Both bounds count as inside, so 0 and 1 keep outside at 0. The -1 that InitRenderCell leaves in
// an unmapped cell counts as outside.
TEST(RenderCells, OutsideIsTheClosedUnitSquare) {
    struct Case {
        float u, v;
        int32_t outside;
    } cases[] = {
        {1.0f, 1.0f, 0}, {0.0f, 0.0f, 0}, {0.5f, 0.5f, 0}, {-1.0f, -1.0f, 1},  // -1: no source
        {1.0001f, 0.5f, 1}, {0.5f, -0.0001f, 1}, {0.5f, 1.5f, 1},
    };
    for (const Case& c : cases) {
        RenderCell cell{};
        // Starting at 7 checks that MarkCellOutside writes both 0 and 1, rather than only setting
        // the flag.
        cell.outside = 7;
        cell.srcU = c.u;
        cell.srcV = c.v;
        MarkCellOutside(&cell);
        EXPECT_EQ(cell.outside, c.outside) << c.u << ", " << c.v;
    }
}

// The state, the outside flag and the kind each change the key on their own. Two cells that differ
// in any one of them therefore get different keys and fall into different regions.
TEST(RenderCells, CornerKeysSeparateRegions) {
    RenderCell cell{};
    InitRenderCell(&cell, 0.25f, 0.5f);
    EXPECT_EQ(CornerKey(cell), -2177);  // not mapped
    cell.state = CellStateMapped;
    EXPECT_EQ(CornerKey(cell), 185);
    cell.outside = 1;
    EXPECT_EQ(CornerKey(cell), 2284);
    cell.outside = 0;
    cell.kind = CellKindMarker;
    EXPECT_EQ(CornerKey(cell), 807);
}

TEST(RenderCells, InitRenderCellKeepsTheColour) {
    RenderCell cell;
    // Every byte starts at 0x5a, so each field InitRenderCell sets is checked against a known
    // non-zero value. The colour, written over that fill, must come through unchanged.
    std::memset(&cell, 0x5a, sizeof cell);
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::memcpy(cell.colour, colour, sizeof colour);
    InitRenderCell(&cell, 0.25f, 0.75f);
    EXPECT_EQ(cell.srcU, -1.0f);
    EXPECT_EQ(cell.srcV, -1.0f);
    EXPECT_EQ(cell.cellReservedA, 0u);
    EXPECT_EQ(cell.cellReservedB, 0u);
    EXPECT_EQ(cell.ownU, 0.25f);
    EXPECT_EQ(cell.ownV, 0.75f);
    EXPECT_EQ(cell.kind, CellKindDefault);
    EXPECT_EQ(cell.state, CellStateUnmapped);
    EXPECT_EQ(cell.outside, 0);
    EXPECT_EQ(cell.marker, 0);
    EXPECT_EQ(std::memcmp(cell.colour, colour, sizeof colour), 0);
}

// IsMarkerCell also records its answer in the marker field. That is why marker reads 0 before the
// kind changes and 1 after.
TEST(RenderCells, MarkerCellsAreDrawnMagenta) {
    RenderCell cell{};
    InitRenderCell(&cell, 0.0f, 0.0f);
    float colour[4] = {9, 9, 9, 9};
    EXPECT_FALSE(IsMarkerCell(&cell));
    EXPECT_EQ(cell.marker, 0);
    // A cell that is not a marker gets a background that wipes out the preset 9s. A marker cell
    // gets opaque magenta.
    CellBackgroundColour(&cell, nullptr, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 0.0f);
    cell.kind = CellKindMarker;
    EXPECT_TRUE(IsMarkerCell(&cell));
    EXPECT_EQ(cell.marker, 1);
    CellBackgroundColour(&cell, nullptr, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.0f);
    EXPECT_EQ(colour[2], 1.0f);
    EXPECT_EQ(colour[3], 1.0f);
}

// Take a = 0.9 and b = 0.2 with wrap 1. Going across the edge, the midpoint is 1.05. The folded
// form brings it back to 0.05, while the simple form leaves it at 1.05. With wrap 2 only the
// folded form wraps. A -1 on either side returns the other value, and a pair only 0.2 apart takes
// the plain midpoint.
TEST(RenderCells, WrapMidpoints) {
    struct Case {
        float a, b;
        int32_t wrap;
        float folded, simple;
    } cases[] = {
        {0.9f, 0.2f, 1, 0.05f, 1.05f},  // across the edge
        {0.9f, 0.2f, 0, 0.55f, 0.55f},
        {0.9f, 0.2f, 2, 0.05f, 0.55f},  // the simple form wraps only for 1
        {-1.0f, 0.3f, 1, 0.3f, 0.3f},   // -1: missing
        {0.3f, -1.0f, 0, 0.3f, 0.3f},
        {0.4f, 0.6f, 1, 0.5f, 0.5f},    // close pairs never wrap
    };
    for (const Case& c : cases) {
        const TapEdgeMode wrap = ToTapEdgeMode(c.wrap);
        EXPECT_NEAR(WrapMidpoint(c.a, c.b, wrap), c.folded, 1e-6) << c.a << " " << c.b << " " << c.wrap;
        EXPECT_NEAR(WrapMidpointSimple(c.a, c.b, wrap), c.simple, 1e-6) << c.a << " " << c.b << " " << c.wrap;
    }
}

TEST(RenderCells, GridCoversEveryCornerOfTheTile) {
    ImagePyramid* image = MakeImage(300, 200, [](int, int, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; });
    // The region is 200 rows by 300 columns. With 128-pixel tiles that makes 2 rows of 3 tiles,
    // and job 5 is the last tile in the second row.
    const VRect region{0, 0, 200, 300};
    struct Case {
        int32_t job;
        VRect tile;
        int32_t stride, rows;
    } cases[] = {
        {0, {0, 0, 128, 128}, 130, 130},
        {5, {128, 256, 200, 300}, 46, 74},  // the last tile: 44 x 72 pixels
    };
    for (const Case& c : cases) {
        TileJob job(region, c.job, image);
        const TilePlan& plan = job.record->jobTemplate.plan;
        EXPECT_EQ(job.Tile().top, c.tile.top);
        EXPECT_EQ(job.Tile().right, c.tile.right);
        // The grid holds the tile's pixels plus one more corner on each side. The first tile gives
        // 128 + 2 = 130. The last tile is 44 x 72 pixels, which gives a stride of 46 and 74 rows.
        EXPECT_EQ(plan.cellStride, c.stride);
        EXPECT_EQ(plan.cellRows, c.rows);
        EXPECT_EQ(job.Context()->job, job.record);
        // Zero-filled.
        const RenderCell* cells = job.Context()->cells;
        bool zero = true;
        const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
        // The loop checks every byte of the stride x rows grid, not just the cells that get used.
        for (size_t i = 0; i < sizeof(RenderCell) * size_t(c.stride) * size_t(c.rows); ++i) zero &= bytes[i] == 0;
        EXPECT_TRUE(zero);
        // The first cell is the corner above and left of the tile, the last the tile's
        // bottom-right corner; one step further there is no cell.
        const VRect& t = job.Tile();
        // Cell indexes (y - top + 1) * stride + (x - left + 1). It covers left - 1 to right and
        // top - 1 to bottom, both inclusive, and returns null one step outside that range.
        EXPECT_EQ(job.Cell(t.left - 1, t.top - 1), cells);
        EXPECT_EQ(job.Cell(t.right, t.bottom), cells + c.stride * c.rows - 1);
        EXPECT_EQ(job.Cell(t.left, t.top), cells + c.stride + 1);
        EXPECT_EQ(job.Cell(t.left - 2, t.top), nullptr);
        EXPECT_EQ(job.Cell(t.right + 1, t.top), nullptr);
        EXPECT_EQ(job.Cell(t.left, t.top - 2), nullptr);
        EXPECT_EQ(job.Cell(t.left, t.bottom + 1), nullptr);
    }
    DestroyImagePyramid(&image);
}

TEST(RenderCells, FreeingClearsEveryGridAndRepeatsHarmlessly) {
    ImagePyramid* image = MakeImage(8, 8, [](int, int, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; });
    TileJob job(VRect{0, 0, 8, 8}, 0, image);
    ASSERT_NE(job.Context()->cells, nullptr);
    // Freeing sets the context's pointer to null. Because of that, Cell returns null, and freeing
    // again or passing null contexts has no effect.
    FreeRenderCells(job.record->contexts, 1);
    EXPECT_EQ(job.Context()->cells, nullptr);
    EXPECT_EQ(job.Cell(0, 0), nullptr);
    FreeRenderCells(job.record->contexts, 1);
    FreeRenderCells(nullptr, 1);
    DestroyImagePyramid(&image);
}

TEST(RenderCells, GridThatCannotBeAllocatedFailsTheJob) {
    ImagePyramid* image = MakeImage(8, 8, [](int, int, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; });
    // Both allocators must fail the same way: no grid, and no uncleared mark left behind.
    for (bool (*alloc)(JobRecord*, int32_t) : {&AllocRenderCells, &AllocRenderCellsUncleared}) {
        TileJob job(VRect{0, 0, 8, 8}, 0, image);
        FreeRenderCells(job.record->contexts, 1);
        // A count of 1 fails only the next global allocation. Resetting the count to 0 lets later
        // allocations succeed.
        PlatformInjectFailures(PlatformFailGlobalAlloc, 1);
        EXPECT_FALSE(alloc(job.record, 1));
        PlatformInjectFailures(PlatformFailGlobalAlloc, 0);
        EXPECT_EQ(job.Context()->cells, nullptr);
        EXPECT_EQ(job.Context()->cellsUncleared, 0);
        // With no grid and no mark, clearing has nothing to touch.
        ClearHandedOverCells(job.record);  // nothing to clear
    }
    DestroyImagePyramid(&image);
}

// An uncleared grid is cleared once: what the job writes after that stays.
TEST(RenderCells, HandedOverGridIsClearedOnce) {
    // The grid is freed and taken again uncleared. The 0x5A fill then stands in for data left over
    // from earlier use.
    ImagePyramid* image = MakeImage(8, 8, [](int, int, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; });
    TileJob job(VRect{0, 0, 8, 8}, 0, image);
    FreeRenderCells(job.record->contexts, 1);
    ASSERT_TRUE(AllocRenderCellsUncleared(job.record, 1));
    const TilePlan& plan = job.record->jobTemplate.plan;
    const size_t bytes = static_cast<size_t>(plan.cellStride) * static_cast<size_t>(plan.cellRows) * sizeof(RenderCell);
    std::memset(job.Context()->cells, 0x5A, bytes);
    ClearHandedOverCells(job.record);
    const auto* raw = reinterpret_cast<const unsigned char*>(job.Context()->cells);
    size_t nonZero = 0;
    for (size_t i = 0; i < bytes; ++i) nonZero += raw[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    // The first clear drops the uncleared mark. So the second ClearHandedOverCells must leave this
    // write in place.
    job.Cell(3, 4)->colour[2] = 0.25f;
    ClearHandedOverCells(job.record);
    EXPECT_EQ(job.Cell(3, 4)->colour[2], 0.25f);
    // A zero-filled grid is never marked.
    TileJob zeroed(VRect{0, 0, 8, 8}, 0, image);
    EXPECT_EQ(zeroed.Context()->cellsUncleared, 0);
    DestroyImagePyramid(&image);
}

// BeginCornerSample copies the cell's reserved words into the sampler state crosswise, A into B
// and B into A. It sets cornerFlag from the last argument and puts a copy of the cell in scratch.
TEST(RenderCells, CornerSampleStartCopiesTheWordsCrosswise) {
    ImagePyramid* image = MakeImage(8, 8, [](int, int, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; });
    TileJob job(VRect{0, 0, 8, 8}, 0, image);
    RenderCell* cell = job.Cell(3, 4);
    InitRenderCell(cell, 0.5f, 0.5f);
    cell->cellReservedA = 11;
    cell->cellReservedB = 22;
    PixelEvaluation evaluation{};
    RenderCell scratch{};
    // forceIsotropic starts at 1 so that the call's reset of it to 0 can be seen.
    job.Context()->samplerState.forceIsotropic = 1;
    EXPECT_TRUE(BeginCornerSample(3, 4, job.Context(), &evaluation, &scratch, 1));
    EXPECT_EQ(job.Context()->samplerState.cellWordA, 22u);
    EXPECT_EQ(job.Context()->samplerState.cellWordB, 11u);
    EXPECT_EQ(job.Context()->samplerState.cornerFlag, 1);
    EXPECT_EQ(job.Context()->samplerState.forceIsotropic, 0);
    EXPECT_EQ(scratch.ownU, 0.5f);
    // A marker cell is drawn, not sampled.
    cell->kind = CellKindMarker;
    EXPECT_FALSE(BeginCornerSample(3, 4, job.Context(), &evaluation, &scratch, 0));
    EXPECT_EQ(evaluation.colour[0], 1.0f);
    EXPECT_EQ(evaluation.colour[2], 1.0f);
    DestroyImagePyramid(&image);
}

}  // namespace
