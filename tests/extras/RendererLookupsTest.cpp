// The renderer's lookups of the 32-bit module: the fill-field pair, the stretch test with its
// corner differences, the bilinear tap and the tap record.
#include <gtest/gtest.h>

#include "editions/e/StretchLimit.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "engine/sampling/LanczosTable.h"
#include "extras/RendererLookups.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/engine/fields/PlaneFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

using FillFieldAtTest = FillSlotsFixture;
using StretchTestCornerTest = FillSlotsFixture;

TEST_F(FillFieldAtTest, ReadsTheFramedSlotsAndZeroForAnEmptyOne) {
    float fx = -5.0f;
    float fy = -5.0f;
    EXPECT_EQ(FillFieldAt(3, 2, &fx, &fy), &fy);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fy, 0.0f);
    // The 32-bit module's own fill has fillFieldX only.
    block.fillFieldX = CreateFramedPlane(6, 5);
    FillLevel(block.fillFieldX, 0, [](int32_t x, int32_t y) { return 10.0f * y + x; });
    fy = -5.0f;
    EXPECT_EQ(FillFieldAt(3, 2, &fx, &fy), &fy);
    EXPECT_EQ(fx, 34.0f);
    EXPECT_EQ(fy, 0.0f);
    block.fillFieldY = CreateFramedPlane(6, 5);
    FillLevel(block.fillFieldY, 0, [](int32_t x, int32_t y) { return -10.0f * y - x; });
    FillFieldAt(-1, 4, &fx, &fy);
    EXPECT_EQ(fx, 50.0f);
    EXPECT_EQ(fy, -50.0f);
    parameterBlock = nullptr;
    FillFieldAt(3, 2, &fx, &fy);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fy, 0.0f);
}

TEST_F(StretchTestCornerTest, CornerDifferencesUnlessTheMapsStretchTooMuch) {
    const float a[2] = {0.25f, 0.5f};
    const float b[2] = {0.75f, 0.125f};
    const float c[2] = {1.0f, 1.5f};
    const float differences[4] = {0.75f, 1.0f, 0.25f, 1.375f};
    struct Case {
        bool maps;
        float stretchX, stretchY;  // the central differences around the pixel
        bool passes;
    };
    const Case cases[] = {
        {false, 0.0f, 0.0f, true},     // no maps
        {true, 2.0f, 2.0f, true},      // the identity
        {true, 40.0f, 34.875f, true},  // just below the limit
        {true, 40.0f, 35.0f, false},   // the limit itself fails
        {true, 100.0f, -20.0f, false},  // a compression along y does not make up for it
    };
    for (const Case& k : cases) {
        DestroyImagePyramid(&block.fillFieldX);
        DestroyImagePyramid(&block.fillFieldY);
        if (k.maps) {
            block.fillFieldX = CreateFramedPlane(8, 8);
            block.fillFieldY = CreateFramedPlane(8, 8);
            // Around layer pixel (3, 4): x differences at framed (3, 5) and (5, 5), y differences
            // at (4, 4) and (4, 6).
            SetFloat(5, 5, block.fillFieldX, 0, k.stretchX);
            SetFloat(4, 6, block.fillFieldY, 0, k.stretchY);
        }
        EXPECT_EQ(MapStretchBelowLimit(3, 4), k.passes);
        float d[4] = {9, 9, 9, 9};
        int32_t code = -7;
        EXPECT_EQ(StretchTestCorner(3, 4, a, b, c, d, &code), k.passes) << k.stretchX << " " << k.stretchY;
        EXPECT_EQ(code, k.passes ? DerivativesGiven : DerivativesMissing);
        EXPECT_EQ(code, k.passes ? 0 : 3);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], k.passes ? differences[i] : 0.0f) << i;
    }
}

