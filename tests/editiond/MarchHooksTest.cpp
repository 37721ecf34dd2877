// Edition D's march to the opaque region and its corner hooks, on fields and masks set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "editions/d/DirectionField.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/common/TileJob.h"
#include "tests/editiond/DFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

using namespace editiond_test;

// A 10 x 8 layer (field 12 x 10 framed: a march takes at most 6 steps) with a uniform field
// and the opaque pixels drawn.
struct March : FillSlotsFixture {
    static constexpr int32_t W = 10, H = 8, Steps = 6;
    ImagePtr layer;

    void SetUp() override {
        FillSlotsFixture::SetUp();
        layer = MakeFloatLayer(W, H, [](int32_t x, int32_t y) {
            return Rgba{0.1f * static_cast<float>(x), 0.1f * static_cast<float>(y), 0.5f, 1.0f};
        });
    }
    void SetField(float fx, float fy) {
        DestroyImagePyramid(&block.fillFieldX);
        DestroyImagePyramid(&block.fillFieldY);
        block.fillFieldX = CreateFramedPlane(W, H);
        block.fillFieldY = CreateFramedPlane(W, H);
        FillLevel(block.fillFieldX, 0, fx);
        FillLevel(block.fillFieldY, 0, fy);
    }
    // '#' opaque.
    void SetMask(const std::vector<std::string>& rows) {
        block.opacityMask = CreateImagePyramid(W, H, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) SetPixelValue(x, y, block.opacityMask, 0, rows[y][x] == '#' ? 1.0f : 0.0f);
    }
    void ExpectMarch(float x, float y, float endX, float endY, int32_t steps) {
        float ex = -99.0f, ey = -99.0f;
        EXPECT_EQ(MarchToOpaque(x, y, &ex, &ey), steps) << x << "," << y;
        EXPECT_EQ(ex, endX) << x << "," << y;
        EXPECT_EQ(ey, endY) << x << "," << y;
    }
};

const std::vector<std::string> BottomOpaque = {
    "..........", "..........", "..........", "..........",
    "..........", "######....", "##########", "##########",
};

// Straight down one pixel a step until the first opaque pixel below; a column with nothing
// opaque below ends n pixels lower; a start on an opaque pixel is its own end.
TEST_F(March, FieldOfNoDirectionGoesStraightDown) {
    SetField(-1.0f, 0.0f);
    SetMask(BottomOpaque);
    ExpectMarch(2.0f, 0.0f, 2.0f, 5.0f, 5);
    ExpectMarch(2.5f, 0.5f, 2.5f, 5.5f, 5);
    ExpectMarch(7.0f, 0.0f, 7.0f, 6.0f, 6);
    ExpectMarch(7.0f, -3.0f, 7.0f, 3.0f, Steps);   // not reached: the last point
    ExpectMarch(1.0f, 5.0f, 1.0f, 5.0f, 0);
    ExpectMarch(3.25f, 6.75f, 3.25f, 6.75f, 0);
}

// Field (0, -1) marches to the right (the march runs along (Y, -X)); beyond the layer the mask
// answers from the nearest edge pixel.
TEST_F(March, BeyondTheLayerTheNearestEdgePixelAnswers) {
    SetField(0.0f, 1.0f);
    SetMask({"..........", "..........", "..........", ".........#",
             "..........", "..........", "..........", ".........."});
    ExpectMarch(6.5f, 3.5f, 9.5f, 3.5f, 3);
    ExpectMarch(-4.0f, 3.0f, 2.0f, 3.0f, Steps);
    // Below the layer, row 7 answers: nothing opaque in it.
    ExpectMarch(5.0f, 12.0f, 11.0f, 12.0f, Steps);
    // Right of the layer, column 9 answers: row 3 is opaque there.
    SetField(-1.0f, 0.0f);
    ExpectMarch(14.0f, 0.0f, 14.0f, 3.0f, 3);
}

TEST_F(March, WithoutAFieldOrAMaskTheMarchEndsAtItsStart) {
    SetMask(BottomOpaque);
    ExpectMarch(2.0f, 1.0f, 2.0f, 1.0f, 0);  // no field
    ReleaseFillImages(nullptr);
    SetField(-1.0f, 0.0f);
    ExpectMarch(2.0f, 1.0f, 2.0f, 1.0f, 0);  // no mask
    DestroyImagePyramid(&block.fillFieldY);
    SetMask(BottomOpaque);
    ExpectMarch(2.0f, 1.0f, 2.0f, 1.0f, 0);  // one field plane missing
}

// A field that is not finite from some row on ends the march at its last finite point.
TEST_F(March, NonFiniteFieldEndsAtTheLastFinitePoint) {
    SetField(-1.0f, 0.0f);
    SetMask(BottomOpaque);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        for (int32_t y = 4; y < H + 2; ++y)
            for (int32_t x = 0; x < W + 2; ++x) SetFloat(x, y, block.fillFieldX, 0, bad);
        float ex = 0.0f, ey = 0.0f;
        const int32_t steps = MarchToOpaque(7.0f, 0.0f, &ex, &ey);
        EXPECT_GT(steps, 0);
        EXPECT_LT(steps, Steps);
        EXPECT_EQ(ex, 7.0f);
        EXPECT_EQ(ey, static_cast<float>(steps));
        RenderCell cell;
        MapCorner(7.0f, 0.0f, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
        EXPECT_TRUE(std::isfinite(cell.srcU) && std::isfinite(cell.srcV));
    }
}

