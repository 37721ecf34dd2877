// Edition E's corner mapping and corner sampling on a render tile built by hand: corners take
// their sources from the inverse maps (bilinearly between grid points), the outside flag
// follows the source, a run without maps maps every corner onto itself, and a pixel is
// sampled over the footprint of its corners' sources.
#include <gtest/gtest.h>

#include <cstring>

#include "editions/e/FillAnalysis.h"
#include "editions/e/StretchLimit.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/common/TileJob.h"
#include "tests/editione/LayerFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

// A render job for the first 128 x 128 tile of a region, with its cell grid and a sampler.
struct Tile : render_test::TileJob {
    Tile(const VRect& region, ImagePyramid* source) : TileJob(region, 0, source) {
        InitSamplerState(&Context()->samplerState);
        Context()->samplingFactor = 1;
        Context()->source = source;
    }
    // Maps every corner of the grid as the render job does.
    void MapAll(ImagePyramid* source) {
        const VRect& t = record->jobTemplate.plan.jobTile;
        for (int32_t y = t.top - 1; y <= t.bottom; ++y)
            for (int32_t x = t.left - 1; x <= t.right; ++x)
                MapCorner(static_cast<float>(x), static_cast<float>(y), RegionMapping{1, 0, 0, source}, Context(),
                          Cell(x, y), record);
    }
};

struct CornerHooks : FillSlotsFixture {
    static constexpr int32_t W = 12, H = 10;
    ImagePtr layer;

