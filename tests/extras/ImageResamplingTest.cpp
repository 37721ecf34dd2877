// Resampling between images: the level choice, the whole-image resampling with its clamps and
// rebuild, and the transform resamplers against the engine's sampler at the mapped pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/pyramid/PyramidBuild.h"
#include "engine/sampling/LanczosTable.h"
#include "extras/ImageResampling.h"
#include "shell/JobHostServices.h"
#include "tests/common/CodePrinting.h"
#include "tests/extras/LevelFixtures.h"
#include "tests/shell/RecordFixture.h"

namespace {

// Their routines run job batches.
using TransformResamplingLod = JobBatchFixture;
using WholeImageResampling = JobBatchFixture;

TEST(LodForWidths, SplitsTheWidthRatioLessBlur) {
    struct Case {
        int32_t srcWidth;
        int32_t dstWidth;
        float blur;
        int32_t level;
        float fraction;
    };
    for (const Case& c : {Case{1000, 250, 0.5f, 1, 0.5f}, Case{1000, 250, 0.0f, 2, 0.0f},
                          Case{1000, 500, 0.1f, 0, 0.9f}, Case{250, 1000, 0.5f, 0, 0.0f},
                          Case{1000, 1, -5.0f, 99, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.srcWidth << " into " << c.dstWidth << " blur " << c.blur);
        ImagePtr src = MakeLevelImage(c.srcWidth, 1, PixelType::PixelTypeGray8);
        ImagePtr dst = MakeLevelImage(c.dstWidth, 1, PixelType::PixelTypeGray8);
        int32_t level = -1;
        float fraction = -1.0f;
        LodForWidths(src.get(), dst.get(), c.blur, &level, &fraction);
        EXPECT_EQ(level, std::min(c.level, src->lastLevel));
        EXPECT_NEAR(fraction, c.fraction, 1e-6);
    }
}

TEST(LodForWidths, WidthsOfZeroGiveLevelZero) {
    ImagePtr src = MakeLevelImage(16, 16, PixelType::PixelTypeGray8);
    ImagePtr dst = MakeLevelImage(16, 16, PixelType::PixelTypeGray8);
    src->levelWidth[0] = 0;
    dst->levelWidth[0] = 0;
    int32_t level = -1;
    float fraction = -1.0f;
    LodForWidths(src.get(), dst.get(), 0.0f, &level, &fraction);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(fraction, 0.0f);
    dst->levelWidth[0] = 16;
    src->levelWidth[0] = 16;
}

// A float RGBA image holding one colour everywhere.
ImagePtr FlatRgbaFloat(int32_t width, int32_t height, float r, float g, float b, float a) {
    ImagePtr image = MakeLevelImage(width, height, PixelType::PixelTypeRgbaFloat);
    for (int32_t level = 0; level <= image->lastLevel; ++level)
        for (int32_t y = 0; y < image->levelHeight[level]; ++y)
            for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetTexelRgbaFloat(x, y, image.get(), level, r, g, b, a);
    return image;
}

TEST_F(WholeImageResampling, ClampsByTheDestinationsKind) {
    struct Case {
        PixelType dstType;
        float in[4];
        float out[4];
    };
    const Case cases[] = {
        {PixelType::PixelTypeRgbaFloat, {3.0f, 70000.0f, -2.0f, 2.0f}, {3.0f, 65535.0f, 0.0f, 1.0f}},
        {PixelType::PixelTypeRgbaFloat, {0.25f, 0.5f, 0.75f, 0.5f}, {0.25f, 0.5f, 0.75f, 0.5f}},
        {PixelType::PixelTypeRgba8, {3.0f, 0.5f, -2.0f, 2.0f}, {1.0f, 0.5f, 0.0f, 1.0f}},
        {PixelType::PixelTypeRgba16, {3.0f, 0.25f, -2.0f, 0.5f}, {1.0f, 0.25f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dstType);
        ImagePtr src = FlatRgbaFloat(40, 24, c.in[0], c.in[1], c.in[2], c.in[3]);
        ImagePtr dst = MakeLevelImage(10, 6, c.dstType);
        ResampleImage(src.get(), dst.get(), GetLevelRect(src.get(), 0), GetLevelRect(dst.get(), 0), 0.5f);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 10; ++x) {
                float colour[4];
                GetPixelRGBA(x, y, dst.get(), 0, colour);
                for (int k = 0; k < 4; ++k) EXPECT_NEAR(colour[k], c.out[k], 2.0f / 255) << x << ", " << y << " channel " << k;
            }
        }
        EXPECT_EQ(dst->buildState, PyramidState::PyramidStateBuilt);
    }
}

TEST_F(WholeImageResampling, SpreadsTheWholeSourceOverTheDestinationRectangle) {
    // Left half dark, right half light; the destination rectangle sits at an offset.
    ImagePtr src = MakeLevelImage(64, 32, PixelType::PixelTypeRgbaFloat);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 64; ++x) SetTexelRgbaFloat(x, y, src.get(), 0, x < 32 ? 0.0f : 1.0f, 0.5f, 0.5f, 1.0f);
    BuildPyramid(src.get(), ShellJobHost());
    ImagePtr dst = MakeLevelImage(40, 20, PixelType::PixelTypeRgbaFloat);
    ResampleImageSharp(src.get(), VRect{3, 3, 99, 99}, dst.get(), VRect{4, 8, 20, 40});
    float colour[4];
    GetPixelRGBA(8, 10, dst.get(), 0, colour);
    EXPECT_LT(colour[0], 0.05f);
    GetPixelRGBA(39, 10, dst.get(), 0, colour);
    EXPECT_GT(colour[0], 0.95f);
    GetPixelRGBA(7, 10, dst.get(), 0, colour);  // left of the rectangle: untouched
    EXPECT_EQ(colour[1], 0.0f);
}

