// Framed planes: creation, clearing, the border modes, the scaled and weighted reductions
// between levels, and prolongation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

// Clearing a used plane cuts its tiles into bands on several threads: on eight processors,
// with bands of a tile or two, every pixel of every level comes out 0, as in a new plane.
TEST(ClearFramedPlaneBands, EveryLevelOfEveryTileComesOutZero) {
    const std::pair<int32_t, int32_t> sizes[] = {{300, 200}, {520, 9}, {1, 1}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ImagePtr plane = MakeFramed(w, h);
        ASSERT_TRUE(plane);
        for (int32_t level = 0; level <= plane->lastLevel; ++level)
            FillLevel(plane.get(), level, [level](int32_t x, int32_t y) { return 1.0f + x + 7.0f * y + level; });
        PlatformSetProcessorCountOverride(8);
        SetBandWorkMinimum(1);
        ClearFramedPlane(plane.get());
        SetBandWorkMinimum(0);
        PlatformSetProcessorCountOverride(0);
        for (int32_t level = 0; level <= plane->lastLevel; ++level) {
            const std::vector<uint32_t> bits = LevelBits(plane.get(), level);
            EXPECT_EQ(bits, std::vector<uint32_t>(bits.size(), 0u)) << "level " << level;
        }
    }
}

TEST(FramedPlane, CreateAndCreateLike) {
    ImagePtr plane = MakeFramed(100, 60);
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->pixelType, PixelType::PixelTypeGrayFloat);
    EXPECT_EQ(plane->tapEdgeMode, TapEdgeMode::TapEdgeClamp);
    EXPECT_TRUE(plane->framed);
    EXPECT_EQ(plane->levelWidth[0], 102);
    EXPECT_EQ(plane->levelHeight[0], 62);
    for (int32_t level = 0; level <= plane->lastLevel; ++level) {
        for (float v : ReadLevel(plane.get(), level)) ASSERT_EQ(Bits(v), 0u);  // starts zero-filled
    }

    ImagePtr likeFramed(CreateFramedPlaneLike(plane.get()));
    ASSERT_TRUE(likeFramed);
    EXPECT_EQ(likeFramed->levelWidth[0], 102);
    EXPECT_EQ(likeFramed->levelHeight[0], 62);

    ImagePtr mask(CreateImagePyramid(30, 7, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false));
    ImagePtr likeMask(CreateFramedPlaneLike(mask.get()));
    ASSERT_TRUE(likeMask);
    EXPECT_EQ(likeMask->levelWidth[0], 32);
    EXPECT_EQ(likeMask->levelHeight[0], 9);
    EXPECT_EQ(CreateFramedPlaneLike(nullptr), nullptr);
}

// Inner 4 x 3 holding x + 10y; the frame starts at 100 + 10y + x so that untouched or
// wrongly chosen frame pixels show.
struct BorderCase {
    BorderMode mode;
    std::vector<float> expected;  // stored 6 x 5, row by row
};

