// Edition E's opacity mask, the stretch test on its maps, and the release of its images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editions/e/FillAnalysis.h"
#include "editions/e/StretchLimit.h"
#include "engine/AnisotropicSampler.h"
#include "engine/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/editione/LayerFixture.h"

namespace {

struct MaskCase {
    int32_t pixelType;
    float alpha;  // in 1.0 units
    int32_t expected;
};

TEST(OpacityMask, OneWhereAlphaReachesTheThreshold) {
    const float nearest = 0.0158730159f;  // the float nearest the threshold lies just above it
    const MaskCase cases[] = {
        {PixelTypeRgba8, 4.0f / 255.0f, 0},
        {PixelTypeRgba8, 5.0f / 255.0f, 255},
        {PixelTypeRgba8, 0.0f, 0},
        {PixelTypeRgba8, 1.0f, 255},
        {PixelTypeRgba16, 520.0f / 32768.0f, 0},
        {PixelTypeRgba16, 521.0f / 32768.0f, 255},
        {PixelTypeRgbaFloat, std::nextafter(nearest, 0.0f), 0},
        {PixelTypeRgbaFloat, nearest, 255},
    };
    for (const MaskCase& c : cases) {
        ImagePtr layer(CreateImagePyramid(3, 2, c.pixelType, TapEdgeClamp, false));
        const float colour[4] = {0.2f, 0.4f, 0.6f, c.alpha};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) SetPixelRGBA(x, y, layer.get(), 0, colour);
        // A second pixel of another opacity shows the mask is per pixel.
        const float clear[4] = {0, 0, 0, c.expected ? 0.0f : 1.0f};
        SetPixelRGBA(2, 1, layer.get(), 0, clear);
        ImagePtr mask(BuildOpacityMask(layer.get()));
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->pixelType, PixelTypeGray8);
        EXPECT_FALSE(mask->framed);
        EXPECT_EQ(mask->levelWidth[0], 3);
        EXPECT_EQ(mask->levelHeight[0], 2);
        EXPECT_EQ(GetTexelU8(0, 0, mask.get(), 0), c.expected) << c.pixelType << " " << c.alpha;
        EXPECT_EQ(GetTexelU8(2, 1, mask.get(), 0), 255 - c.expected) << c.pixelType << " " << c.alpha;
    }
}

struct FillSlots : ::testing::Test {
    ParameterBlock block{};
    void SetUp() override { parameterBlock = &block; }
    void TearDown() override {
        ReleaseFillImages(nullptr);
        parameterBlock = nullptr;
    }
    // Maps that stretch x by `kx` and y by `ky` around the layer's pixels.
    void SetMaps(float kx, float ky) {
        block.fillFieldX = CreateImagePyramid(8, 8, PixelTypeGrayFloat, TapEdgeClamp, true);
        block.fillFieldY = CreateImagePyramid(8, 8, PixelTypeGrayFloat, TapEdgeClamp, true);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                SetFloat(x, y, block.fillFieldX, 0, kx * static_cast<float>(x - 1));
                SetFloat(x, y, block.fillFieldY, 0, ky * static_cast<float>(y - 1));
            }
    }
};

TEST_F(FillSlots, StretchTestAtItsLimit) {
    struct Case {
        float kx, ky;
        bool below;  // s = 2 kx + 2 ky
    } cases[] = {
        {1.0f, 1.0f, true},        // identity: 4
        {36.49f, 1.0f, true},      // 74.98
        {36.5f, 1.0f, false},      // exactly 75 fails
        {20.0f, 20.0f, false},     // 80
        {0.25f, 0.5f, true},       // compressed
        {-40.0f, -3.0f, true},     // reversed
    };
    for (const Case& c : cases) {
        SetMaps(c.kx, c.ky);
        EXPECT_EQ(MapStretchBelowLimit(3, 4), c.below) << c.kx << " " << c.ky;
        ReleaseFillImages(nullptr);
    }
}

TEST_F(FillSlots, StretchTestReadsClampedAtTheLayersEdge) {
    SetMaps(30.0f, 10.0f);
    // At pixel (0, 0) the reads at -1 clamp onto the frame, which holds kx * -1: still 2 kx + 2 ky.
    EXPECT_FALSE(MapStretchBelowLimit(0, 0));
    // Far outside, both reads of an axis clamp onto the same pixel: 0.
    EXPECT_TRUE(MapStretchBelowLimit(-50, -50));
}