TEST_F(WholeImageResampling, ARectangleWithoutRowsOnlyRebuilds) {
    ImagePtr src = FlatRgbaFloat(16, 16, 1.0f, 1.0f, 1.0f, 1.0f);
    ImagePtr dst = MakeLevelImage(16, 16, PixelType::PixelTypeRgba8);
    ImagePtr reference = MakeLevelImage(16, 16, PixelType::PixelTypeRgba8);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) SetTexelRgba8(x, y, dst.get(), 0, x * 16, y * 16, 7, 255);
    CopyLevel0Bytes(dst.get(), reference.get());
    ResampleImage(src.get(), dst.get(), GetLevelRect(src.get(), 0), VRect{5, 0, 5, 16}, 0.5f);
    BuildPyramid(reference.get(), ShellJobHost());
    for (int32_t level = 0; level <= dst->lastLevel; ++level)
        EXPECT_EQ(LevelBytes(dst.get(), level), LevelBytes(reference.get(), level)) << "level " << level;
}

// A square float image whose pixels all differ and that no turn or mirror maps onto itself.
ImagePtr Asymmetric(int32_t size) {
    ImagePtr image = MakeLevelImage(size, size, PixelType::PixelTypeRgbaFloat);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float v = static_cast<float>((x * 5 + y * 11 + x * y) % 17) / 16.0f;
            SetTexelRgbaFloat(x, y, image.get(), 0, v, static_cast<float>(x) / size, static_cast<float>(y) / size, 1.0f);
        }
    return image;
}

TEST(TransformResampleRect, ReproducesTheSourceOrTurnsItAQuarter) {
    constexpr int32_t Size = 16;
    ImagePtr src = Asymmetric(Size);
    struct Case {
        double a;
        double b;
    };
    for (const Case& c : {Case{1.0, 0.0}, Case{0.0, 1.0}}) {
        SCOPED_TRACE(c.b);
        const VRect rect{2, 3, 14, 12};
        ImagePtr dst = MakeLevelImage(Size, Size, PixelType::PixelTypeRgbaFloat);
        TransformResampleRect(src.get(), rect, dst.get(), 99, 99, 0, c.a, c.b);
        for (int32_t i = 0; i < 9; ++i) {
            for (int32_t j = 0; j < 12; ++j) {
                const int32_t x = rect.left + i;
                const int32_t y = rect.top + j;
                // A quarter turn about the centre: (u, v) -> (1 - v, u).
                const int32_t sx = c.b == 0.0 ? x : Size - 1 - y;
                const int32_t sy = c.b == 0.0 ? y : x;
                float expected[4];
                LanczosSampleAtPixel(src.get(), 0, 0.0f, sx, sy, expected);
                float got[4];
                GetPixelRGBA(i, j, dst.get(), 0, got);  // written at (i, j)
                for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k], 1e-5) << i << ", " << j << " channel " << k;
            }
        }
    }
}

