// The renderer's companions: cell initialisers over a tile past row 32,767, the colour fillers
// from the host's input (through our host) and from the preview buffer, cell copies, grid and
// context utilities, the pixel-evaluation entries against the engine's own calls, tile plans
// of other sizes, and the test colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"
#include "engine/render/SuperSampling.h"
#include "engine/render/TileRenderJob.h"
#include "extras/ExtendedRenderContext.h"
#include "extras/PixelEvaluationEntries.h"
#include "extras/RenderCellVariants.h"
#include "extras/TestPatternColour.h"
#include "extras/TilePlanVariants.h"
#include "shell/HostRecordAccess.h"
#include "shell/OutputComposition.h"
#include "shell/SourceImport.h"
#include "tests/common/CodePrinting.h"
#include "tests/common/TileJob.h"
#include "tests/engine/render/RenderFixtures.h"
#include "tests/extras/StartedRunFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

using render_test::TileJob;

// A bare image record that holds only the texel spacing the texture mapping reads.
ImagePyramid TexelSpacing(float w, float h) {
    ImagePyramid image;
    std::memset(&image, 0, sizeof image);
    image.halfTexelU = 0.5f / w;
    image.halfTexelV = 0.5f / h;
    return image;
}

TEST(RenderCellVariants, AMarkerCellLyingOutsideAtItsOwnPosition) {
    ImagePyramid image = TexelSpacing(100.0f, 50.0f);
    RenderCell cell;
    std::memset(&cell, 0x5A, sizeof cell);
    const float colour = cell.colour[2];
    InitRenderCellAt(3.0f, 4.0f, RegionMapping{2, 5, 1, &image}, nullptr, &cell);
    float u = 0.0f, v = 0.0f;
    MapPixelToTexture(3.0f, 4.0f, RegionMapping{2, 5, 1, &image}, &u, &v);
    EXPECT_EQ(cell.ownU, u);
    EXPECT_EQ(cell.ownV, v);
    EXPECT_EQ(cell.srcU, -1.0f);
    EXPECT_EQ(cell.srcV, -1.0f);
    EXPECT_EQ(cell.cellReservedA, 0u);
    EXPECT_EQ(cell.cellReservedB, 0u);
    EXPECT_EQ(cell.kind, CellKindMarker);
    EXPECT_EQ(cell.outside, 1);
    EXPECT_EQ(cell.state, CellStateUnmapped);
    EXPECT_EQ(cell.marker, 0);
    EXPECT_EQ(cell.colour[2], colour);
}

TEST(RenderCellVariants, GridRectPastRow32767EndsAndInitialisesEachCellOnce) {
    ImagePyramid image = TexelSpacing(4.0f, 40000.0f);
    TileJob job(VRect{32760, 0, 32780, 4}, &image);
    job.Context()->samplingFactor = 1;
    // More than the grid: corners without a cell are skipped.
    InitCellGridRect(32755, -3, 32790, 9, job.record, job.Context());
    for (int32_t y = 32759; y <= 32780; ++y)
        for (int32_t x = -1; x <= 4; ++x) {
            const RenderCell* cell = CellAt(job.Context(), x, y);
            ASSERT_NE(cell, nullptr);
            float u = 0.0f, v = 0.0f;
            MapPixelToTexture(static_cast<float>(x), static_cast<float>(y), RegionMapping{1, 0, 0, &image}, &u, &v);
            ASSERT_EQ(cell->kind, CellKindMarker) << x << "," << y;
            ASSERT_EQ(cell->ownU, u) << x << "," << y;
            ASSERT_EQ(cell->ownV, v) << x << "," << y;
        }
    // Only the rectangle's own corners.
    TileJob part(VRect{32760, 0, 32780, 4}, &image);
    part.Context()->samplingFactor = 1;
    InitCellGridRect(32765, 1, 32770, 3, part.record, part.Context());
    int32_t marked = 0;
    for (int32_t y = 32759; y <= 32780; ++y)
        for (int32_t x = -1; x <= 4; ++x) {
            const bool inside = y >= 32765 && y < 32770 && x >= 1 && x < 3;
            marked += CellAt(part.Context(), x, y)->kind == CellKindMarker;
            ASSERT_EQ(CellAt(part.Context(), x, y)->kind == CellKindMarker, inside) << x << "," << y;
        }
    EXPECT_EQ(marked, 10);
}

struct CellColours : StartedRun {};

TEST_F(CellColours, FromTheHostsInputThroughOurHost) {
    HostDocument layer = MakeHostDocument(40, 30, true, 16);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            for (int32_t p = 0; p < 4; ++p) layer.SetSample(x, y, p, (x * 500 + y * 700 + p * 3000) % 32769);
    Start(layer);
    TileJob job(VRect{0, 0, 30, 40}, 0, nullptr);
    RequestRegion(job.Tile());
    AdvanceHostState();
    ASSERT_EQ(result, noErr);
    FillCellColoursFromSource(job.record);
    EXPECT_EQ(job.record->jobTemplate.pixelFormat.sixteenBit, 1);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            for (int32_t p = 0; p < 4; ++p)
                ASSERT_FLOAT_EQ(job.Cell(x, y)->colour[p], static_cast<float>(layer.Sample(x, y, p)) / 32768.0f)
                    << x << "," << y << " " << p;
    // The corners above and left of the tile hold no pixel's colour.
    EXPECT_EQ(job.Cell(-1, 5)->colour[0], 0.0f);
}