// The corner's cell: its own position, the march's end as its source, mapped, and flagged
// outside when the end lies beyond the layer.
TEST_F(March, CornerTakesTheEndOfItsMarchAsItsSource) {
    SetField(-1.0f, 0.0f);
    SetMask({"..........", "..........", "..........", "..........",
             "..........", "######....", "..........", ".........."});
    struct Case {
        float x, y, endX, endY;
        int32_t outside;
    };
    const Case cases[] = {
        {2.0f, 0.0f, 2.0f, 5.0f, 0},  // reaches the opaque row
        {2.0f, 5.0f, 2.0f, 5.0f, 0},  // on it: its own source
        {8.0f, 0.0f, 8.0f, 6.0f, 0},  // n steps, still inside
        {8.0f, 3.0f, 8.0f, 9.0f, 1},  // n steps, beyond the bottom
    };
    for (const Case& c : cases) {
        RenderCell cell;
        std::memset(&cell, 0x5A, sizeof cell);
        MapCorner(c.x, c.y, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
        float u, v, ownU, ownV;
        MapPixelToTexture(c.endX, c.endY, RegionMapping{1, 0, 0, layer.get()}, &u, &v);
        MapPixelToTexture(c.x, c.y, RegionMapping{1, 0, 0, layer.get()}, &ownU, &ownV);
        EXPECT_EQ(cell.srcU, u) << c.x << "," << c.y;
        EXPECT_EQ(cell.srcV, v) << c.x << "," << c.y;
        EXPECT_EQ(cell.ownU, ownU);
        EXPECT_EQ(cell.ownV, ownV);
        EXPECT_EQ(cell.state, CellStateMapped);
        EXPECT_EQ(cell.kind, CellKindDefault);
        EXPECT_EQ(cell.outside, c.outside) << c.x << "," << c.y;
    }
}

// A pixel whose upper-left corner has no source is still sampled, at the centre of the three
// corners that have one; the sample equals the footprint sample taken by hand.
TEST_F(March, CornerWithoutASourceLeavesTheCentreToTheOthers) {
    SetField(-1.0f, 0.0f);
    SetMask(BottomOpaque);
    render_test::TileJob tile(VRect{0, 0, H, W}, 0, layer.get());
    InitSamplerState(&tile.Context()->samplerState);
    tile.Context()->samplingFactor = 1;
    tile.Context()->source = layer.get();
    const VRect& t = tile.Tile();
    for (int32_t y = t.top - 1; y <= t.bottom; ++y)
        for (int32_t x = t.left - 1; x <= t.right; ++x)
            MapCorner(static_cast<float>(x), static_cast<float>(y), RegionMapping{1, 0, 0, layer.get()}, tile.Context(),
                      tile.Cell(x, y), tile.record);
    RenderCell* tl = tile.Cell(2, 1);
    tl->srcU = -1.0f;
    tl->srcV = -1.0f;
    PixelEvaluation evaluation{};
    RenderCell scratch;
    SampleFromCornerCells(
        3, 2, SampleSetting{layer.get(), tile.Context(), 0, RenderBlur, &scratch, 0, nullptr, nullptr}, &evaluation);
    const RenderCell* bl = tile.Cell(2, 2);
    const RenderCell* tr = tile.Cell(3, 1);
    const RenderCell* br = tile.Cell(3, 2);
    const float u = (bl->srcU + (tr->srcU + br->srcU) * 0.5f) * 0.5f;
    const float v = (bl->srcV + (tr->srcV + br->srcV) * 0.5f) * 0.5f;
    SamplerState state;
    InitSamplerState(&state);
    float want[4];
    SampleWithCornerFootprint(CornerSources{bl->srcU, bl->srcV, tr->srcU, tr->srcV, br->srcU, br->srcV}, u, v,
                              layer.get(), want, RenderBlur, &state);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(evaluation.colour[i])) << i;
        EXPECT_EQ(evaluation.colour[i], want[i]) << i;
    }
    // The marches from row 2 end on opaque row 5: the sample shows that row's colour.
    EXPECT_NEAR(evaluation.colour[1], 0.5f, 0.06f);
}

TEST_F(March, SamplesAreUsedAsTheyAreAndReleaseEmptiesEverySlotOnce) {
    float colour[4] = {0.25f, -0.5f, 1.5f, 0.125f};
    AdjustSampleColour(1, 2, colour, nullptr, nullptr);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[1], -0.5f);
    EXPECT_EQ(colour[2], 1.5f);
    EXPECT_EQ(colour[3], 0.125f);
    SetField(-1.0f, 0.0f);
    SetMask(BottomOpaque);
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.opacityMask, nullptr);
    EXPECT_EQ(block.fillFieldX, nullptr);
    EXPECT_EQ(block.fillFieldY, nullptr);
    ReleaseFillImages(nullptr);  // frees nothing more (the sanitizer sees any second free)
    EXPECT_EQ(block.fillFieldX, nullptr);
}

}  // namespace
