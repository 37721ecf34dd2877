// Edition D's engine variants and thresholds: where a pixel starts to count (gradients, mask,
// bleed), the 2 x 2 level reductions of its multigrid solves, and its job dispatch.
#include <gtest/gtest.h>

#include <cstring>

#include "editions/d/DirectionField.h"
#include "engine/EditionSettings.h"
#include "engine/fields/ColourBleed.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "shell/JobHostServices.h"
#include "shell/RunState.h"
#include "tests/common/CodePrinting.h"
#include "tests/editiond/DFixture.h"
#include "tests/engine/sampling/SamplingFixtures.h"

namespace {

using editiond_test::At;
using editiond_test::FieldPlanes;

// ---- Thresholds.

struct ThresholdCase {
    PixelType type;
    double alpha;  // stored
    bool present;
};

// One pixel at the given alpha in an otherwise opaque 5 x 5 layer: the gradients know plane
// pixel (3, 3) only when it counts (it is an outer pixel of that block), the mask holds it,
// and the bleed keeps its colour instead of taking its neighbour's.
TEST(EditionDThresholds, WhereAPixelStartsToCount) {
    const ThresholdCase cases[] = {
        {PixelType::PixelTypeRgba8, 25, false},    {PixelType::PixelTypeRgba8, 26, true},     {PixelType::PixelTypeRgba16, 3276, false},
        {PixelType::PixelTypeRgba16, 3277, true},  {PixelType::PixelTypeRgbaFloat, 0.05, false}, {PixelType::PixelTypeRgbaFloat, 0.1, true},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " alpha " << c.alpha);
        const double top = StoredTop(c.type);
        ImagePtr layer = MakeImage(5, 5, c.type);
        FillAllLevels(layer.get(), 0, top, 0, top);
        PutTexel(layer.get(), 0, 1, 1, top, 0, 0, c.alpha);

        FieldPlanes p(5, 5);
        ComputeBoundaryGradients(layer.get(), p.known.get(), p.gradX.get(), p.gradY.get());
        EXPECT_EQ(At(p.known, 3, 3), c.present ? 1.0f : 0.0f);

        ImagePtr mask(BuildOpacityMask(layer.get()));
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(GetPixelValue(1, 1, mask.get(), 0), c.present ? 1.0f : 0.0f);
        EXPECT_EQ(GetPixelValue(0, 0, mask.get(), 0), 1.0f);

        // The bleed: a transparent pixel takes its opaque green neighbours' colour.
        DiffuseColourCheckerboard(layer.get(), 0, 1);
        float colour[4];
        GetPixelRGBA(1, 1, layer.get(), 0, colour);
        EXPECT_EQ(colour[0], c.present ? 1.0f : 0.0f);
        EXPECT_EQ(colour[1], c.present ? 0.0f : 1.0f);
    }
}

// A transparent pixel fills only when its neighbours' alpha sum is above 0.2: with one
// neighbour, 8-bit alpha 50 (0.196) does not, 51 (0.2000000179 as a float) does.
TEST(EditionDThresholds, BleedAcceptsAnAlphaSumAboveAFifth) {
    EXPECT_EQ(AlphaThresholdBleed, 0.1);
    EXPECT_EQ(AlphaBleedAcceptSum, 0.2);
    struct SumCase {
        double alpha;
        bool fills;
    };
    for (const SumCase& c : {SumCase{50, false}, SumCase{51, true}, SumCase{255, true}}) {
        SCOPED_TRACE(c.alpha);
        ImagePtr image = MakeImage(2, 1, PixelType::PixelTypeRgba8);
        FillAllLevels(image.get(), 0, 0, 0, 0);
        PutTexel(image.get(), 0, 1, 0, 0, 0, 255, c.alpha);
        DiffuseColourCheckerboard(image.get(), 0, 1);
        float colour[4];
        GetPixelRGBA(0, 0, image.get(), 0, colour);
        EXPECT_EQ(colour[2], c.fills ? 1.0f : 0.0f);
        EXPECT_EQ(colour[3], c.fills ? 1.0f : 0.0f);
    }
}

// ---- The 2 x 2 level reductions.

