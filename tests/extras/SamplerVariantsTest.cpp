// Nearest, bilinear, two-level and by-type Lanczos samplers, and the linear-fade wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/pyramid/PixelAccess.h"
#include "engine/sampling/LanczosTable.h"
#include "extras/SamplerVariants.h"
#include "engine/pyramid/ImagePyramid.h"
#include "tests/common/CodePrinting.h"

namespace {

ImagePtr Make(int32_t w, int32_t h, PixelType type) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, false));
}

// Row y of a gray-16 image holds value(x) in every row.
ImagePtr Ramp16(int32_t w, int32_t (*value)(int32_t x)) {
    ImagePtr image = Make(w, 4, PixelType::PixelTypeGray16);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < w; ++x) SetTexelU16(x, y, image.get(), 0, value(x));
    return image;
}

struct Four {
    int32_t c[4] = {0, 0, 0, 0};
};

TEST(SamplerVariants, FixedPointBilinearSplitsAtFifteenBits) {
    ImagePtr image = Ramp16(8, [](int32_t x) { return 1000 + 40 * x; });  // texel 3: 1120, 4: 1160
    struct Case {
        int32_t x;
        int32_t expected;
    };
    const Case cases[] = {
        {3 * 32768 + 16384, 1140},  // texels 3 and 4 equally
        {3 * 32768, 1120},
        {-32768, 1000},             // texel -1 (clamped to 0) with full weight
        {-1, 1000},
        {7 * 32768 + 16384, 1280},  // the right edge clamps
        {INT32_MIN, 1000},
        {INT32_MAX, 1280},
    };
    for (const Case& c : cases) {
        Four f;
        BilinearChannelsFixed(c.x, 32768, image.get(), 0, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
        EXPECT_EQ(f.c[0], c.expected) << c.x;
        EXPECT_EQ(f.c[3], 32768) << c.x;
    }
    // Full-range 16-bit channels blend without overflow.
    ImagePtr bright = Make(4, 4, PixelType::PixelTypeRgba16);
    SetTexelRgba16(1, 1, bright.get(), 0, 65535, 65535, 65535, 65535);
    SetTexelRgba16(2, 1, bright.get(), 0, 65535, 65535, 65535, 65535);
    Four f;
    BilinearChannelsFixed(32768 + 100, 32768, bright.get(), 0, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    EXPECT_EQ(f.c[0], 65535);
}

TEST(SamplerVariants, FloatBilinearFloorsNegativePositions) {
    ImagePtr image = Ramp16(8, [](int32_t x) { return 100 * x + 50; });
    struct Case {
        float x;
        int32_t expected;
    };
    // Non-finite positions blend to NaN, which converts to 0.
    const Case cases[] = {{2.5f, 300}, {2.25f, 275}, {-0.5f, 50}, {-3.0f, 50}, {7.5f, 750},
                          {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases) {
        Four f;
        BilinearChannels(c.x, 1.0f, image.get(), 0, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
        EXPECT_EQ(f.c[0], c.expected) << c.x;
    }
    Four n;
    // u * 8 - 0.5 = 2.5.
    BilinearChannelsNormalized(3.0f / 8.0f, 0.5f, image.get(), 0, &n.c[0], &n.c[1], &n.c[2], &n.c[3]);
    EXPECT_EQ(n.c[0], 300);
    EXPECT_EQ(n.c[3], 32768);
}

TEST(SamplerVariants, BilinearRgbaWeightsTheFourCorners) {
    ImagePtr image = Make(8, 8, PixelType::PixelTypeRgba8);
    SetTexelRgba8(2, 5, image.get(), 0, 255, 0, 0, 0);
    SetTexelRgba8(3, 5, image.get(), 0, 0, 255, 0, 0);
    SetTexelRgba8(2, 6, image.get(), 0, 0, 0, 255, 0);
    SetTexelRgba8(3, 6, image.get(), 0, 0, 0, 0, 255);
    float colour[4];
    BilinearRgbaAtPixel(2.25f, 5.5f, image.get(), 0, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.375f);
    EXPECT_FLOAT_EQ(colour[1], 0.125f);
    EXPECT_FLOAT_EQ(colour[2], 0.375f);
    EXPECT_FLOAT_EQ(colour[3], 0.125f);

    // Left of the first texel centre the fraction is negative and the blend extrapolates.
    ImagePtr ramp = Make(4, 4, PixelType::PixelTypeRgba8);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) SetTexelRgba8(x, y, ramp.get(), 0, 100 + 40 * x, 0, 0, 255);
    BilinearRgbaNormalized(0.0625f, 0.5f, ramp.get(), 0, colour);  // px = -0.25
    EXPECT_NEAR(colour[0] * 255.0f, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST(SamplerVariants, FloatImagesBilinearInFloat) {
    ImagePtr image = Make(4, 4, PixelType::PixelTypeRgbaFloat);
    SetTexelRgbaFloat(1, 1, image.get(), 0, 1.0f, -2.0f, 0.5f, 1.0f);
    SetTexelRgbaFloat(2, 1, image.get(), 0, 3.0f, 2.0f, 0.5f, 1.0f);
    float r, g, b, a;
    BilinearRgbaFloatAtPixel(1.25f, 1.0f, image.get(), 0, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(r, 1.5f);
    EXPECT_FLOAT_EQ(g, -1.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // Four floats fit no other pixel: zeros, nothing read.
    ImagePtr gray = Make(512, 512, PixelType::PixelTypeGray8);
    r = g = b = a = 7.0f;
    BilinearRgbaFloatAtPixel(511.0f, 511.0f, gray.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 0.0f);
}

TEST(SamplerVariants, TwoLevelBlends) {
    ImagePtr image = Make(8, 8, PixelType::PixelTypeRgba8);  // levels 8, 4, 2, 1
    for (int32_t k = 0; k <= image->lastLevel; ++k)
        for (int32_t y = 0; y < image->levelHeight[k]; ++y)
            for (int32_t x = 0; x < image->levelWidth[k]; ++x) SetTexelRgba8(x, y, image.get(), k, 40 * k, 0, 0, 255);
    float colour[4];
    EXPECT_EQ(SampleBilinearTwoLevels(image.get(), 1, 0.25f, 0.5f, 0.5f, colour), colour);
    EXPECT_NEAR(colour[0] * 255.0f, 50.0f, 1e-3f);
    // At the coarsest level the blend stays within the pyramid.
    SampleBilinearTwoLevels(image.get(), image->lastLevel, 0.5f, 0.5f, 0.5f, colour);
    EXPECT_NEAR(colour[0] * 255.0f, 120.0f, 1e-3f);

    Four f;
    BilinearTwoLevelsChannels(image.get(), 1, 0.25f, 0.5f, 0.5f, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    EXPECT_EQ(f.c[0], 50);
    BilinearTwoLevelsChannels(image.get(), 1, 0.0f, 0.5f, 0.5f, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    EXPECT_EQ(f.c[0], 40);
    BilinearTwoLevelsChannels(image.get(), 9, 1.0f, 0.5f, 0.5f, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    EXPECT_EQ(f.c[0], 120);  // the level held to lastLevel - 1, blended fully to lastLevel
}

TEST(SamplerVariants, Nearest) {
    ImagePtr gray = Make(8, 4, PixelType::PixelTypeGray8);
    SetTexelU8(5, 3, gray.get(), 0, 77);
    EXPECT_EQ(NearestGray8Normalized(gray.get(), 0, 0.7f, 0.9f), 77);
    EXPECT_EQ(NearestGray8Normalized(gray.get(), 0, 5.0f, 9.0f), 0);  // clamped to (7, 3)
    ImagePyramid bare{};
    ConstructImagePyramid(&bare);
    EXPECT_EQ(NearestGray8Normalized(&bare, 0, 0.5f, 0.5f), 0);

    Four f;
    NearestChannelsNormalized(0.7f, 0.9f, gray.get(), 0, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    EXPECT_EQ(f.c[0], 77);
    EXPECT_EQ(f.c[3], 255);

    ImagePtr rgba = Make(8, 4, PixelType::PixelTypeRgba8);
    SetTexelRgba8(5, 3, rgba.get(), 0, 1, 2, 3, 4);
    float colour[4];
    NearestRgbaResolved(0.7f, 0.9f, rgba.get(), 0, colour, WrapMode::WrapModeClamp);
    EXPECT_EQ(colour[0], 1.0f);  // integer channels, not scaled to 1.0
    EXPECT_EQ(colour[3], 4.0f);
    NearestRgbaResolved(1.7f, 0.9f, rgba.get(), 0, colour, WrapMode::WrapModeClamp);  // clamped to u = 1
    EXPECT_EQ(colour[0], 0.0f);
    colour[0] = 9.0f;
    NearestRgbaResolved(1.7f, 0.9f, rgba.get(), 0, colour, WrapMode::WrapModeTransparent);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 0.0f);

    ImagePtr rgbaf = Make(8, 4, PixelType::PixelTypeRgbaFloat);
    SetTexelRgbaFloat(5, 3, rgbaf.get(), 0, 0.5f, 0.25f, 2.0f, 1.0f);
    NearestRgbaResolved(0.7f, 0.9f, rgbaf.get(), 0, colour, WrapMode::WrapModeClamp);
    EXPECT_EQ(colour[0], 0.5f);
    EXPECT_EQ(colour[2], 2.0f);
}

TEST(SamplerVariants, LanczosKernelByType) {
    struct Case {
        PixelType type;
        float value;  // in full-scale units
    };
    const Case cases[] = {{PixelType::PixelTypeGray8, 200.0f}, {PixelType::PixelTypeGray16, 20000.0f}, {PixelType::PixelTypeGrayFloat, 0.75f}};
    for (const Case& c : cases) {
        ImagePtr image = Make(512, 512, c.type);
        for (int32_t y = 500; y < 512; ++y) {
            for (int32_t x = 500; x < 512; ++x) {
                if (c.type == PixelType::PixelTypeGray8) SetTexelU8(x, y, image.get(), 0, static_cast<int32_t>(c.value));
                if (c.type == PixelType::PixelTypeGray16) SetTexelU16(x, y, image.get(), 0, static_cast<int32_t>(c.value));
                if (c.type == PixelType::PixelTypeGrayFloat) SetFloat(x, y, image.get(), 0, c.value);
            }
        }
        float r, g, b, a;
        LanczosKernelRgbaByType(image.get(), 0, 511.0f, 511.0f, &r, &g, &b, &a);  // taps past the tile clamp
        EXPECT_NEAR(r, c.value, c.value * 1e-3f) << c.type;
        EXPECT_EQ(r, g);
        EXPECT_EQ(r, b);
        EXPECT_EQ(a, 1.0f);
    }
    ImagePtr rgba = Make(16, 16, PixelType::PixelTypeRgba8);
    SetTexelRgba8(8, 8, rgba.get(), 0, 255, 10, 20, 30);
    float byType[4], direct[4];
    LanczosKernelRgbaByType(rgba.get(), 0, 7.7f, 8.2f, &byType[0], &byType[1], &byType[2], &byType[3]);
    LanczosKernelRgba8(rgba.get(), 0, 7.7f, 8.2f, direct);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(byType[i], direct[i]);
    EXPECT_EQ(LanczosKernelGray8Entry(rgba.get(), 0, 1.0f, 1.0f), LanczosKernelGray8(rgba.get(), 0, 1.0f, 1.0f));
    float viaEntry[4];
    LanczosSampleRgba8Entry(rgba.get(), 0, 0.3f, 0.5f, 0.5f, viaEntry);
    LanczosSampleRgba8(rgba.get(), 0, 0.3f, 0.5f, 0.5f, direct);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viaEntry[i], direct[i]);
}

TEST(SamplerVariants, WrapWithALinearFade) {
    ImagePtr image = Make(64, 64, PixelType::PixelTypeRgba8);  // lastLevel 6
    ImagePtr wrapBoth(CreateImagePyramid(64, 64, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeWrapBoth, false));
    ImagePtr wrapX(CreateImagePyramid(64, 64, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeWrapX, false));
    struct Case {
        const ImagePyramid* image;
        int32_t mode;
        float u, v, level;
        float u2, v2, level2;
        int32_t result;
    };
    const Case cases[] = {
        {image.get(), 2, 1.5f, 0.5f, 2.0f, 1.0f, 0.5f, 4.0f, 0},    // halfway to lastLevel
        {image.get(), 2, 0.5f, -3.0f, 2.0f, 0.5f, 0.0f, 6.0f, 0},   // overshoot capped at 1
        {image.get(), 2, 0.5f, 0.5f, 2.0f, 0.5f, 0.5f, 2.0f, 0},    // inside: left alone
        {image.get(), 2, 1.0f, 0.5f, 2.0f, 1.0f, 0.5f, 2.0f, 0},    // u = 1 is inside
        {image.get(), 3, -0.5f, 1.5f, 2.0f, 0.0f, 1.0f, 2.0f, 0},
        {image.get(), 1, -0.5f, 0.5f, 2.0f, -0.5f, 0.5f, 2.0f, 1},
        {image.get(), 1, 0.5f, 0.5f, 2.0f, 0.5f, 0.5f, 2.0f, 0},
        {wrapBoth.get(), 5, 1.25f, -0.25f, 2.0f, 0.25f, 0.75f, 2.0f, 0},
        {wrapX.get(), 5, 1.25f, -0.25f, 2.0f, 0.25f, 0.0f, 2.0f, 0},
        {image.get(), 5, 1.25f, -0.25f, 2.0f, 1.25f, -0.25f, 2.0f, 0},  // tap-edge clamp: nothing
        {image.get(), 7, 0.25f, 1.25f, 2.0f, 0.25f, 0.75f, 2.0f, 0},    // odd band: flipped
        {image.get(), 4, 1.25f, 0.5f, 2.0f, 1.25f, 0.5f, 2.0f, 0},
        {image.get(), 0, 1.25f, 0.5f, 2.0f, 1.25f, 0.5f, 2.0f, 0},
    };
    for (const Case& c : cases) {
        float u = c.u, v = c.v, level = c.level;
        EXPECT_EQ(ResolveWrapLinearFade(&u, &v, &level, ToWrapMode(c.mode), c.image), c.result) << c.mode;
        EXPECT_FLOAT_EQ(u, c.u2) << "mode " << c.mode << " u " << c.u;
        EXPECT_FLOAT_EQ(v, c.v2) << "mode " << c.mode << " v " << c.v;
        EXPECT_FLOAT_EQ(level, c.level2) << "mode " << c.mode;
    }
}

}  // namespace
