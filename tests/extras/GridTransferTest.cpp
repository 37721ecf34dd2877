// The 32-bit module's grid transfer: its 2 x 2 block reductions (linked in place of the
// engine's cross), the whole-level reduction's NaN report, and the three 2x interpolators.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "extras/GridTransfer.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

// The four fine taps under coarse pixel (1, 1), in summing order.
constexpr int32_t TapX[4] = {1, 2, 1, 2};
constexpr int32_t TapY[4] = {1, 1, 2, 2};

TEST(GridTransfer, WeightedReductionOfOneBlock) {
    struct Case {
        float weights[4];
        float values[4];
        float value;
        float weight;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {2, 9, 9, 4}, 3.0f, 1.0f},
        {{0, 0, 0, 0}, {2, 9, 9, 4}, 0.0f, 0.0f},
        {{0, 0, 0, 1}, {5, 5, 5, 7}, 7.0f, 1.0f},  // one held tap of four is enough
    };
    for (const Case& c : cases) {
        ImagePtr w = MakeFramed(8, 8);
        ImagePtr v = MakeFramed(8, 8);
        FillLevel(v.get(), 1, [](int32_t, int32_t) { return -1.0f; });
        FillLevel(w.get(), 1, [](int32_t, int32_t) { return -1.0f; });
        for (int i = 0; i < 4; ++i) {
            SetFloat(TapX[i], TapY[i], w.get(), 0, c.weights[i]);
            SetFloat(TapX[i], TapY[i], v.get(), 0, c.values[i]);
        }
        VRect rect = GetLevelRect(w.get(), 1);
        ReduceWeightedLevel(w.get(), v.get(), 0, &rect);
        EXPECT_EQ(GetFloat(1, 1, v.get(), 1), c.value);
        EXPECT_EQ(GetFloat(1, 1, w.get(), 1), c.weight);
        // The taps of the next block (columns 3 and 4) are all zero.
        EXPECT_EQ(GetFloat(2, 1, v.get(), 1), 0.0f);
        EXPECT_EQ(GetFloat(2, 1, w.get(), 1), 0.0f);
    }
}

TEST(GridTransfer, ScaledReductionByKindWithoutTheCrossFactor) {
    struct Case {
        int32_t kind;
        float expected;
    };
    const Case cases[] = {{1, 5.0f}, {2, 2.5f}, {3, 1.25f}, {4, 20.0f}, {0, 2.5f}, {7, 2.5f}};
    for (const Case& c : cases) {
        ImagePtr plane = MakeFramed(8, 8);
        for (int i = 0; i < 4; ++i) SetFloat(TapX[i], TapY[i], plane.get(), 0, static_cast<float>(i + 1));
        EXPECT_EQ(ReduceScaledLevelWhole(plane.get(), 0, ToReduceKind(c.kind), BorderMode::BorderModeReplicate), 0)
            << "kind " << c.kind;
        EXPECT_EQ(GetFloat(1, 1, plane.get(), 1), c.expected) << "kind " << c.kind;
    }
}

TEST(GridTransfer, NanInABlockIsWrittenAndReported) {
    ImagePtr plane = MakeFramed(8, 8);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 1.0f; });
    SetFloat(4, 3, plane.get(), 0, std::numeric_limits<float>::quiet_NaN());  // under coarse (2, 2)
    EXPECT_EQ(ReduceScaledLevelWhole(plane.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly), 1);
    EXPECT_TRUE(std::isnan(GetFloat(2, 2, plane.get(), 1)));
    EXPECT_EQ(GetFloat(1, 1, plane.get(), 1), 1.0f);
    // Infinite sums are no NaN.
    SetFloat(4, 3, plane.get(), 0, std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReduceScaledLevelWhole(plane.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly), 0);
}

TEST(GridTransfer, NothingReducedWithoutAFramedLevelAbove) {
    ImagePtr plain = MakeFloat(8, 8);
    FillLevel(plain.get(), 0, [](int32_t, int32_t) { return std::numeric_limits<float>::quiet_NaN(); });
    EXPECT_EQ(ReduceScaledLevelWhole(plain.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate), 0);
    EXPECT_EQ(GetFloat(1, 1, plain.get(), 1), 0.0f);
    ImagePtr framed = MakeFramed(8, 8);
    EXPECT_EQ(ReduceScaledLevelWhole(framed.get(), framed->lastLevel, ReduceKind::ReduceKindMean,
                                     BorderMode::BorderModeReplicate),
              0);
    EXPECT_EQ(ReduceScaledLevelWhole(nullptr, 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate), 0);
}

