// Edition E's vector, triangle and angle routines, its opacity-mask builder, its stretch test
// and its stretch-limited sampler. The 32-bit module carries them too, unreached, so these
// tables also run linked with edition F's code and must give the same answers there.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editions/e/FillAnalysis.h"
#include "editions/e/FillGeometry.h"
#include "editions/e/StretchLimit.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/common/CodePrinting.h"
#include "tests/editione/LayerFixture.h"

namespace {

TEST(UnitVectorBetween, NormalisesTheDifferenceAndPointsAlongXWhenThePointsCoincide) {
    const Vec2 a = UnitVectorBetween(Vec2{1.0, 1.0}, Vec2{4.0, 5.0});
    EXPECT_DOUBLE_EQ(a.x, 0.6);
    EXPECT_DOUBLE_EQ(a.y, 0.8);
    const Vec2 b = UnitVectorBetween(Vec2{2.0, -3.0}, Vec2{2.0, -3.0});
    EXPECT_EQ(b.x, 1.0);
    EXPECT_EQ(b.y, 0.0);
    const Vec2 c = UnitVectorBetween(Vec2{0.0, 0.0}, Vec2{0.0, -1e-30});
    EXPECT_EQ(c.x, 0.0);
    EXPECT_EQ(c.y, -1.0);
}

struct BaryCase {
    Vec2 p;
    double wa, wb, wc;
    bool inside;
};

TEST(BarycentricWeights, WeightsAndTheInsideTolerance) {
    const Vec2 a{0.0, 0.0}, b{1.0, 0.0}, c{0.0, 1.0};
    const BaryCase cases[] = {
        {{0.25, 0.25}, 0.5, 0.25, 0.25, true},
        {{0.0, 0.0}, 1.0, 0.0, 0.0, true},
        {{1.0, 0.0}, 0.0, 1.0, 0.0, true},
        {{0.5, 0.5}, 0.0, 0.5, 0.5, true},
        {{1.0000005, 0.0}, -5e-7, 1.0000005, 0.0, true},  // within the tolerance
        {{1.000002, 0.0}, -2e-6, 1.000002, 0.0, false},
        {{-0.5, 0.5}, 1.0, -0.5, 0.5, false},
    };
    for (const BaryCase& k : cases) {
        double w[3];
        EXPECT_EQ(BarycentricWeights(k.p, a, b, c, w, true), k.inside) << k.p.x << "," << k.p.y;
        EXPECT_NEAR(w[0], k.wa, 1e-12);
        EXPECT_NEAR(w[1], k.wb, 1e-12);
        EXPECT_NEAR(w[2], k.wc, 1e-12);
        EXPECT_TRUE(BarycentricWeights(k.p, a, b, c, w, false));
    }
    // The orientation of the triangle does not matter.
    double w[3];
    EXPECT_TRUE(BarycentricWeights(Vec2{0.25, 0.25}, a, c, b, w, true));
    EXPECT_NEAR(w[0], 0.5, 1e-12);
}

TEST(InterpolateTriangle, MovesAlongBothEdges) {
    Vec2 out;
    const Vec2 r = InterpolateTriangle(&out, 0.25, 0.5, Vec2{1.0, 2.0}, Vec2{5.0, 2.0}, Vec2{1.0, 10.0});
    EXPECT_EQ(r.x, 2.0);
    EXPECT_EQ(r.y, 6.0);
    EXPECT_EQ(out.x, 2.0);
    Vec3 o3;
    const Vec3 r3 = InterpolateTriangle3D(&o3, 1.0, 1.0, Vec3{1, 1, 1}, Vec3{2, 1, 1}, Vec3{1, 1, 3});
    EXPECT_EQ(r3.x, 2.0);
    EXPECT_EQ(r3.z, 3.0);
}

// ---- Angles.
struct AngleCase {
    float a, b, expected, tolerance;
};

TEST(AngleDifference, TakesTheShorterWayRoundInFloat) {
    const AngleCase cases[] = {
        {3.0f, -3.0f, 0.2831853f, 0.0f},
        {-3.0f, 3.0f, 0.2831853f, 0.0f},
        {0.0f, 1.5707964f, 1.5707964f, 0.0f},
        {1.0f, 1.0f, 0.0f, 0.0f},
        {3.1415927f, 0.0f, 3.1415925f, 0.0f},
        // Opposite ends of atan2's range are the same direction, to float rounding.
        {-3.1415927f, 3.1415927f, 0.0f, 2e-7f},
    };
    for (const AngleCase& c : cases) {
        if (c.tolerance == 0.0f)
            EXPECT_FLOAT_EQ(AngleDifference(c.a, c.b), c.expected) << c.a << " " << c.b;
        else
            EXPECT_NEAR(AngleDifference(c.a, c.b), c.expected, c.tolerance) << c.a << " " << c.b;
    }
}

struct MaskCase {
    PixelType pixelType;
    float alpha;  // in 1.0 units
    int32_t expected;
};

TEST(OpacityMask, OneWhereAlphaReachesTheThreshold) {
    const float nearest = 0.0158730159f;  // the float nearest the threshold lies just above it
    const MaskCase cases[] = {
        {PixelType::PixelTypeRgba8, 4.0f / 255.0f, 0},
        {PixelType::PixelTypeRgba8, 5.0f / 255.0f, 255},
        {PixelType::PixelTypeRgba8, 0.0f, 0},
        {PixelType::PixelTypeRgba8, 1.0f, 255},
        {PixelType::PixelTypeRgba16, 520.0f / 32768.0f, 0},
        {PixelType::PixelTypeRgba16, 521.0f / 32768.0f, 255},
        {PixelType::PixelTypeRgbaFloat, std::nextafter(nearest, 0.0f), 0},
        {PixelType::PixelTypeRgbaFloat, nearest, 255},
    };
    for (const MaskCase& c : cases) {
        ImagePtr layer(CreateImagePyramid(3, 2, c.pixelType, TapEdgeMode::TapEdgeClamp, false));
        const float colour[4] = {0.2f, 0.4f, 0.6f, c.alpha};
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) SetPixelRGBA(x, y, layer.get(), 0, colour);
        // A second pixel of another opacity shows the mask is per pixel.
        const float clear[4] = {0, 0, 0, c.expected ? 0.0f : 1.0f};
        SetPixelRGBA(2, 1, layer.get(), 0, clear);
        ImagePtr mask(BuildEditionEOpacityMask(layer.get()));
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->pixelType, PixelType::PixelTypeGray8);
        EXPECT_FALSE(mask->framed);
        EXPECT_EQ(mask->levelWidth[0], 3);
        EXPECT_EQ(mask->levelHeight[0], 2);
        EXPECT_EQ(GetTexelU8(0, 0, mask.get(), 0), c.expected) << c.pixelType << " " << c.alpha;
        EXPECT_EQ(GetTexelU8(2, 1, mask.get(), 0), 255 - c.expected) << c.pixelType << " " << c.alpha;
    }
}