TEST(FramedPlane, BorderModes) {
    const BorderCase cases[] = {
        {BorderMode::BorderModePeriodic, {22.5f, 31, 32, 33, 34, 22.5f,  //
                                          14,    11, 12, 13, 14, 11,     //
                                          24,    21, 22, 23, 24, 21,     //
                                          34,    31, 32, 33, 34, 31,     //
                                          22.5f, 11, 12, 13, 14, 22.5f}},
        {BorderMode::BorderModeReplicate, {11, 11, 12, 13, 14, 14,  //
                                           11, 11, 12, 13, 14, 14,  //
                                           21, 21, 22, 23, 24, 24,  //
                                           31, 31, 32, 33, 34, 34,  //
                                           31, 31, 32, 33, 34, 34}},
        {BorderMode::BorderModeZero, {0, 0,  0,  0,  0,  0,  //
                                      0, 11, 12, 13, 14, 0,  //
                                      0, 21, 22, 23, 24, 0,  //
                                      0, 31, 32, 33, 34, 0,  //
                                      0, 0,  0,  0,  0,  0}},
        {BorderMode::BorderModeCornersOnly, {105.5f, 101, 102, 103, 104, 109.5f,  //
                                             110,    11,  12,  13,  14,  115,     //
                                             120,    21,  22,  23,  24,  125,     //
                                             130,    31,  32,  33,  34,  135,     //
                                             135.5f, 141, 142, 143, 144, 139.5f}},
        {BorderMode::BorderModeExtrapolate, {0,  1,  2,  3,  4,  5,   //
                                             10, 11, 12, 13, 14, 15,  //
                                             20, 21, 22, 23, 24, 25,  //
                                             30, 31, 32, 33, 34, 35,  //
                                             40, 41, 42, 43, 44, 45}},
        {BorderMode::BorderModeZeroSides, {5.5f,  11, 12, 13, 14, 7,  //
                                           0,     11, 12, 13, 14, 0,  //
                                           0,     21, 22, 23, 24, 0,  //
                                           0,     31, 32, 33, 34, 0,  //
                                           15.5f, 31, 32, 33, 34, 17}},
        {BorderMode::BorderModeZeroTopBottom, {0,  0,  0,  0,  0,  0,   //
                                               11, 11, 12, 13, 14, 14,  //
                                               21, 21, 22, 23, 24, 24,  //
                                               31, 31, 32, 33, 34, 34,  //
                                               0,  0,  0,  0,  0,  0}},
    };
    for (const BorderCase& c : cases) {
        // Unlisted codes behave as corners-only.
        std::vector<int32_t> modes = {static_cast<int32_t>(c.mode)};
        if (c.mode == BorderMode::BorderModeCornersOnly) modes = {9, 1, 3, 13, -7};
        for (int32_t mode : modes) {
            SCOPED_TRACE(mode);
            ImagePtr plane = MakeFramed(4, 3);
            FillLevel(plane.get(), 0, [](int32_t x, int32_t y) {
                const bool inner = x >= 1 && x <= 4 && y >= 1 && y <= 3;
                return static_cast<float>(inner ? x + 10 * y : 100 + 10 * y + x);
            });
            FillFrameAtLevel(ToBorderMode(mode), plane.get(), 0);
            EXPECT_EQ(ReadLevel(plane.get(), 0), c.expected);
        }
    }
}

TEST(FramedPlane, FrameOfAMissingLevelOrImage) {
    ImagePtr plane = MakeFramed(4, 3);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 1.0f; });
    FillFrameAtLevel(BorderMode::BorderModeZero, plane.get(), plane->lastLevel + 1);
    FillFrame(4, 3, BorderMode::BorderModeZero, plane.get(), -1);
    FillFrameAtLevel(BorderMode::BorderModeZero, nullptr, 0);
    for (float v : ReadLevel(plane.get(), 0)) EXPECT_EQ(v, 1.0f);
}

// Fine level of an inner 6 x 6 plane around coarse pixel (1, 1): its cross taps hold 1 to 5,
// the diagonal taps 1000, which a block reduction would pick up.
ImagePtr CrossFixture() {
    ImagePtr plane = MakeFramed(6, 6);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 0.0f; });
    const int32_t taps[5][2] = {{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}};
    for (int32_t i = 0; i < 5; ++i) SetFloat(taps[i][0], taps[i][1], plane.get(), 0, static_cast<float>(i + 1));
    for (int32_t x : {1, 3}) {
        for (int32_t y : {1, 3}) SetFloat(x, y, plane.get(), 0, 1000.0f);
    }
    return plane;
}

