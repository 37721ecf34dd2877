// The resampling table, the Lanczos kernels and level samplers, and the wrap modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/sampling/LanczosTable.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/sampling/SamplingFixtures.h"

namespace {

// ---- The table.

struct PhaseCheck {
    int32_t phase;
    float weights[5];     // approximate float weights, or NaN where not checked
    int32_t weights8[5];  // 11-bit rows
    int32_t weights16[5]; // 15-bit rows, or all 0 where not checked
};

TEST(LanczosTable, CheckValuesPerPhase) {
    constexpr float unchecked = std::numeric_limits<float>::quiet_NaN();
    const PhaseCheck checks[] = {
        {0, {0.0000f, -0.0465f, 0.5944f, 0.4973f, -0.0452f}, {0, -95, 1217, 1018, -92}, {0, -1523, 19476, 16294, -1479}},
        {64, {-0.0135f, 0.1164f, 0.8485f, 0.0562f, -0.0077f}, {-27, 238, 1737, 115, -15}, {-442, 3815, 27803, 1842, -250}},
        {127, {unchecked, unchecked, unchecked, unchecked, unchecked}, {-95, 1201, 1035, -93, 0}, {-1527, 19223, 16561, -1489, 0}},
    };
    LanczosTable table;
    BuildLanczosTable(&table);
    for (const PhaseCheck& check : checks) {
        SCOPED_TRACE(check.phase);
        for (int32_t k = 0; k < 5; ++k) {
            if (!std::isnan(check.weights[k])) {
                EXPECT_NEAR(table.weights[k][check.phase], check.weights[k], 5e-5f) << k;
            }
            EXPECT_EQ(table.weights8[k][check.phase], check.weights8[k]) << k;
            EXPECT_EQ(table.weights16[k][check.phase], check.weights16[k]) << k;
        }
    }
}

TEST(LanczosTable, EveryPhaseSumsToOne) {
    LanczosTable table;
    BuildLanczosTable(&table);
    for (int32_t p = 0; p < LanczosPhases; ++p) {
        int32_t sum8 = 0;
        int32_t sum16 = 0;
        double sum = 0.0;
        for (int32_t k = 0; k < 5; ++k) {
            sum8 += table.weights8[k][p];
            sum16 += table.weights16[k][p];
            sum += table.weightsFloat[k][p];
            EXPECT_EQ(std::memcmp(&table.weights[k][p], &table.weightsFloat[k][p], sizeof(float)), 0);
        }
        EXPECT_EQ(sum8, 2048) << p;
        EXPECT_EQ(sum16, 32768) << p;
        EXPECT_NEAR(sum, 1.0, 1e-6) << p;
    }
}

TEST(LanczosTable, EveryImageCarriesTheTable) {
    LanczosTable table;
    BuildLanczosTable(&table);
    ImagePtr image = MakeImage(8, 8, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(image);
    EXPECT_EQ(std::memcmp(&image->lanczos, &table, sizeof table), 0);
}

// ---- Kernels and samplers.

// Normalised coordinate of the centre of pixel x of level 0 of an image `size` wide.
float Centre(int32_t x, int32_t size) { return (static_cast<float>(x) + 0.5f) / static_cast<float>(size); }

struct DepthCase {
    PixelType type;
    double top;  // stored full scale
};
const DepthCase Depths[] = {{PixelType::PixelTypeRgba8, 255.0}, {PixelType::PixelTypeRgba16, 32768.0}, {PixelType::PixelTypeRgbaFloat, 1.0}};

// An impulse at (8, 8) of a 16 x 16 image, sampled at pixel centres around it: the response is
// the product of the two phase-64 weights of the tap's offsets, so the right-hand and lower
// neighbours weigh more than the left-hand and upper ones.
TEST(LanczosSampler, ImpulseResponseAtPixelCentres) {
    struct Offset {
        int32_t dx, dy;
        int32_t setX, setY;  // weight set of the impulse's tap
    };
    // Sampling at pixel 8 + d puts the impulse at offset -d from the tap centre: set 2 + d.
    const Offset offsets[] = {{0, 0, 2, 2}, {1, 0, 3, 2}, {-1, 0, 1, 2}, {0, 1, 2, 3}, {0, -1, 2, 1},
                              {2, 0, 4, 2}, {-2, 0, 0, 2}, {1, 1, 3, 3}, {-2, -1, 0, 1}, {3, 0, -1, 2}};
    LanczosTable table;
    BuildLanczosTable(&table);
    for (const DepthCase& depth : Depths) {
        ImagePtr image = MakeImage(16, 16, depth.type);
        ASSERT_TRUE(image);
        FillAllLevels(image.get(), 0, 0, 0, 0);
        PutTexel(image.get(), 0, 8, 8, depth.top, depth.top, depth.top, depth.top);
        for (const Offset& o : offsets) {
            SCOPED_TRACE(testing::Message() << "type " << depth.type << " offset " << o.dx << "," << o.dy);
            float colour[4];
            LanczosSampleNormalized(image.get(), 0, 0.0f, Centre(8 + o.dx, 16), Centre(8 + o.dy, 16), colour);
            double expected = 0.0;
            if (o.setX >= 0 && o.setX < 5 && o.setY >= 0 && o.setY < 5) {
                if (depth.type == PixelType::PixelTypeRgba8) {
                    expected = 255.0 * table.weights8[o.setX][64] * table.weights8[o.setY][64] / 4194304.0 / 255.0;
                } else if (depth.type == PixelType::PixelTypeRgba16) {
                    // The row sum is brought back to texel scale before the row weight applies.
                    const int32_t row = 32768 * table.weights16[o.setX][64] / 32768;
                    expected = static_cast<double>(row) * table.weights16[o.setY][64] / 32768.0 / 32768.0;
                } else {
                    expected = static_cast<double>(table.weightsFloat[o.setX][64]) * table.weightsFloat[o.setY][64];
                }
            }
            for (int32_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(colour[ch], expected, 1e-6) << ch;
        }
    }
    // The centre value in numbers: 255 * 1737^2 / 2^22.
    ImagePtr image = MakeImage(16, 16, PixelType::PixelTypeRgba8);
    FillAllLevels(image.get(), 0, 0, 0, 0);
    PutTexel(image.get(), 0, 8, 8, 255, 255, 255, 255);
    float colour[4];
    LanczosSample(image.get(), 0, 0.0f, 8.5f / 16.0f, 8.5f / 16.0f, colour);
    EXPECT_FLOAT_EQ(colour[0], 255.0f * 1737.0f * 1737.0f / 4194304.0f);
}

// Halfway between two pixel centres the phase is 0: 0.594 on the right-hand tap, 0.497 on the
// left-hand one.
TEST(LanczosSampler, HalfwayBetweenPixelsUsesPhaseZero) {
    ImagePtr image = MakeImage(16, 16, PixelType::PixelTypeRgbaFloat);
    FillAllLevels(image.get(), 0, 0, 0, 0);
    for (int32_t y = 0; y < 16; ++y) PutTexel(image.get(), 0, 8, y, 1, 1, 1, 1);
    float colour[4];
    // Between pixels 7 and 8: pixel 8 is the right-hand tap.
    LanczosSampleNormalized(image.get(), 0, 0.0f, 8.0f / 16.0f, Centre(4, 16), colour);
    EXPECT_NEAR(colour[0], 0.5944f, 1e-4f);
    // Between pixels 8 and 9: pixel 8 is the left-hand tap.
    LanczosSampleNormalized(image.get(), 0, 0.0f, 9.0f / 16.0f, Centre(4, 16), colour);
    EXPECT_NEAR(colour[0], 0.4973f, 1e-4f);
}

// A constant image comes back exactly in the integer types (and to float rounding in float),
// at any position, level blend, seam or edge.
TEST(LanczosSampler, ConstantImagesAreReproduced) {
    const float positions[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.123f, 0.987f},
                                  {511.3f / 1030.0f, 0.25f}, {512.7f / 1030.0f, 513.2f / 600.0f}};
    const float fractions[] = {0.0f, 0.3f, 1.0f};
    for (const DepthCase& depth : Depths) {
        ImagePtr image = MakeImage(1030, 600, depth.type);
        ASSERT_TRUE(image);
        // Integer types hold whole numbers.
        const bool whole = depth.type != PixelType::PixelTypeRgbaFloat;
        const double value[4] = {whole ? std::floor(0.75 * depth.top) : 0.75, whole ? std::floor(0.5 * depth.top) : 0.5,
                                 whole ? std::floor(0.1 * depth.top) : 0.1, depth.top};
        FillAllLevels(image.get(), value[0], value[1], value[2], value[3]);
        for (int32_t level : {0, 1, 3, image->lastLevel}) {
            for (const float* p : positions) {
                for (float fraction : fractions) {
                    SCOPED_TRACE(testing::Message() << "type " << depth.type << " level " << level << " at " << p[0]
                                                    << "," << p[1] << " fraction " << fraction);
                    float colour[4];
                    LanczosSample(image.get(), level, fraction, p[0], p[1], colour);
                    for (int32_t ch = 0; ch < 4; ++ch) {
                        if (depth.type == PixelType::PixelTypeRgbaFloat) {
                            EXPECT_NEAR(colour[ch], value[ch], 1e-6) << ch;
                        } else {
                            EXPECT_EQ(colour[ch], static_cast<float>(value[ch])) << ch;
                        }
                    }
                }
            }
        }
    }
}

// The window of (x, y) in stored texels, copied to (tx, ty) so that a window there reads the
// same 25 texels (edge texels repeated where the source window reaches beyond the level).
void CopyWindow(ImagePyramid* image, int32_t level, int32_t cx, int32_t cy, int32_t tx, int32_t ty) {
    float colour[4];
    for (int32_t j = -2; j <= 2; ++j) {
        for (int32_t i = -2; i <= 2; ++i) {
            GetPixelRGBA(cx + i, cy + j, image, level, colour);
            double stored[4];
            for (int32_t ch = 0; ch < 4; ++ch) {
                stored[ch] = image->pixelType == PixelType::PixelTypeRgbaFloat ? colour[ch]
                                                                     : std::round(colour[ch] * image->fullScale);
            }
            PutTexel(image, level, tx + i, ty + j, stored);
        }
    }
}

// A window read tap by tap (across tile seams, or reaching beyond the level) gives exactly what
// the same 25 texels give when read straight from inside one tile.
TEST(LanczosSampler, SeamsAndEdgesMatchTheInTilePath) {
    struct Window {
        float x, y;  // position in level pixels
    };
    std::vector<Window> windows;
    for (int32_t x = 509; x <= 514; ++x) {
        windows.push_back({static_cast<float>(x) + 0.3f, 40.6f});          // across the vertical seam
        windows.push_back({60.2f, static_cast<float>(x) + 0.45f});         // across the horizontal seam
        windows.push_back({static_cast<float>(x) - 0.1f, static_cast<float>(x) + 0.8f});  // both
    }
    // At and beyond the level's edges (1030 x 600: last column 1029, last row 599).
    for (float e : {0.0f, 0.7f, 1.2f, 2.4f}) {
        windows.push_back({e, 300.25f});
        windows.push_back({300.25f, e});
        windows.push_back({1029.0f - e, 599.0f - e});
        windows.push_back({1027.5f + e, 597.5f + e});
    }
    for (const DepthCase& depth : Depths) {
        ImagePtr image = MakeImage(1030, 600, depth.type);
        ASSERT_TRUE(image);
        ForEachPixel(image.get(), 0, [&](int32_t x, int32_t y) {
            double c[4];
            for (int32_t ch = 0; ch < 4; ++ch) {
                const uint32_t n = Noise(x, y, ch, 1000);
                c[ch] = depth.type == PixelType::PixelTypeRgbaFloat ? n / 1000.0 : std::floor(n / 1000.0 * depth.top);
            }
            PutTexel(image.get(), 0, x, y, c);
        });
        for (const Window& w : windows) {
            SCOPED_TRACE(testing::Message() << "type " << depth.type << " at " << w.x << "," << w.y);
            const int32_t cx = static_cast<int32_t>(w.x + 0.5f);
            const int32_t cy = static_cast<int32_t>(w.y + 0.5f);
            // The copy lands well inside tile (0, 0), away from the windows above.
            const int32_t tx = 200;
            const int32_t ty = 200;
            CopyWindow(image.get(), 0, cx, cy, tx, ty);
            const float inTileX = static_cast<float>(tx) + (w.x - static_cast<float>(cx));
            const float inTileY = static_cast<float>(ty) + (w.y - static_cast<float>(cy));
            float seam[4];
            float inside[4];
            if (depth.type == PixelType::PixelTypeRgba8) {
                LanczosKernelRgba8(image.get(), 0, w.x, w.y, seam);
                LanczosKernelRgba8(image.get(), 0, inTileX, inTileY, inside);
            } else if (depth.type == PixelType::PixelTypeRgba16) {
                LanczosKernelRgba16(image.get(), 0, w.x, w.y, seam);
                LanczosKernelRgba16(image.get(), 0, inTileX, inTileY, inside);
            } else {
                LanczosKernelRgbaFloat(image.get(), 0, w.x, w.y, seam);
                LanczosKernelRgbaFloat(image.get(), 0, inTileX, inTileY, inside);
            }
            for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(seam[ch], inside[ch]) << ch;
        }
    }
}

// Levels of 4 x 4 and smaller are read tap by tap, the taps beyond the edge repeating the edge.
TEST(LanczosSampler, SmallLevelsRepeatTheirEdges) {
    ImagePtr image = MakeImage(4, 4, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(image);
    FillAllLevels(image.get(), 0, 0, 0, 0);
    // Column 0 white: every tap at or left of column 0 reads white.
    for (int32_t y = 0; y < 4; ++y) PutTexel(image.get(), 0, 0, y, 255, 255, 255, 255);
    LanczosTable table;
    BuildLanczosTable(&table);
    float colour[4];
    LanczosKernelRgba8(image.get(), 0, 0.0f, 1.0f, colour);
    // Taps at columns -2, -1 and 0 (sets 4, 3, 2 of phase 64) read column 0.
    const int32_t weight = table.weights8[4][64] + table.weights8[3][64] + table.weights8[2][64];
    EXPECT_EQ(colour[0], static_cast<float>(255 * weight * 2048) / 4194304.0f);
}

TEST(LanczosSampler, LevelBlendAndClamp) {
    ImagePtr image = MakeImage(64, 64, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(image);
    // Every level its own gray: level k holds 10 * k.
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
            PutTexel(image.get(), level, x, y, 10 * level, 10 * level, 10 * level, 255);
        });
    }
    struct BlendCase {
        int32_t level;
        float fraction;
        float expected;
    };
    const int32_t last = image->lastLevel;
    const BlendCase cases[] = {
        {0, 0.0f, 0.0f},
        {2, 0.0f, 20.0f},
        {2, 0.25f, 22.5f},
        {2, 1.0f, 30.0f},
        {last, 0.0f, 10.0f * (last - 1)},           // the coarsest level reads the one before it
        {last, 0.5f, 10.0f * (last - 1) + 5.0f},
        {-3, 0.0f, 0.0f},
    };
    for (const BlendCase& c : cases) {
        float colour[4];
        LanczosSample(image.get(), c.level, c.fraction, 0.4f, 0.6f, colour);
        EXPECT_FLOAT_EQ(colour[0], c.expected) << c.level << " " << c.fraction;
        EXPECT_FLOAT_EQ(colour[3], 255.0f);
    }
}

TEST(LanczosSampler, DispatchByPixelType) {
    struct TypeCase {
        PixelType type;
        double stored;
        float value;  // LanczosSample's red
        float alpha;
        float normalised;
    };
    const TypeCase cases[] = {
        {PixelType::PixelTypeGray8, 51, 51.0f, 255.0f, 0.2f},
        {PixelType::PixelTypeGray16, 8192, 8192.0f, 32768.0f, 0.25f},
        {PixelType::PixelTypeGrayFloat, 0.75, 0.75f, 1.0f, 0.75f},
        {PixelType::PixelTypeGray16Raw, 7, 0.5f, 0.5f, 0.5f},      // not sampled: 0.5 in every channel
        {PixelType::PixelTypeRgb16Signed, 7, 0.5f, 0.5f, 0.5f},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        ImagePtr image = MakeImage(20, 20, c.type);
        ASSERT_TRUE(image);
        for (int32_t level = 0; level <= image->lastLevel; ++level) {
            ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
                PutTexel(image.get(), level, x, y, c.stored, c.stored, c.stored, c.stored);
            });
        }
        float colour[4];
        LanczosSample(image.get(), 1, 0.5f, 0.3f, 0.7f, colour);
        EXPECT_NEAR(colour[0], c.value, 1e-6f);
        EXPECT_EQ(colour[1], colour[0]);
        EXPECT_EQ(colour[2], colour[0]);
        EXPECT_EQ(colour[3], c.alpha);
        LanczosSampleNormalized(image.get(), 1, 0.5f, 0.3f, 0.7f, colour);
        EXPECT_NEAR(colour[0], c.normalised, 1e-6f);
    }
}