TEST_F(TransformResamplingLod, CoversTheWholeSourceAtACoarserLevel) {
    // Left half 0, right half 1: written at level 1, the right edge must see the right half.
    ImagePtr src = MakeLevelImage(32, 32, PixelType::PixelTypeRgbaFloat);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) SetTexelRgbaFloat(x, y, src.get(), 0, x < 16 ? 0.0f : 1.0f, 0, 0, 1);
    BuildPyramid(src.get(), ShellJobHost());
    ImagePtr dst = MakeLevelImage(32, 32, PixelType::PixelTypeRgbaFloat);
    TransformResampleRectLod(src.get(), dst.get(), 0, 0, 16, 16, 1, 1.0, 0.0);
    float colour[4];
    GetPixelRGBA(15, 8, dst.get(), 1, colour);
    EXPECT_GT(colour[0], 0.95f);
    GetPixelRGBA(0, 8, dst.get(), 1, colour);
    EXPECT_LT(colour[0], 0.05f);
    EXPECT_EQ(colour[3], 1.0f);
}

TEST_F(TransformResamplingLod, ResamplePlaneIsBilinearUnclampedAndRebuildsByTheCross) {
    ImagePtr src = MakeLevelImage(16, 16, PixelType::PixelTypeGrayFloat);
    FillFloat(src.get(), 0, [](int32_t, int32_t) { return 3.5f; });
    ImagePtr dst = MakeLevelImage(16, 16, PixelType::PixelTypeGrayFloat);
    ResamplePlane(src.get(), dst.get(), GetLevelRect(src.get(), 0), GetLevelRect(dst.get(), 0));
    EXPECT_FLOAT_EQ(GetFloat(7, 9, dst.get(), 0), 3.5f);  // above 1: not clamped
    EXPECT_EQ(dst->tapEdgeMode, TapEdgeMode::TapEdgeWrapBoth);
    EXPECT_FLOAT_EQ(GetFloat(0, 0, dst.get(), 1), 3.5f);
    ImagePtr none = MakeLevelImage(16, 16, PixelType::PixelTypeGrayFloat);
    ResamplePlane(src.get(), none.get(), GetLevelRect(src.get(), 0), VRect{2, 0, 2, 16});
    EXPECT_TRUE(LevelIsZero(none.get(), 0));
    EXPECT_EQ(none->tapEdgeMode, TapEdgeMode::TapEdgeWrapBoth);
}

TEST_F(TransformResamplingLod, CopyNearestFromImageSpreadsTheWholeSourceOverACoarserLevel) {
    ImagePtr src = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) SetTexelRgba8(x, y, src.get(), 0, x * 30, y * 30, 0, 255);
    ImagePtr dst = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    CopyNearestFromImage(src.get(), 0, dst.get(), 1, false);
    // Level 1 is 4 x 4: pixel (3, 3) takes source texel (6, 6), not (2, 2).
    int32_t r, g, b, a;
    GetTexelRgba8(3, 3, dst.get(), 1, &r, &g, &b, &a);
    EXPECT_EQ(r, 6 * 30);
    EXPECT_EQ(g, 6 * 30);
    GetTexelRgba8(0, 0, dst.get(), 1, &r, &g, &b, &a);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(dst->buildState, PyramidState::PyramidStateLoaded);
    EXPECT_TRUE(LevelIsZero(dst.get(), 0));

    // Level 0 with a rebuild: a copy of the source and its pyramid.
    CopyNearestFromImage(src.get(), 0, dst.get(), 0, true);
    EXPECT_EQ(LevelBytes(dst.get(), 0), LevelBytes(src.get(), 0));
    EXPECT_EQ(dst->buildState, PyramidState::PyramidStateBuilt);
}

}  // namespace