// Raw codes keep their number when listed; any other border code becomes corners-only and any
// other reduction kind the mean, which is how the frame fill and the reduction treat them.
TEST(FramedPlane, RawCodesConvertToTheModeOrKindTheyActAs) {
    const std::pair<int32_t, int32_t> borders[] = {{0, 0},   {7, 7},         {8, 8},        {9, 9}, {10, 10},
                                                   {11, 11}, {12, 12},       {1, 9},        {6, 9}, {13, 9},
                                                   {-1, 9},  {INT32_MIN, 9}, {INT32_MAX, 9}};
    for (const auto& [code, mode] : borders) EXPECT_EQ(static_cast<int32_t>(ToBorderMode(code)), mode) << code;
    const std::pair<int32_t, int32_t> kinds[] = {{1, 1}, {2, 2},  {3, 3},         {4, 4},        {0, 2},
                                                 {5, 2}, {-1, 2}, {INT32_MIN, 2}, {INT32_MAX, 2}};
    for (const auto& [code, kind] : kinds) EXPECT_EQ(static_cast<int32_t>(ToReduceKind(code)), kind) << code;
}

TEST(FramedPlane, ScaledReductionFactors) {
    // The tap sum 15 times the kind's factor times 0.8.
    const std::pair<int32_t, float> kinds[] = {{1, 6.0f}, {2, 3.0f}, {3, 1.5f}, {4, 24.0f}, {0, 3.0f}, {9, 3.0f}};
    for (const auto& [kind, expected] : kinds) {
        SCOPED_TRACE(kind);
        ImagePtr plane = CrossFixture();
        VRect rect = GetLevelRect(plane.get(), 1);
        ReduceScaledLevel(plane.get(), 0, &rect, ToReduceKind(kind), BorderMode::BorderModeReplicate);
        EXPECT_EQ(GetFloat(1, 1, plane.get(), 1), expected);
        EXPECT_EQ(GetFloat(0, 1, plane.get(), 1), expected);  // level 1 framed afterwards
        EXPECT_EQ(GetFloat(0, 0, plane.get(), 1), expected);
    }
}

TEST(FramedPlane, ScaledReductionOfConstantAndNaN) {
    ImagePtr plane = MakeFramed(9, 7);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 0.625f; });
    BuildScaledLevels(plane.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
    for (int32_t level = 1; level <= plane->lastLevel; ++level) {
        for (float v : ReadLevel(plane.get(), level)) EXPECT_FLOAT_EQ(v, 0.625f) << level;
    }

    SetFloat(4, 4, plane.get(), 0, std::numeric_limits<float>::quiet_NaN());  // a tap of coarse (2, 2) only
    VRect rect = GetLevelRect(plane.get(), 1);
    ReduceScaledLevel(plane.get(), 0, &rect, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly);
    EXPECT_TRUE(std::isnan(GetFloat(2, 2, plane.get(), 1)));
    EXPECT_FALSE(std::isnan(GetFloat(1, 1, plane.get(), 1)));
    EXPECT_FALSE(std::isnan(GetFloat(3, 3, plane.get(), 1)));
}

// Only the interior of the clipped rectangle is written; a rectangle without an interior row
// only frames the coarse level; an unframed image is left alone.
TEST(FramedPlane, ScaledReductionRectangle) {
    ImagePtr plane = MakeFramed(12, 12);  // level 1: inner 6 x 6, stored 8 x 8
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 2.0f; });
    FillLevel(plane.get(), 1, [](int32_t, int32_t) { return -1.0f; });
    VRect rect{2, -5, 6, 100};  // rows 3 and 4 of the interior, every column
    ReduceScaledLevel(plane.get(), 0, &rect, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 8);
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 1; x < 7; ++x) {
            const bool written = y == 3 || y == 4;
            EXPECT_EQ(GetFloat(x, y, plane.get(), 1), written ? 2.0f : -1.0f) << x << "," << y;
        }
    }

    FillLevel(plane.get(), 1, [](int32_t, int32_t) { return -1.0f; });
    VRect thin{3, 0, 5, 8};
    ReduceScaledLevel(plane.get(), 0, &thin, ReduceKind::ReduceKindMean, BorderMode::BorderModeZero);
    EXPECT_EQ(GetFloat(3, 3, plane.get(), 1), -1.0f);
    EXPECT_EQ(GetFloat(0, 3, plane.get(), 1), 0.0f);

    ImagePtr unframed = MakeFloat(8, 8);
    FillLevel(unframed.get(), 0, [](int32_t, int32_t) { return 2.0f; });
    VRect whole = GetLevelRect(unframed.get(), 1);
    ReduceScaledLevel(unframed.get(), 0, &whole, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
    for (float v : ReadLevel(unframed.get(), 1)) EXPECT_EQ(v, 0.0f);
}