TEST_F(FillSlots, StretchTestPassesWithoutMaps) {
    EXPECT_TRUE(MapStretchBelowLimit(0, 0));
    block.fillFieldX = CreateImagePyramid(4, 4, PixelTypeGrayFloat, TapEdgeClamp, true);
    EXPECT_TRUE(MapStretchBelowLimit(1, 1));
}

TEST_F(FillSlots, ReleaseFreesEverySlotAndIsHarmlessTwice) {
    block.opacityMask = CreateImagePyramid(4, 4, PixelTypeGray8, TapEdgeClamp, false);
    block.fillFieldX = CreateImagePyramid(4, 4, PixelTypeGrayFloat, TapEdgeClamp, true);
    block.fillFieldY = CreateImagePyramid(4, 4, PixelTypeGrayFloat, TapEdgeClamp, true);
    block.fillFieldSpare = CreateImagePyramid(4, 4, PixelTypeGrayFloat, TapEdgeClamp, true);
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.opacityMask, nullptr);
    EXPECT_EQ(block.fillFieldX, nullptr);
    EXPECT_EQ(block.fillFieldY, nullptr);
    EXPECT_EQ(block.fillFieldSpare, nullptr);
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.fillFieldX, nullptr);
    // Some slots empty.
    block.fillFieldY = CreateImagePyramid(2, 2, PixelTypeGrayFloat, TapEdgeClamp, true);
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.fillFieldY, nullptr);
}

// A 16 x 16 layer of varied colours for the samplers.
ImagePtr SamplerLayer() {
    ImagePtr layer(CreateImagePyramid(16, 16, PixelTypeRgba8, TapEdgeClamp, false));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            SetTexelRgba8(x, y, layer.get(), 0, (x * 41 + y * 7) & 255, (y * 29) & 255, (x * y * 3) & 255, 255);
    return layer;
}

TEST_F(FillSlots, LimitedSamplerTakesTheFootprintOfTheCornersAtThePixelCentre) {
    ImagePtr layer = SamplerLayer();
    SetMaps(1.0f, 1.0f);  // stretch 4: footprint sampling allowed
    // Corners of pixel (5, 6) in texture space, the maps stretching x by 3 and shearing y.
    const float w = 1.0f / 16.0f;
    const float c[2] = {6.0f * w, 7.0f * w};
    const float a[2] = {c[0] - 3.0f * w, c[1] - 0.5f * w};  // one pixel before c along x
    const float b[2] = {c[0] - 0.25f * w, c[1] - 1.0f * w}; // one pixel before c along y
    SamplerState state, reference;
    InitSamplerState(&state);
    InitSamplerState(&reference);
    float got[4], want[4];
    SampleWithCornerFootprintLimited(5, 6, a, b, c, layer.get(), got, 0.3f, &state);
    const float d[4] = {3.0f * w, 0.5f * w, 0.25f * w, 1.0f * w};
    SampleAnisotropic(d, 5.5f * w, 6.5f * w, DerivativesGiven, layer.get(), want, 0.3f, &reference);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(state.lod, reference.lod);
    EXPECT_NE(state.lod, 0.0f);  // a footprint was measured
}

TEST_F(FillSlots, LimitedSamplerTakesOneSharpTapWhereTheMapsStretchTooMuch) {
    ImagePtr layer = SamplerLayer();
    SetMaps(40.0f, 1.0f);  // stretch 82
    const float w = 1.0f / 16.0f;
    const float c[2] = {6.0f * w, 7.0f * w};
    const float a[2] = {c[0] - 3.0f * w, c[1] - 0.5f * w};
    const float b[2] = {c[0] - 0.25f * w, c[1] - 1.0f * w};
    SamplerState state;
    InitSamplerState(&state);
    state.lod = 2.5f;  // an earlier footprint's level stays unused and unchanged
    float got[4], want[4];
    SampleWithCornerFootprintLimited(5, 6, a, b, c, layer.get(), got, 0.3f, &state);
    SampleTap(layer.get(), 0, 0.0f, 5.5f * w, 6.5f * w, 0.0f, want);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(state.lod, 2.5f);
}

}  // namespace