    void SetUp() override {
        FillSlotsFixture::SetUp();
        block.samplingFactor = 1;
        layer.reset(CreateImagePyramid(W, H, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) SetTexelRgba8(x, y, layer.get(), 0, x * 20, y * 25, (x * y) & 255, 255);
    }
    // Maps with source (fx(x, y), fy(x, y)) at grid point (x, y), the frame replicating the edge.
    void SetMaps(float (*fx)(int32_t, int32_t), float (*fy)(int32_t, int32_t)) {
        block.fillFieldX = CreateImagePyramid(W, H, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
        block.fillFieldY = CreateImagePyramid(W, H, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
        for (int32_t y = 0; y < H + 2; ++y)
            for (int32_t x = 0; x < W + 2; ++x) {
                const int32_t gx = std::min(std::max(x - 1, 0), W - 1), gy = std::min(std::max(y - 1, 0), H - 1);
                SetFloat(x, y, block.fillFieldX, 0, fx(gx, gy));
                SetFloat(x, y, block.fillFieldY, 0, fy(gx, gy));
            }
    }
    void TexturePosition(float x, float y, float* u, float* v) {
        MapPixelToTexture(x, y, RegionMapping{1, 0, 0, layer.get()}, u, v);
    }
};

TEST_F(CornerHooks, IdentityMapsGiveEveryCornerItsOwnPosition) {
    SetMaps([](int32_t x, int32_t) { return static_cast<float>(x); }, [](int32_t, int32_t y) { return static_cast<float>(y); });
    RenderCell cell;
    std::memset(&cell, 0x5A, sizeof cell);
    MapCorner(4.0f, 3.0f, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
    EXPECT_EQ(cell.srcU, cell.ownU);
    EXPECT_EQ(cell.srcV, cell.ownV);
    float u, v;
    TexturePosition(4.0f, 3.0f, &u, &v);
    EXPECT_EQ(cell.ownU, u);
    EXPECT_EQ(cell.ownV, v);
    EXPECT_EQ(cell.state, CellStateMapped);
    EXPECT_EQ(cell.kind, CellKindDefault);
    EXPECT_EQ(cell.outside, 0);
    EXPECT_EQ(cell.cellReservedA, 0u);
}

TEST_F(CornerHooks, FractionalCornersReadTheMapsBilinearly) {
    SetMaps([](int32_t x, int32_t y) { return static_cast<float>(2 * x + y); },
            [](int32_t x, int32_t y) { return static_cast<float>(x * y); });
    RenderCell cell, again;
    MapCorner(2.25f, 3.5f, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
    MapCorner(2.25f, 3.5f, RegionMapping{1, 0, 0, layer.get()}, nullptr, &again, nullptr);
    float u, v;
    // Source x: 2 * 2.25 + 3.5 = 8; source y: bilinear x * y between (2, 3) and (3, 4) = 7.875.
    TexturePosition(8.0f, 7.875f, &u, &v);
    EXPECT_FLOAT_EQ(cell.srcU, u);
    EXPECT_FLOAT_EQ(cell.srcV, v);
    // The same position always gives the same cell.
    EXPECT_EQ(cell.srcU, again.srcU);
    EXPECT_EQ(cell.srcV, again.srcV);
    EXPECT_EQ(cell.ownU, again.ownU);
    EXPECT_EQ(cell.ownV, again.ownV);
    EXPECT_EQ(cell.outside, again.outside);
}

TEST_F(CornerHooks, OutsideFlagFollowsTheSource) {
    struct Case {
        float sourceX;
        int32_t outside;
    } cases[] = {
        {5.0f, 0},
        {static_cast<float>(W - 1), 0},  // the layer's right edge: u = 1 exactly
        {static_cast<float>(W), 1},
        {-1.0f, 0},                       // the left edge: u = 0
        {-2.0f, 1},
        {DistanceUnset, 1},               // the mark of a cell no triangle wrote
    };
    for (const Case& c : cases) {
        static float sx;
        sx = c.sourceX;
        SetMaps([](int32_t, int32_t) { return sx; }, [](int32_t, int32_t y) { return static_cast<float>(y); });
        RenderCell cell;
        MapCorner(3.0f, 3.0f, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
        EXPECT_EQ(cell.outside, c.outside) << c.sourceX;
        ReleaseFillImages(nullptr);
    }
}

TEST_F(CornerHooks, WithoutMapsEveryCornerIsItsOwnSource) {
    RenderCell cell;
    MapCorner(-1.0f, 6.0f, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
    EXPECT_EQ(cell.srcU, cell.ownU);
    EXPECT_EQ(cell.srcV, cell.ownV);
    EXPECT_EQ(cell.state, CellStateMapped);
    EXPECT_EQ(cell.outside, 0);
}

TEST_F(CornerHooks, PixelIsSampledOverItsCornersFootprint) {
    // The maps stretch x by 1.5 around the middle: a real footprint, below the stretch limit.
    SetMaps([](int32_t x, int32_t) { return 1.5f * static_cast<float>(x) - 3.0f; },
            [](int32_t, int32_t y) { return static_cast<float>(y); });
    Tile tile(VRect{0, 0, H, W}, layer.get());
    tile.MapAll(layer.get());
    PixelEvaluation evaluation{};
    RenderCell scratch;
    SampleFromCornerCells(
        5, 4, SampleSetting{layer.get(), tile.Context(), 0, RenderBlur, &scratch, 0, nullptr, nullptr}, &evaluation);
    // The same sample by hand from the three corners' sources.
    const RenderCell* a = tile.Cell(4, 4);
    const RenderCell* b = tile.Cell(5, 3);
    const RenderCell* c = tile.Cell(5, 4);
    const CornerSources corners{a->srcU, a->srcV, b->srcU, b->srcV, c->srcU, c->srcV};
    SamplerState state;
    InitSamplerState(&state);
    float want[4];
    SampleWithCornerFootprintLimited(5, 4, corners, layer.get(), want, RenderBlur, &state);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(evaluation.colour[i], want[i]) << i;
    // The scratch cell is a copy of the pixel's lower-right corner.
    EXPECT_EQ(scratch.srcU, c->srcU);
    // A pixel of the identity maps comes back close to itself.
    ReleaseFillImages(nullptr);
    SetMaps([](int32_t x, int32_t) { return static_cast<float>(x); }, [](int32_t, int32_t y) { return static_cast<float>(y); });
    Tile identity(VRect{0, 0, H, W}, layer.get());
    identity.MapAll(layer.get());
    SampleFromCornerCells(5, 4,
                          SampleSetting{layer.get(), identity.Context(), 0, RenderBlur, &scratch, 0, nullptr, nullptr},
                          &evaluation);
    float own[4];
    GetPixelRGBA(5, 4, layer.get(), 0, own);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(evaluation.colour[i], own[i], 0.06f) << i;
}

TEST_F(CornerHooks, MarkerCellTakesTheBackgroundColourWithoutSampling) {
    Tile tile(VRect{0, 0, H, W}, layer.get());
    tile.MapAll(layer.get());
    tile.Cell(3, 3)->kind = CellKindMarker;
    PixelEvaluation evaluation{};
    RenderCell scratch;
    tile.Context()->samplerState.lod = 1.75f;
    SampleFromCornerCells(3, 3, SampleSetting{nullptr, tile.Context(), 0, RenderBlur, &scratch, 0, nullptr, nullptr},
                          &evaluation);
    EXPECT_EQ(evaluation.colour[0], 1.0f);
    EXPECT_EQ(evaluation.colour[1], 0.0f);
    EXPECT_EQ(evaluation.colour[2], 1.0f);
    EXPECT_EQ(evaluation.colour[3], 1.0f);
    EXPECT_EQ(tile.Context()->samplerState.lod, 1.75f);
}

TEST_F(CornerHooks, SamplesAreUsedAsTheyAre) {
    float colour[4] = {0.25f, -0.5f, 1.5f, 0.125f};
    AdjustSampleColour(1, 2, colour, nullptr, nullptr);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[1], -0.5f);
    EXPECT_EQ(colour[2], 1.5f);
    EXPECT_EQ(colour[3], 0.125f);
}

}  // namespace