// Taps (cross order: up, left, centre, right, down) of coarse pixel (1, 1) with their weights
// and values; the value sum is not weighted.
struct WeightedCase {
    float weights[5];
    float values[5];
    float value;
    float weight;
};

TEST(FramedPlane, WeightedReduction) {
    const WeightedCase cases[] = {
        {{1, 0, 0, 0, 1}, {2, 9, 9, 9, 4}, 3.0f, 1.0f},
        {{0, 0, 0, 0, 0}, {2, 9, 9, 9, 4}, 0.0f, 0.0f},
        {{0.5f, 0, 0, 0, 0.5f}, {2, 9, 9, 9, 4}, 6.0f, 1.0f},
        {{-1, 0, 1, 0, 0}, {7, 9, 5, 9, 9}, 5.0f, 1.0f},
        {{1, 1, 1, 1, 1}, {1, 2, 3, 4, 5}, 3.0f, 1.0f},
    };
    const int32_t taps[5][2] = {{2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}};
    for (const WeightedCase& c : cases) {
        ImagePtr weights = MakeFramed(6, 6);
        ImagePtr values = MakeFramed(6, 6);
        FillLevel(values.get(), 1, [](int32_t, int32_t) { return -8.0f; });
        for (int32_t x : {1, 3}) {  // diagonal taps held, never read
            for (int32_t y : {1, 3}) {
                SetFloat(x, y, weights.get(), 0, 1.0f);
                SetFloat(x, y, values.get(), 0, 1000.0f);
            }
        }
        for (int32_t i = 0; i < 5; ++i) {
            SetFloat(taps[i][0], taps[i][1], weights.get(), 0, c.weights[i]);
            SetFloat(taps[i][0], taps[i][1], values.get(), 0, c.values[i]);
        }
        VRect rect = GetLevelRect(weights.get(), 1);
        ReduceWeightedLevel(weights.get(), values.get(), 0, &rect);
        EXPECT_EQ(GetFloat(1, 1, values.get(), 1), c.value);
        EXPECT_EQ(GetFloat(1, 1, weights.get(), 1), c.weight);
        EXPECT_EQ(GetFloat(0, 1, values.get(), 1), -8.0f);  // the frame is not written
    }
}

// The weights are framed with zero sides and the values by the mode, at both levels.
TEST(FramedPlane, WeightedLevelsAreFramed) {
    ImagePtr weights = MakeFramed(8, 8);
    ImagePtr values = MakeFramed(8, 8);
    FillLevel(weights.get(), 0, [](int32_t, int32_t) { return 1.0f; });
    FillLevel(values.get(), 0, [](int32_t x, int32_t) { return static_cast<float>(x); });
    BuildWeightedLevels(weights.get(), values.get(), 0, BorderMode::BorderModeReplicate);
    for (int32_t level = 0; level <= weights->lastLevel; ++level) {
        SCOPED_TRACE(level);
        const int32_t W = weights->levelWidth[level];
        EXPECT_EQ(GetFloat(0, 1, weights.get(), level), 0.0f);
        EXPECT_EQ(GetFloat(1, 0, weights.get(), level), 0.0f);
        EXPECT_EQ(GetFloat(0, 1, values.get(), level), GetFloat(1, 1, values.get(), level));
        EXPECT_EQ(GetFloat(W - 1, 1, values.get(), level), GetFloat(W - 2, 1, values.get(), level));
        if (level > 0) {
            EXPECT_EQ(GetFloat(1, 1, weights.get(), level), 1.0f);
        }
    }
}