TEST(RenderCellVariants, FromThePreviewBufferInAPreviewRun) {
    ParameterBlock parameters{};
    parameterBlock = &parameters;
    std::vector<uint8_t> bytes(12 * 10 * 3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    const PreviewBuffer buffer{bytes.data(), 12, 10, 120, 360, 3};
    TileJob job(VRect{0, 0, 10, 12}, 0, nullptr);
    for (uint32_t mode : {RunModePreview, RunModeHost}) {
        parameters.runMode = mode;
        FillCellColoursFromPreview(job.record, &buffer);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 12; ++x)
                for (int32_t p = 0; p < 3; ++p) {
                    const float expected = mode == RunModePreview ? bytes[p * 120 + y * 12 + x] / 255.0f : 0.0f;
                    ASSERT_FLOAT_EQ(job.Cell(x, y)->colour[p], expected) << mode << " " << x << "," << y;
                }
    }
    parameterBlock = nullptr;
}

TEST(RenderCellVariants, CopiesWithoutColourAndGridPointers) {
    TileJob job(VRect{0, 0, 20, 20}, 0, nullptr);
    RenderCell* cell = job.Cell(4, 5);
    *cell = RenderCell{0.25f, 0.75f, 7u, 9u, 0.5f, 0.125f, -7, 2, 1, 0, {0.1f, 0.2f, 0.3f, 0.4f}};
    RenderCell copy;
    std::memset(&copy, 0, sizeof copy);
    copy.colour[0] = 9.0f;
    GetRenderCellCopy(&copy, 4, 5, job.Context());
    EXPECT_EQ(copy.srcU, 0.25f);
    EXPECT_EQ(copy.cellReservedB, 9u);
    EXPECT_EQ(copy.ownV, 0.125f);
    EXPECT_EQ(copy.state, 2);
    EXPECT_EQ(copy.outside, 1);
    EXPECT_EQ(copy.colour[0], 9.0f);  // the copy's own colour stays
    GetRenderCellCopy(&copy, 40, 5, job.Context());  // no such corner
    EXPECT_EQ(copy.srcU, -1.0f);
    EXPECT_EQ(copy.ownU, 0.0f);
    EXPECT_EQ(copy.kind, CellKindDefault);
    EXPECT_EQ(copy.outside, 0);

    RenderContext contexts[3]{};
    RenderCell cells[3];
    for (int i = 0; i < 3; ++i) contexts[i].cells = &cells[i];
    ClearCellGridPointers(nullptr, 3);
    ClearCellGridPointers(contexts, 0);
    EXPECT_EQ(contexts[0].cells, &cells[0]);
    ClearCellGridPointers(contexts, 2);
    EXPECT_EQ(contexts[0].cells, nullptr);
    EXPECT_EQ(contexts[1].cells, nullptr);
    EXPECT_EQ(contexts[2].cells, &cells[2]);
}

TEST(RenderContextUtilities, CopyAndFreshSampling) {
    auto source = std::make_unique<ExtendedRenderContext>();
    auto copy = std::make_unique<ExtendedRenderContext>();
    std::memset(source.get(), 0x3C, sizeof(ExtendedRenderContext));
    std::memset(copy.get(), 0, sizeof(ExtendedRenderContext));
    CopyRenderContext(source.get(), copy.get());
    EXPECT_EQ(std::memcmp(source.get(), copy.get(), sizeof(ExtendedRenderContext)), 0);

    SamplerState fresh;
    std::memset(&fresh, 0, sizeof fresh);
    InitSamplerState(&fresh);
    ResetRenderSampling(&source->base);
    EXPECT_EQ(std::memcmp(&source->base.samplerState, &fresh, sizeof fresh), 0);
    EXPECT_EQ(source->blockPhase, copy->blockPhase);  // nothing else changes
}