// The gray float sampler does not blend: any fraction reads the coarser level alone.
TEST(LanczosSampler, GrayFloatDoesNotBlend) {
    ImagePtr image = MakeImage(32, 32, PixelType::PixelTypeGrayFloat);
    ASSERT_TRUE(image);
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) { SetFloat(x, y, image.get(), level, level + 1.0f); });
    }
    EXPECT_NEAR(LanczosSampleGrayFloat(image.get(), 1, 0.0f, 0.5f, 0.5f), 2.0f, 1e-6f);
    EXPECT_NEAR(LanczosSampleGrayFloat(image.get(), 1, 0.25f, 0.5f, 0.5f), 3.0f, 1e-6f);
}

TEST(LanczosSampler, AtPixelUsesTheCallersLevelForTheTexelSize) {
    ImagePtr image = MakeImage(16, 16, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(image);
    FillAllLevels(image.get(), 0, 0, 0, 255);
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
            PutTexel(image.get(), level, x, y, x * 16 + y, level * 50, 0, 255);
        });
    }
    for (int32_t level : {0, 1, 2}) {
        for (int32_t x : {0, 1, 3}) {
            float atPixel[4];
            float direct[4];
            LanczosSampleAtPixel(image.get(), level, 0.0f, x, 1, atPixel);
            const float u = (x + 0.5f) / static_cast<float>(16 >> level);
            const float v = 1.5f / static_cast<float>(16 >> level);
            LanczosSampleNormalized(image.get(), level, 0.0f, u, v, direct);
            for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(atPixel[ch], direct[ch]) << level << " " << x;
        }
    }
}