// A framed plane of inner size 4 x 4: level 1 is 2 x 2 inside a 4 x 4 frame; coarse pixel
// (X, Y) reduces fine pixels (2X - 1 .. 2X) x (2Y - 1 .. 2Y).
struct Reduction : ::testing::Test {
    ImagePtr weights = editiond_test::MakePlane(4, 4);
    ImagePtr values = editiond_test::MakePlane(4, 4);
    VRect coarseRect{0, 0, 4, 4};

    static void SetBlock(ImagePyramid* plane, int32_t cx, int32_t cy, const float v[4]) {
        SetFloat(2 * cx - 1, 2 * cy - 1, plane, 0, v[0]);
        SetFloat(2 * cx, 2 * cy - 1, plane, 0, v[1]);
        SetFloat(2 * cx - 1, 2 * cy, plane, 0, v[2]);
        SetFloat(2 * cx, 2 * cy, plane, 0, v[3]);
    }
    static void FillCoarse(ImagePyramid* plane, float v) {
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) SetFloat(x, y, plane, 1, v);
    }
};

TEST_F(Reduction, WeightedHoldsACoarsePixelAtTheMeanOfItsHeldTaps) {
    struct Case {
        float w[4];
        float v[4];
        float value, weight;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {2, 9, 9, 4}, 3.0f, 1.0f},
        {{0, 0, 0, 0}, {2, 9, 9, 4}, 0.0f, 0.0f},
        {{0, 0, 1, 0}, {5, 6, 7, 8}, 7.0f, 1.0f},  // one held pixel holds the coarse pixel at its value
        {{0, 0, 0, 0.5f}, {0, 0, 0, 3}, 6.0f, 1.0f},  // the value sum is not weighted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w[0] << c.w[1] << c.w[2] << c.w[3]);
        FillCoarse(values.get(), 99.0f);
        FillCoarse(weights.get(), 99.0f);
        SetBlock(weights.get(), 1, 1, c.w);
        SetBlock(values.get(), 1, 1, c.v);
        VRect rect = coarseRect;
        ReduceWeightedLevel(weights.get(), values.get(), 0, &rect);
        EXPECT_EQ(GetFloat(1, 1, values.get(), 1), c.value);
        EXPECT_EQ(GetFloat(1, 1, weights.get(), 1), c.weight);
        // The frame is left to the framing.
        EXPECT_EQ(GetFloat(0, 1, values.get(), 1), 99.0f);
        EXPECT_EQ(GetFloat(0, 0, weights.get(), 1), 99.0f);
    }
}

TEST_F(Reduction, ScaledTakesTheBlockSumTimesTheKindsFactor) {
    struct Case {
        int32_t kind;
        float expected;
    };
    const float block[4] = {1, 2, 3, 4};
    for (const Case& c : {Case{2, 2.5f}, Case{1, 5.0f}, Case{3, 1.25f}, Case{4, 20.0f}, Case{7, 2.5f}}) {
        SCOPED_TRACE(c.kind);
        SetBlock(values.get(), 1, 1, block);
        VRect rect = coarseRect;
        ReduceScaledLevel(values.get(), 0, &rect, ToReduceKind(c.kind), BorderMode::BorderModeCornersOnly);
        EXPECT_EQ(GetFloat(1, 1, values.get(), 1), c.expected);
    }
}