TEST(TilePlanVariants, SizedPlansBandsAndTemplates) {
    TilePlan plan{};
    InitTilePlanSized(&plan, VRect{0, 0, 200, 300}, TilePlanMode::TilePlanTiles, 64);
    EXPECT_EQ(plan.tileSize, 64);
    EXPECT_EQ(plan.tilesAcross, 5);
    EXPECT_EQ(plan.jobCount, 20);
    plan.jobIndex = 19;
    ComputeJobTile(&plan);
    EXPECT_EQ(plan.jobTile, (VRect{192, 256, 200, 300}));
    InitTilePlanSized(nullptr, VRect{0, 0, 200, 300}, TilePlanMode::TilePlanTiles, 64);
    EXPECT_EQ(PlanBandSize(), 64);

    JobTemplate a, b;
    std::memset(&a, 0x77, sizeof a);
    std::memset(&b, 0, sizeof b);
    a.pixelFormat.maskRowBytes = 1234;
    CopyJobTemplate(&a, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(TestPattern, ColoursOfPositions) {
    float c[4];
    TestPatternColour(0, 0, c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.0f);
    EXPECT_EQ(c[3], 1.0f);
    TestPatternColour(3, 4, c);
    EXPECT_FLOAT_EQ(c[0], 4.0f / 255.0f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);  // distance 5 times 0.05
    EXPECT_FLOAT_EQ(c[2], 245.0f / 255.0f);  // (9 - 20) AND 255
    TestPatternColour(-7, 10, c);
    EXPECT_FLOAT_EQ(c[0], static_cast<float>(((10 / 3 - 7) & 255) * 0.003921568627451));
    // Positions wrap at 16 bits.
    float wrapped[4];
    TestPatternColour(40000, 70000, c);
    TestPatternColour(40000 - 65536, 70000 - 65536, wrapped);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i], wrapped[i]) << i;
}

TEST(PixelEvaluationEntries, ResetClearsWhatTheSupersamplerClears) {
    struct Row {
        SamplerCode code;
        int32_t flags, fullFlags;
    };
    const Row rows[] = {{SamplerCode::SamplerCodeMixedPixel, 3, 0},         {SamplerCode::SamplerCodeGrid2x2, 3, 0},
                        {SamplerCode::SamplerCodeEdgeSample, 0, 0},         {SamplerCode::SamplerCodeCornerCells, 0, 0},
                        {SamplerCode::SamplerCodeCornerCellsFlagged, 0, 0}, {SamplerCode::SamplerCodeQuadCentre, 0, 0},
                        {SamplerCode::SamplerCodeQuadCentreGrid, 3, 0},     {ToSamplerCode(7), 3, 0}};
    for (const Row& r : rows) {
        PixelEvaluation e{};
        e.flags = 3;
        e.keyTL = 42;
        e.colour[0] = e.colour[3] = 0.5f;
        PixelEvaluation full = e;
        ResetPixelEvaluation(&e, r.code);
        ResetPixelEvaluationFull(&full, r.code);
        EXPECT_EQ(e.flags, r.flags) << r.code;
        EXPECT_EQ(full.flags, r.fullFlags) << r.code;
        for (const PixelEvaluation* p : {&e, &full}) {
            EXPECT_EQ(p->colour[0], 0.0f);
            EXPECT_EQ(p->colour[3], 0.0f);
            EXPECT_EQ(p->keyTL, 42);
        }
    }
}

// Edition F's hooks without fill images: every corner is its own source.
struct EntryFixture : LockedBlocksFixture {
    ImagePyramid* image = nullptr;
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        image = render_test::MakeImage(40, 30, [](int x, int y, float* c) {
            c[0] = x / 40.0f;
            c[1] = y / 30.0f;
            c[2] = ((x * y) % 7) / 7.0f;
            c[3] = 1.0f;
        });
    }
    void TearDown() override {
        DestroyImagePyramid(&image);
        LockedBlocksFixture::TearDown();
    }
};

TEST_F(EntryFixture, EntriesGiveTheEnginesOwnResults) {
    TileJob job(VRect{0, 0, 30, 40}, 0, image);
    InitRenderContext(job.Context(), job.record);
    MapCornerGrid(job.Context(), job.record);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 7}, std::pair{39, 29}, std::pair{17, 3}}) {
        PixelEvaluation engine{}, entry{};
        const PixelJob pixelJob{RenderBlur, job.Context(), image, job.record};
        EvaluatePixel(pixelJob, x, y, EvaluationStrategy::EvaluationAdaptive, &engine);
        float out[4] = {};
        EvaluatePixelInto(out, pixelJob, x, y, EvaluationStrategy::EvaluationAdaptive, &entry);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i], engine.colour[i]);
            EXPECT_EQ(entry.colour[i], engine.colour[i]);
        }
        // The adaptive entry on an evaluation that holds the pixel's corners.
        PixelEvaluation adaptive{};
        EvaluatePixel(pixelJob, x, y, EvaluationStrategy::EvaluationNone, &adaptive);
        EvaluatePixelAdaptiveEntry(x, y, PixelJob{RenderBlur, job.Context(), image, job.record}, &adaptive);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(adaptive.colour[i], engine.colour[i]);
        const SamplerCode codes[] = {SamplerCode::SamplerCodeMixedPixel, SamplerCode::SamplerCodeEdgeSample,
                                     SamplerCode::SamplerCodeCornerCells};
        for (SamplerCode code : codes) {
            PixelEvaluation a{}, b{};
            a.flags = b.flags = 3;
            SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, PixelJob{RenderBlur, job.Context(), image, job.record},
                             code, &a);
            SuperSamplePixelCentred(x, y, PixelJob{RenderBlur, job.Context(), image, job.record}, code, &b);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(a.colour[i], b.colour[i]) << code;
        }
    }
}

}  // namespace