// Positions no caller makes (left of the first pixel, not finite, far away) still read
// inside the level.
TEST(LanczosSampler, WildPositionsStayInsideTheLevel) {
    ImagePtr image = MakeImage(600, 20, PixelType::PixelTypeRgba16, TapEdgeMode::TapEdgeWrapBoth);
    ASSERT_TRUE(image);
    FillAllLevels(image.get(), 1000, 2000, 3000, 32768);
    const float wild[] = {-0.7f, -5.0f, -1e9f, 1e9f, 3e38f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (TapEdgeMode mode : {TapEdgeMode::TapEdgeClamp, TapEdgeMode::TapEdgeWrapBoth, TapEdgeMode::TapEdgeWrapX}) {
        image->tapEdgeMode = mode;
        for (float x : wild) {
            float colour[4];
            LanczosKernelRgba16(image.get(), 0, x, 3.0f, colour);
            EXPECT_EQ(colour[0], 1000.0f) << mode << " " << x;
            LanczosKernelRgba16(image.get(), 0, 3.0f, x, colour);
            EXPECT_EQ(colour[3], 32768.0f) << mode << " " << x;
        }
    }
}

// A kernel given an image whose pixels are not its texels (or no pixels at all) reads nothing
// and gives zeros, instead of reading past the tiles.
TEST(LanczosSampler, KernelsOnOtherPixelTypesReadNothing) {
    ImagePtr gray = MakeImage(600, 600, PixelType::PixelTypeGray8);
    ASSERT_TRUE(gray);
    FillAllLevels(gray.get(), 200, 200, 200, 200);
    float colour[4] = {1, 1, 1, 1};
    LanczosKernelRgbaFloat(gray.get(), 0, 300.0f, 300.0f, colour);
    for (float c : colour) EXPECT_EQ(c, 0.0f);
    LanczosKernelRgba16(gray.get(), 0, 511.0f, 511.0f, colour);
    for (float c : colour) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(LanczosKernelGray8(gray.get(), 0, 300.0f, 300.0f), 200.0f);

    ImagePyramid empty{};
    ConstructImagePyramid(&empty);
    empty.pixelType = PixelType::PixelTypeRgba8;
    empty.bytesPerPixel = 4;
    LanczosKernelRgba8(&empty, 0, 3.0f, 3.0f, colour);
    for (float c : colour) EXPECT_EQ(c, 0.0f);
}

// Wrapping tap-edge modes read the other side of the level for taps beyond an edge.
TEST(LanczosSampler, WrappingTapEdges) {
    LanczosTable table;
    BuildLanczosTable(&table);
    struct WrapCase {
        TapEdgeMode mode;
        float x, y;
        int32_t expectedWeightX;  // weight of the taps that read the marked column
        int32_t expectedWeightY;  // weight of the taps that read the marked row
    };
    // 8 x 8 level, column 7 and row 7 marked; sampling at pixel (0, 0), phase 64.
    const int32_t left2 = table.weights8[4][64];
    const int32_t left1 = table.weights8[3][64];
    const WrapCase cases[] = {
        {TapEdgeMode::TapEdgeWrapBoth, 0.0f, 0.0f, left1, left1},  // column -1 wraps to 7, row -1 to 7
        {TapEdgeMode::TapEdgeWrapX, 0.0f, 0.0f, left1, 0},         // rows are clamped to row 0
        {TapEdgeMode::TapEdgeClamp, 0.0f, 0.0f, 0, 0},
        {TapEdgeMode::TapEdgeWrapBoth, 1.0f, 4.0f, left2, 0},      // column -1 wraps to 7; rows inside
        {ToTapEdgeMode(5), 0.0f, 0.0f, left1, left1},              // an unlisted code wraps both ways
    };
    for (const WrapCase& c : cases) {
        ImagePtr image = MakeImage(8, 8, PixelType::PixelTypeRgba8, c.mode);
        ASSERT_TRUE(image);
        FillAllLevels(image.get(), 0, 0, 0, 0);
        for (int32_t i = 0; i < 8; ++i) {
            PutTexel(image.get(), 0, 7, i, 255, 0, 0, 0);  // red marks column 7
            PutTexel(image.get(), 0, i, 7, 0, 255, 0, 0);  // green marks row 7
        }
        PutTexel(image.get(), 0, 7, 7, 255, 255, 0, 0);
        float colour[4];
        LanczosKernelRgba8(image.get(), 0, c.x, c.y, colour);
        EXPECT_EQ(colour[0], static_cast<float>(255 * c.expectedWeightX * 2048) / 4194304.0f) << c.mode;
        EXPECT_EQ(colour[1], static_cast<float>(255 * 2048 * c.expectedWeightY) / 4194304.0f) << c.mode;
    }
}

// ---- Wrap modes.

TEST(ResolveWrap, ModesAndFlags) {
    ImagePtr image = MakeImage(64, 64, PixelType::PixelTypeRgba8);  // lastLevel 6
    ASSERT_TRUE(image);
    ASSERT_EQ(image->lastLevel, 6);
    struct WrapCase {
        WrapMode mode;
        float u, v, lod;
        int32_t flags;
        float outU, outV, outLod;
    };
    const float fade = 1.0f - std::pow(2.0f, -1.5f);
    const WrapCase cases[] = {
        {WrapMode::WrapModeClamp, 0.5f, 0.5f, 1.0f, 0, 0.5f, 0.5f, 1.0f},
        {WrapMode::WrapModeClamp, 1.0f, 0.5f, 1.0f, 0, 1.0f, 0.5f, 1.0f},      // u closed
        {WrapMode::WrapModeClamp, 0.5f, 1.0f, 1.0f, 4, 0.5f, 1.0f, 1.0f},      // v half-open
        {WrapMode::WrapModeClamp, -0.2f, 1.7f, 1.0f, 4, 0.0f, 1.0f, 1.0f},
        {WrapMode::WrapModeNone, -0.2f, 1.7f, 1.0f, 0, -0.2f, 1.7f, 1.0f},
        {ToWrapMode(9), -0.2f, 1.7f, 1.0f, 0, -0.2f, 1.7f, 1.0f},  // an unlisted code resolves nothing
        {WrapMode::WrapModeTransparent, 1.5f, 0.5f, 1.0f, 6, 1.5f, 0.5f, 1.0f},
        {WrapMode::WrapModeRepeat, 1.0f, 0.5f, 1.0f, 0, 1.0f, 0.5f, 1.0f},     // u = 1 is inside and stays
        {WrapMode::WrapModeRepeat, 0.5f, 1.0f, 1.0f, 4, 0.5f, 0.0f, 1.0f},     // v = 1 wraps to 0
        {WrapMode::WrapModeRepeat, -1.0f, 2.25f, 1.0f, 4, 1.0f, 0.25f, 1.0f},  // a negative whole number maps to 1
        {WrapMode::WrapModeRepeatNoFold, -0.25f, 0.5f, 1.0f, 4, 0.75f, 0.5f, 1.0f},
        {WrapMode::WrapModeRepeatXClampY, 1.25f, -3.0f, 1.0f, 4, 0.25f, 0.0f, 1.0f},
        {WrapMode::WrapModeRepeatFlipBands, 0.125f, 1.25f, 1.0f, 4, 0.375f, 0.75f, 1.0f},  // odd band: flipped
        {WrapMode::WrapModeRepeatFlipBands, 0.125f, 2.25f, 1.0f, 4, 0.125f, 0.25f, 1.0f},  // even band
        {WrapMode::WrapModeRepeatFlipBands, 0.125f, -0.75f, 1.0f, 4, 0.375f, 0.75f, 1.0f}, // band -1 is odd
        {WrapMode::WrapModeMirrorXFadeTop, -0.25f, 0.5f, 1.0f, 4, 0.25f, 0.5f, 1.0f},
        {WrapMode::WrapModeMirrorXFadeTop, 1.25f, 1.5f, 1.0f, 4, 0.75f, 1.0f, 1.0f},
        {WrapMode::WrapModeMirrorXFadeTop, 0.5f, -0.5f, 2.0f, 5, 0.5f, 0.0f, 2.0f + fade * 4.0f},
        {WrapMode::WrapModeMirrorXFadeTop, 0.5f, -3.0f, 2.0f, 5, 0.5f, 0.0f, 2.0f + 0.875f * 4.0f},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.u << "," << c.v);
        float u = c.u;
        float v = c.v;
        float lod = c.lod;
        EXPECT_EQ(ResolveWrap(&u, &v, &lod, c.mode, image.get()), c.flags);
        EXPECT_FLOAT_EQ(u, c.outU);
        EXPECT_FLOAT_EQ(v, c.outV);
        EXPECT_FLOAT_EQ(lod, c.outLod);
    }
}

}  // namespace
