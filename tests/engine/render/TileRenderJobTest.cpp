// The tile render job: every corner of the tile is mapped before any pixel is evaluated, and
// every pixel's colour ends in its lower-right cell.
#include <cmath>
#include <cstring>
#include <utility>

#include "RenderFixtures.h"
#include "engine/jobs/JobHost.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/TileRenderJob.h"
#include "engine/sampling/LanczosTable.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

using namespace render_test;

namespace {

// A smooth, fully opaque picture.
void Smooth(int x, int y, float* c) {
    c[0] = 0.5f + 0.4f * std::sin(x * 0.05f);
    c[1] = 0.5f + 0.4f * std::cos(y * 0.07f);
    c[2] = 0.5f + 0.3f * std::sin((x + y) * 0.03f);
    c[3] = 1.0f;
}

TEST(TileRenderJob, MapsEveryCornerRowByRowBeforeAnyPixel) {
    ImagePyramid* image = MakeImage(300, 200, Smooth);
    TileJob job(VRect{0, 0, 200, 300}, 5, image);  // tile {128, 256, 200, 300}
    std::vector<std::pair<float, float>> mapped;
    MappingOverride watch([&](float x, float y, RenderCell*) { mapped.emplace_back(x, y); });
    InitRenderContext(job.Context(), job.record);
    MapCornerGrid(job.Context(), job.record);

    const VRect& t = job.Tile();
    ASSERT_EQ(mapped.size(), size_t{46} * 74);
    size_t i = 0;
    for (int32_t y = t.top - 1; y <= t.bottom; ++y)
        for (int32_t x = t.left - 1; x <= t.right; ++x, ++i) {
            ASSERT_EQ(mapped[i], std::make_pair(float(x), float(y)));
            const RenderCell* cell = job.Cell(x, y);
            ASSERT_EQ(cell->state, CellStateMapped);
            // The identity: every corner is its own source.
            ASSERT_FLOAT_EQ(cell->ownU, (x + 1) / 300.0f);
            ASSERT_FLOAT_EQ(cell->ownV, (y + 1) / 200.0f);
            ASSERT_EQ(cell->srcU, cell->ownU);
            ASSERT_EQ(cell->srcV, cell->ownV);
            // The grid's last column and row lie one corner beyond the last pixel, here beyond
            // the image's right-hand and bottom edges.
            ASSERT_EQ(cell->outside, x >= 300 || y >= 200 ? 1 : 0);
        }
    DestroyImagePyramid(&image);
}

TEST(TileRenderJob, IdentityRenderIsTheImageSampledAtPixelCentres) {
    ImagePyramid* image = MakeImage(300, 200, Smooth);
    TileJob job(VRect{0, 0, 200, 300}, 4, image);  // tile {128, 128, 200, 256}, away from the origin
    RenderJobEntry(job.record, JobKind::JobKindRender);
    // The centre the corners give may land a phase of the resampling table off the exact
    // centre: a tiny difference on a smooth picture, where a pixel off would be a large one.
    const VRect& t = job.Tile();
    for (int32_t y = t.top; y < t.bottom; ++y)
        for (int32_t x = t.left; x < t.right; ++x) {
            float expected[4];
            LanczosSampleNormalized(image, 0, 0.0f, (x + 0.5f) / 300.0f, (y + 0.5f) / 200.0f, expected);
            const float* got = job.Cell(x, y)->colour;
            for (int i = 0; i < 4; ++i) ASSERT_NEAR(got[i], expected[i], 3e-4) << x << "," << y << " channel " << i;
        }
    DestroyImagePyramid(&image);
}

TEST(TileRenderJob, OpaqueLayerStaysOpaque) {
    ImagePyramid* image = MakeImage(
        130, 140,
        [](int x, int y, float* c) {
            c[0] = float((x * 37 + y * 11) % 256) / 255.0f;
            c[1] = float((x * 5 + y * 91) % 256) / 255.0f;
            c[2] = float((x ^ y) & 255) / 255.0f;
            c[3] = 1.0f;
        },
        PixelType::PixelTypeRgba8);
    const VRect region{0, 0, 140, 130};
    for (int32_t index = 0; index < 4; ++index) {
        TileJob job(region, index, image);
        RenderJobEntry(job.record, JobKind::JobKindRender);
        const VRect& t = job.Tile();
        for (int32_t y = t.top; y < t.bottom; ++y)
            for (int32_t x = t.left; x < t.right; ++x) ASSERT_EQ(job.Cell(x, y)->colour[3], 1.0f) << x << "," << y;
    }
    DestroyImagePyramid(&image);
}

TEST(TileRenderJob, ContextTakesTheRunsSamplingFactorAndOffsets) {
    ImagePyramid* image = MakeImage(64, 64, Smooth);
    TileJob job(VRect{0, 0, 20, 20}, 0, image);
    RunSettings run{};
    run.source = image;
    run.samplingFactor = 2;
    run.regionOffsetX = 6;
    run.regionOffsetY = 4;
    job.record->params.run = &run;
    RenderJobEntry(job.record, JobKind::JobKindRender);
    EXPECT_EQ(job.Context()->samplingFactor, 2);
    EXPECT_EQ(job.Context()->regionOffsetX, 6);
    EXPECT_EQ(job.Context()->regionOffsetY, 4);
    EXPECT_EQ(job.Context()->source, image);
    // Corner (x, y) sits at the right-hand edge of image column 2x + 6, row 2y + 4.
    EXPECT_FLOAT_EQ(job.Cell(3, 5)->ownU, 13.0f / 64.0f);
    EXPECT_FLOAT_EQ(job.Cell(3, 5)->ownV, 15.0f / 64.0f);
    // Pixel (3, 5) is the image sampled at the centre of its 2 x 2 footprint.
    float expected[4];
    LanczosSampleNormalized(image, 0, 0.0f, 12.0f / 64.0f, 14.0f / 64.0f, expected);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(job.Cell(3, 5)->colour[i], expected[i], 1e-4);
    DestroyImagePyramid(&image);
}

// A grid handed to the job uncleared, holding whatever the heap left in it, renders the same
// cells as a zero-filled one: the job clears it before its first use.
TEST(TileRenderJob, EntryClearsAnUnclearedGridBeforeRendering) {
    ImagePyramid* image = MakeImage(40, 30, Smooth);
    TileJob zeroed(VRect{0, 0, 30, 40}, 0, image);
    TileJob handedOver(VRect{0, 0, 30, 40}, 0, image);
    FreeRenderCells(handedOver.record->contexts, 1);
    ASSERT_TRUE(AllocRenderCellsUncleared(handedOver.record, 1));
    const TilePlan& plan = handedOver.record->jobTemplate.plan;
    const size_t bytes = static_cast<size_t>(plan.cellStride) * static_cast<size_t>(plan.cellRows) * sizeof(RenderCell);
    std::memset(handedOver.Context()->cells, 0xA5, bytes);  // stale heap contents
    EXPECT_EQ(handedOver.Context()->cellsUncleared, 1);
    RenderJobEntry(zeroed.record, JobKind::JobKindRender);
    RenderJobEntry(handedOver.record, JobKind::JobKindRender);
    EXPECT_EQ(handedOver.Context()->cellsUncleared, 0);
    EXPECT_EQ(std::memcmp(zeroed.Context()->cells, handedOver.Context()->cells, bytes), 0);
    DestroyImagePyramid(&image);
}

TEST(TileRenderJob, EntryRendersRenderJobsOnly) {
    ImagePyramid* image = MakeImage(16, 16, Smooth);
    TileJob job(VRect{0, 0, 16, 16}, 0, image);
    int calls = 0;
    MappingOverride watch([&](float, float, RenderCell*) { ++calls; });
    RenderJobEntry(job.record, JobKind::JobKindPyramidReduce);
    RenderJobEntry(job.record, JobKind::JobKindNone);
    RenderJobEntry(nullptr, JobKind::JobKindRender);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(job.Cell(0, 0)->state, CellStateUnmapped);
    RenderJobEntry(job.record, JobKind::JobKindRender);
    EXPECT_GT(calls, 0);
    DestroyImagePyramid(&image);
}

}  // namespace