struct CarriedMaps : ::testing::Test {
    void FreeMaps() {
        DestroyImagePyramid(&block.fillFieldX);
        DestroyImagePyramid(&block.fillFieldY);
        block.fillFieldX = nullptr;
        block.fillFieldY = nullptr;
    }
    ParameterBlock block{};
    void SetUp() override { parameterBlock = &block; }
    void TearDown() override {
        FreeMaps();
        parameterBlock = nullptr;
    }
    // Maps that stretch x by `kx` and y by `ky` around the layer's pixels.
    void SetMaps(float kx, float ky) {
        block.fillFieldX = CreateImagePyramid(8, 8, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
        block.fillFieldY = CreateImagePyramid(8, 8, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                SetFloat(x, y, block.fillFieldX, 0, kx * static_cast<float>(x - 1));
                SetFloat(x, y, block.fillFieldY, 0, ky * static_cast<float>(y - 1));
            }
    }
};

TEST_F(CarriedMaps, StretchTestAtItsLimit) {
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
        FreeMaps();
    }
}

TEST_F(CarriedMaps, StretchTestReadsClampedAtTheLayersEdge) {
    SetMaps(30.0f, 10.0f);
    // At pixel (0, 0) the reads at -1 clamp onto the frame, which holds kx * -1: still 2 kx + 2 ky.
    EXPECT_FALSE(MapStretchBelowLimit(0, 0));
    // Far outside, both reads of an axis clamp onto the same pixel: 0.
    EXPECT_TRUE(MapStretchBelowLimit(-50, -50));
}

TEST_F(CarriedMaps, StretchTestPassesWithoutMaps) {
    EXPECT_TRUE(MapStretchBelowLimit(0, 0));
    block.fillFieldX = CreateImagePyramid(4, 4, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
    EXPECT_TRUE(MapStretchBelowLimit(1, 1));
}

// A 16 x 16 layer of varied colours for the samplers.
ImagePtr SamplerLayer() {
    ImagePtr layer(CreateImagePyramid(16, 16, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            SetTexelRgba8(x, y, layer.get(), 0, (x * 41 + y * 7) & 255, (y * 29) & 255, (x * y * 3) & 255, 255);
    return layer;
}

TEST_F(CarriedMaps, LimitedSamplerTakesTheFootprintOfTheCornersAtThePixelCentre) {
    ImagePtr layer = SamplerLayer();
    SetMaps(1.0f, 1.0f);  // stretch 4: footprint sampling allowed
    // Corners of pixel (5, 6) in texture space, the maps stretching x by 3 and shearing y.
    const float w = 1.0f / 16.0f;
    const float cU = 6.0f * w, cV = 7.0f * w;
    const CornerSources corners{cU - 3.0f * w,
                                cV - 0.5f * w,  // a: one pixel before c along x
                                cU - 0.25f * w,
                                cV - 1.0f * w,  // b: one pixel before c along y
                                cU,
                                cV};
    SamplerState state, reference;
    InitSamplerState(&state);
    InitSamplerState(&reference);
    float got[4], want[4];
    SampleWithCornerFootprintLimited(5, 6, corners, layer.get(), got, 0.3f, &state);
    const SampleFootprint footprint{5.5f * w, 6.5f * w, {3.0f * w, 0.5f * w, 0.25f * w, 1.0f * w}, DerivativesGiven};
    SampleAnisotropic(footprint, layer.get(), want, 0.3f, &reference);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(state.lod, reference.lod);
    EXPECT_NE(state.lod, 0.0f);  // a footprint was measured
}

TEST_F(CarriedMaps, LimitedSamplerTakesOneSharpTapWhereTheMapsStretchTooMuch) {
    ImagePtr layer = SamplerLayer();
    SetMaps(40.0f, 1.0f);  // stretch 82
    const float w = 1.0f / 16.0f;
    const float cU = 6.0f * w, cV = 7.0f * w;
    const CornerSources corners{cU - 3.0f * w, cV - 0.5f * w, cU - 0.25f * w, cV - 1.0f * w, cU, cV};
    SamplerState state;
    InitSamplerState(&state);
    state.lod = 2.5f;  // an earlier footprint's level stays unused and unchanged
    float got[4], want[4];
    SampleWithCornerFootprintLimited(5, 6, corners, layer.get(), got, 0.3f, &state);
    SampleTap(layer.get(), 0, 0.0f, 5.5f * w, 6.5f * w, 0.0f, want);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(state.lod, 2.5f);
}

}  // namespace