TEST_F(Reduction, ScaledMeanOfAConstantIsTheConstant) {
    for (float c : {0.3f, 1.0f, -7.25f}) {
        FillLevel(values.get(), 0, c);
        VRect rect = coarseRect;
        ReduceScaledLevel(values.get(), 0, &rect, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(GetFloat(x, y, values.get(), 1), c) << x << "," << y;
    }
}

// The frame of the coarse level is written only by the framing: with corners-only framing the
// sides keep what they held. A rect without interior rows only frames the level.
TEST_F(Reduction, ScaledWritesOnlyTheInteriorThenFrames) {
    FillLevel(values.get(), 0, 1.0f);
    FillCoarse(values.get(), 5.0f);
    VRect rect = coarseRect;
    ReduceScaledLevel(values.get(), 0, &rect, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly);
    EXPECT_EQ(GetFloat(1, 1, values.get(), 1), 1.0f);
    EXPECT_EQ(GetFloat(0, 1, values.get(), 1), 5.0f);
    EXPECT_EQ(GetFloat(1, 0, values.get(), 1), 5.0f);
    EXPECT_EQ(GetFloat(0, 0, values.get(), 1), 5.0f);  // the mean of two side pixels of 5

    FillCoarse(values.get(), 5.0f);
    SetFloat(1, 1, values.get(), 1, 8.0f);
    VRect flat{0, 0, 2, 4};  // two rows: no interior row
    ReduceScaledLevel(values.get(), 0, &flat, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
    EXPECT_EQ(GetFloat(1, 1, values.get(), 1), 8.0f);
    EXPECT_EQ(GetFloat(0, 1, values.get(), 1), 8.0f);  // replicated from the untouched inner pixel
    EXPECT_EQ(GetFloat(2, 2, values.get(), 1), 5.0f);
}

// ---- Job dispatch.

TEST(EditionDDispatch, RunsOnlyTheTwoReductionKinds) {
    const VRect working{3, 4, 50, 60};
    SetWorkingRect(working);
    JobParams params{};
    InitJobParams(&params, nullptr);
    params.region = VRect{1, 2, 9, 10};
    // The working rectangle comes with the batch. Only it is taken from the shell: this test locks no
    // blocks, and a whole run before it may have left the block pointers at memory since freed.
    RunSettings run{};
    run.workingRect = GetWorkingRect();
    params.run = &run;
    struct Case {
        JobKind kind;
        bool special;
    };
    for (const Case& c : {Case{JobKind::JobKindPyramidReduce, true}, Case{JobKind::JobKindPyramidReduceFloat, true},
                          Case{JobKind::JobKindRender, false}, Case{JobKind::JobKindBoxRows, false},
                          Case{JobKind::JobKindRankEqualise, false}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(IsSpecialJobKind(c.kind), c.special);
        const VRect region = SelectJobRegion(c.kind, params);
        const VRect& want = c.special ? params.region : working;
        EXPECT_EQ(std::memcmp(&region, &want, sizeof region), 0);
        if (!c.special) {
            JobRecord record{};
            EXPECT_FALSE(DispatchJob(&record, c.kind));
        }
    }
}

// A reduction job reduces its tile moved by the job region's top-left corner, and nothing else.
TEST(EditionDDispatch, ReductionJobCoversItsTileMovedByTheRegion) {
    for (JobKind kind : {JobKind::JobKindPyramidReduce, JobKind::JobKindPyramidReduceFloat}) {
        SCOPED_TRACE(kind);
        const PixelType type = kind == JobKind::JobKindPyramidReduce ? PixelType::PixelTypeRgba8 : PixelType::PixelTypeGrayFloat;
        ImagePtr image = MakeImage(16, 16, type);
        ImagePtr expected = MakeImage(16, 16, type);
        for (ImagePyramid* im : {image.get(), expected.get()}) {
            FillAllLevels(im, 0, 0, 0, 0);
            ForEachPixel(im, 0, [&](int32_t x, int32_t y) {
                PutTexel(im, 0, x, y, Noise(x, y, 1, 255), Noise(x, y, 2, 255), 7, 255);
            });
        }
        JobRecord record{};
        record.params.image = image.get();
        record.params.level = 0;
        record.jobTemplate.plan.region = VRect{2, 3, 8, 8};  // top 2, left 3
        record.jobTemplate.plan.jobTile = VRect{0, 0, 2, 3};
        EXPECT_TRUE(DispatchJob(&record, kind));
        if (kind == JobKind::JobKindPyramidReduce) {
            PyramidReduce(expected.get(), 0, VRect{2, 3, 4, 6});
        } else {
            PyramidReduceFloat(expected.get(), 0, VRect{2, 3, 4, 6});
        }
        ForEachPixel(image.get(), 1, [&](int32_t x, int32_t y) {
            float got[4], want[4];
            GetPixelRGBA(x, y, image.get(), 1, got);
            GetPixelRGBA(x, y, expected.get(), 1, want);
            EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << x << "," << y;
            if (x >= 3 && x < 6 && y >= 2 && y < 4) {
                EXPECT_NE(got[0], 0.0f) << x << "," << y;
            }
        });
    }
}

}  // namespace