// An 8 x 8 RGBA layer with distinct colours on its first two levels.
struct TapFixture : ::testing::Test {
    ImagePtr image{CreateImagePyramid(8, 8, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false)};
    void SetUp() override {
        for (int32_t level = 0; level <= 1; ++level)
            for (int32_t y = 0; y < image->levelHeight[level]; ++y)
                for (int32_t x = 0; x < image->levelWidth[level]; ++x)
                    SetTexelRgba8(x, y, image.get(), level, 30 * x + 7 * level, 20 * y, 100 + 10 * level, 200 + x + y);
    }
    static void ExpectColour(const float got[4], const float want[4], const char* what) {
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(got[ch], want[ch]) << what << " channel " << ch;
    }
};

TEST_F(TapFixture, OneLevelBilinearOrTheNearestTexel) {
    struct Case {
        const char* name;
        int32_t level;
        float fraction, u, v, weight;
        bool nearest;       // what the engine's nearest tap reads, else a bilinear sample
        int32_t readLevel;  // of the bilinear sample
    };
    const Case cases[] = {
        {"level 0, weight -1", 0, 0.0f, 0.43f, 0.61f, -1.0f, true, 0},
        {"level 0, weight -1, a fraction", 0, 0.6f, 0.43f, 0.61f, -1.0f, true, 0},
        {"level 0, weight 0", 0, 0.0f, 0.43f, 0.61f, 0.0f, false, 0},
        {"level 0, a fraction: no blend", 0, 0.6f, 0.43f, 0.61f, 0.5f, false, 0},
        {"level 1, weight -1: bilinear", 1, 0.0f, 0.43f, 0.61f, -1.0f, false, 1},
        {"a level beyond the coarsest", 9, 0.0f, 0.43f, 0.61f, 0.0f, false, 3},
    };
    for (const Case& c : cases) {
        float got[4] = {-1, -1, -1, -1};
        SampleTapBilinear(image.get(), c.level, c.fraction, c.u, c.v, c.weight, got);
        float want[4];
        if (c.nearest)
            SampleTap(image.get(), 0, 0.0f, c.u, c.v, -1.0f, want);
        else
            SampleRgbaBilinear(c.u, c.v, image.get(), c.readLevel, want);
        ExpectColour(got, want, c.name);
    }
    ASSERT_EQ(image->lastLevel, 3);
}

TEST_F(TapFixture, TheWrapModeDecidesFirst) {
    float got[4] = {-1, -1, -1, -1};
    const float zeros[4] = {0, 0, 0, 0};
    // Outside the unit square of a transparent-wrap image: transparent black, even for a
    // nearest-texel tap.
    image->wrapMode = WrapMode::WrapModeTransparent;
    SampleTapBilinear(image.get(), 0, 0.0f, 1.25f, 0.5f, -1.0f, got);
    ExpectColour(got, zeros, "transparent");
    // Above the top of a mirror-fade image the level moves towards the coarsest: the tap
    // samples the truncated level at the resolved position.
    image->wrapMode = WrapMode::WrapModeMirrorXFadeTop;
    float u = 0.3f;
    float v = -0.2f;
    float lod = 0.0f;
    ASSERT_EQ(ResolveWrap(&u, &v, &lod, image->wrapMode, image.get()) & WrapLodMoved, WrapLodMoved);
    ASSERT_GE(lod, 1.0f);
    SampleTapBilinear(image.get(), 0, 0.0f, 0.3f, -0.2f, -1.0f, got);
    float want[4];
    SampleRgbaBilinear(u, v, image.get(), static_cast<int32_t>(lod), want);
    ExpectColour(got, want, "moved level");
}

TEST(TapRecordTest, ClearTapRecordZeroesAllFiveAndReturnsTheRecord) {
    TapRecord record{7, 0.5f, -1.0f, 2.0f, -1.0f};
    EXPECT_EQ(ClearTapRecord(&record), &record);
    EXPECT_EQ(record.level, 0);
    EXPECT_EQ(record.fraction, 0.0f);
    EXPECT_EQ(record.u, 0.0f);
    EXPECT_EQ(record.v, 0.0f);
    EXPECT_EQ(record.weight, 0.0f);
}

}  // namespace