TEST(GridTransfer, FrameOfTheCoarseLevelIsLeftToTheFrameFill) {
    // Mode 9 fills the corners only: the sides keep what they held, so no block loop wrote them.
    ImagePtr plane = MakeFramed(8, 8);
    FillLevel(plane.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x + 10 * y); });
    const float sentinel = -77.0f;
    FillLevel(plane.get(), 1, [&](int32_t, int32_t) { return sentinel; });
    ImagePtr weights = MakeFramed(8, 8);
    ImagePtr values = MakeFramed(8, 8);
    FillLevel(weights.get(), 0, [](int32_t, int32_t) { return 1.0f; });
    FillLevel(values.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x * y); });
    FillLevel(weights.get(), 1, [&](int32_t, int32_t) { return sentinel; });
    FillLevel(values.get(), 1, [&](int32_t, int32_t) { return sentinel; });

    ReduceScaledLevelWhole(plane.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly);
    VRect rect = GetLevelRect(weights.get(), 1);
    ReduceWeightedLevel(weights.get(), values.get(), 0, &rect);

    const int32_t w = plane->levelWidth[1];
    const int32_t h = plane->levelHeight[1];
    for (const ImagePyramid* image : {plane.get(), weights.get(), values.get()}) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
                const bool side = !corner && (x == 0 || y == 0 || x == w - 1 || y == h - 1);
                if (side) {
                    EXPECT_EQ(GetFloat(x, y, image, 1), sentinel) << x << "," << y;
                } else if (!corner) {
                    EXPECT_NE(GetFloat(x, y, image, 1), sentinel) << x << "," << y;
                }
            }
        }
    }
    // The mean of the block ending at fine (2X, 2Y): (3, 1) to (4, 2).
    EXPECT_EQ(GetFloat(2, 1, plane.get(), 1), (13.0f + 14.0f + 23.0f + 24.0f) * 0.25f);
}

TEST(GridTransfer, SmoothInterpolationKeepsAConstantAtEveryParity) {
    ImagePtr plane = MakeFloat(16, 12);
    FillLevel(plane.get(), 1, [](int32_t, int32_t) { return 0.7f; });
    for (int32_t y : {0, 1, 6, 7, 10, 11}) {
        for (int32_t x : {0, 1, 8, 9, 14, 15}) {
            EXPECT_FLOAT_EQ(UpsampleFloatSmooth(x, y, plane.get(), 1), 0.7f) << x << "," << y;
            EXPECT_EQ(UpsampleFloatNearest(x, y, plane.get(), 1), 0.7f);
        }
    }
}

TEST(GridTransfer, InterpolatorsOfAnImpulseAndARamp) {
    // An impulse of 324 at texel (3, 3): the smooth weights by parity.
    ImagePtr impulse = MakeFloat(16, 16);
    SetFloat(3, 3, impulse.get(), 1, 324.0f);
    struct SmoothCase {
        int32_t x, y;
        float expected;
    };
    const SmoothCase smooth[] = {
        {6, 6, 256.0f}, {8, 6, 16.0f}, {8, 8, 1.0f}, {7, 6, 144.0f}, {5, 6, 144.0f},
        {6, 7, 144.0f}, {7, 8, 9.0f},  {7, 7, 81.0f}, {5, 5, 81.0f}, {10, 10, 0.0f},
    };
    for (const SmoothCase& c : smooth)
        EXPECT_FLOAT_EQ(UpsampleFloatSmooth(c.x, c.y, impulse.get(), 1), c.expected) << c.x << "," << c.y;

    // A ramp F = x + 10 y on the coarse level: the linear form averages its neighbours.
    ImagePtr ramp = MakeFloat(16, 16);
    FillLevel(ramp.get(), 1, [](int32_t x, int32_t y) { return static_cast<float>(x + 10 * y); });
    struct LinearCase {
        int32_t x, y;
        float expected;
    };
    const LinearCase linear[] = {
        {4, 6, 32.0f},   // even, even: the texel
        {5, 6, 32.5f},   // odd x: with the right neighbour
        {4, 7, 37.0f},   // odd y: with the row below
        {5, 7, 37.5f},   // both: the four
        {15, 15, 77.0f}, // the last texel: clamped reads
    };
    for (const LinearCase& c : linear) {
        EXPECT_EQ(UpsampleFloatLinear(c.x, c.y, ramp.get(), 1), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(UpsampleFloatNearest(c.x, c.y, ramp.get(), 1), static_cast<float>((c.x >> 1) + 10 * (c.y >> 1)));
    }
}

TEST(GridTransfer, SolverWithTheBlockPairStaysWithinTheHeldValues) {
    // The engine's solver as this module links it: a Laplace problem with a few held pixels.
    ImagePtr u = MakeFramed(24, 20);
    ImagePtr m = MakeFramed(24, 20);
    ImagePtr v = MakeFramed(24, 20);
    struct Held {
        int32_t x, y;
        float value;
    };
    const Held held[] = {{3, 3, 0.2f}, {20, 5, 0.9f}, {12, 16, 0.5f}, {1, 19, 0.35f}};
    for (const Held& h : held) {
        SetFloat(h.x, h.y, m.get(), 0, 1.0f);
        SetFloat(h.x, h.y, v.get(), 0, h.value);
    }
    SolveMultigrid(LaplaceProblem(u.get(), HeldFrom(m).get(), v.get()), true, 30);
    for (const Held& h : held) EXPECT_EQ(GetFloat(h.x, h.y, u.get(), 0), h.value);
    for (int32_t y = 1; y <= 20; ++y) {
        for (int32_t x = 1; x <= 24; ++x) {
            const float value = GetFloat(x, y, u.get(), 0);
            ASSERT_TRUE(std::isfinite(value)) << x << "," << y;
            EXPECT_GE(value, 0.2f - 1e-6f) << x << "," << y;
            EXPECT_LE(value, 0.9f + 1e-6f) << x << "," << y;
        }
    }
}

}  // namespace