// Coarse inner 2 x 2 holding 1, 2 / 3, 4 into fine inner 4 x 4: coarse (X, Y) lands on fine
// (2X, 2Y), odd columns and rows take the mean of their neighbours, the whole level is
// replaced and then framed.
TEST(FramedPlane, Prolongation) {
    ImagePtr plane = MakeFramed(4, 4);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 100.0f; });
    SetFloat(1, 1, plane.get(), 1, 1.0f);
    SetFloat(2, 1, plane.get(), 1, 2.0f);
    SetFloat(1, 2, plane.get(), 1, 3.0f);
    SetFloat(2, 2, plane.get(), 1, 4.0f);
    ProlongLevel(plane.get(), 0, BorderMode::BorderModeReplicate);
    const std::vector<float> expected = {
        1, 1, 1, 1.5f, 2, 2,  //
        1, 1, 1, 1.5f, 2, 2,  //
        1, 1, 1, 1.5f, 2, 2,  //
        2, 2, 2, 2.5f, 3, 3,  //
        3, 3, 3, 3.5f, 4, 4,  //
        3, 3, 3, 3.5f, 4, 4,
    };
    EXPECT_EQ(ReadLevel(plane.get(), 0), expected);
    EXPECT_EQ(GetFloat(0, 1, plane.get(), 1), 1.0f);  // the coarse level was framed first
}

// The prolongation walks its rows tile by tile: against the rule read pixel by pixel, with
// clamped reads, on levels across tiles and of odd sizes (a last odd row or column reads
// itself on the far side).
TEST(FramedPlane, ProlongationAcrossTilesAndOddSizes) {
    const std::pair<int32_t, int32_t> sizes[] = {{1100, 5}, {1021, 4}, {3, 3}, {2, 9}, {600, 1}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        FixtureRandom random(static_cast<uint32_t>(w * 31 + h));
        ImagePtr plane = MakeFramed(w, h);
        ImagePtr reference = MakeFramed(w, h);
        const int32_t fineW = plane->levelWidth[0], fineH = plane->levelHeight[0];
        const int32_t coarseW = plane->levelWidth[1], coarseH = plane->levelHeight[1];
        for (int32_t y = 0; y < coarseH; ++y) {
            for (int32_t x = 0; x < coarseW; ++x) {
                const float value = random.Uniform(-100.0f, 100.0f);
                SetFloat(x, y, plane.get(), 1, value);
                SetFloat(x, y, reference.get(), 1, value);
            }
        }
        ProlongLevel(plane.get(), 0, BorderMode::BorderModeZero);

        ImagePyramid* r = reference.get();
        FillFrameAtLevel(BorderMode::BorderModeZero, r, 1);
        const auto mean = [](float a, float b) { return static_cast<float>(static_cast<double>(a + b) * 0.5); };
        for (int32_t y = 0; y < fineH; y += 2) {
            for (int32_t x = 0; x < fineW; x += 2) SetFloat(x, y, r, 0, GetFloat(x / 2, y / 2, r, 1));
            for (int32_t x = 1; x < fineW; x += 2) SetFloat(x, y, r, 0, mean(GetFloat(x - 1, y, r, 0), GetFloat(x + 1, y, r, 0)));
        }
        for (int32_t y = 1; y < fineH; y += 2) {
            for (int32_t x = 0; x < fineW; ++x) SetFloat(x, y, r, 0, mean(GetFloat(x, y - 1, r, 0), GetFloat(x, y + 1, r, 0)));
        }
        FillFrameAtLevel(BorderMode::BorderModeZero, r, 0);
        EXPECT_EQ(LevelBits(plane.get(), 0), LevelBits(r, 0));
    }
}

TEST(FramedPlane, ProlongationFromBeyondTheCoarsestLevel) {
    ImagePtr plane = MakeFramed(4, 4);
    FillLevel(plane.get(), plane->lastLevel, [](int32_t, int32_t) { return 7.0f; });
    ProlongLevel(plane.get(), plane->lastLevel, BorderMode::BorderModeReplicate);
    for (float v : ReadLevel(plane.get(), plane->lastLevel)) EXPECT_EQ(v, 7.0f);
    ProlongLevel(nullptr, 0, BorderMode::BorderModeReplicate);
}

}  // namespace
