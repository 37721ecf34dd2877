// Edition F's distance image: the mask and the seeds at the opacity threshold, the sign flip,
// the image's reach beyond the layer, the blur's six passes on the worker threads, and the
// distances across a straight edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "engine/jobs/JobRunner.h"
#include "tests/common/CodePrinting.h"
#include "tests/editionf/FFixture.h"

namespace {

using namespace editionf_test;

// One layer whose every pixel has the same alpha; the loop checks three things at one inner pixel:
// the mask value, the seed placed by SeedDistanceField, and the value after FlipDistanceField.
// Opaque cases ignore seed and flipped and expect 255, DistanceFar and -DistanceFar instead.
struct ThresholdCase {
    const char* what;
    PixelType pixelType;
    int32_t alpha;        // in the layer's own units
    bool opaque;
    float seed;           // the first sweep's start value when not opaque
    float flipped;        // the value after the flip when not opaque
};

// The cases sit on each side of the threshold: 8-bit 251 is below and 252 is opaque, 16-bit 32382
// is below and 32383 is opaque. A non-opaque seed is alpha over 255 or over 32768, e.g. 251 / 255
// = 0.98431, and the flip negates it. Alpha 0 is the exception: its seed 0 flips to DistanceFar,
// not to -0.
TEST(DistanceSeeds, MaskSeedAndFlipAtTheThreshold) {
    const ThresholdCase cases[] = {
        {"8-bit 0", PixelType::PixelTypeRgba8, 0, false, 0.0f, DistanceFar},
        {"8-bit 128", PixelType::PixelTypeRgba8, 128, false, 128.0f / 255.0f, -128.0f / 255.0f},
        {"8-bit 251", PixelType::PixelTypeRgba8, 251, false, 0.98431f, -0.98431f},
        {"8-bit 252, exactly the threshold", PixelType::PixelTypeRgba8, 252, true, 0, 0},
        {"8-bit 255", PixelType::PixelTypeRgba8, 255, true, 0, 0},
        {"16-bit 32382", PixelType::PixelTypeRgba16, 32382, false, 32382.0f / 32768.0f, -32382.0f / 32768.0f},
        {"16-bit 32383", PixelType::PixelTypeRgba16, 32383, true, 0, 0},
        {"float 0.5", PixelType::PixelTypeRgbaFloat, -1, false, 0.5f, -0.5f},
    };
    // The float case's alpha of -1 is never read; its alpha of 0.5 comes from the colour array
    // instead.
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePtr layer(CreateImagePyramid(4, 3, c.pixelType, TapEdgeMode::TapEdgeClamp, false));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                if (c.pixelType == PixelType::PixelTypeRgba8) SetTexelRgba8(x, y, layer.get(), 0, 10, 20, 30, c.alpha);
                else if (c.pixelType == PixelType::PixelTypeRgba16) SetTexelRgba16(x, y, layer.get(), 0, 10, 20, 30, c.alpha);
                else {
                    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.5f};
                    SetPixelRGBA(x, y, layer.get(), 0, colour);
                }
            }
        ImagePtr mask(BuildOpacityMask(layer.get()));
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->pixelType, PixelType::PixelTypeGray8);
        EXPECT_FALSE(mask->framed);
        EXPECT_EQ(GetTexelU8(1, 1, mask.get(), 0), c.opaque ? 255 : 0);
        // Asking for 4 + 18 by 3 + 18 gives a level whose pixel (10, 10) maps to layer pixel (1,
        // 1), using the offset of 9 checked in the next test, so the seed is read at the same
        // pixel as the mask.
        ImagePtr distance(CreateImagePyramid(4 + 18, 3 + 18, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true));
        SeedDistanceField(layer.get(), distance.get(), 0);
        const float seeded = GetFloat(10, 10, distance.get(), 0);
        if (c.opaque) EXPECT_EQ(seeded, DistanceFar);
        else EXPECT_NEAR(seeded, c.seed, 1e-5f);
        FlipDistanceField(distance.get());
        const float flipped = GetFloat(10, 10, distance.get(), 0);
        if (c.opaque) EXPECT_EQ(flipped, -DistanceFar);
        else EXPECT_NEAR(flipped, c.flipped, 1e-5f);
    }
}

// Alpha is (x + 2 y) mod 250, at most 249, so no pixel reaches the 8-bit threshold and every
// distance pixel holds its source pixel's alpha / 255.
TEST(DistanceSeeds, ReachesNineBeyondTheLayerLeftAndTopAndElevenRightAndBottom) {
    // Alpha 4 x + 7 y (below the threshold everywhere) tells each layer pixel apart.
    ImagePtr layer = MakeAlphaLayer(100, 50, [](int32_t x, int32_t y) { return (x + 2 * y) % 250; });
    ImagePtr distance(CreateImagePyramid(100 + 18, 50 + 18, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true));
    ASSERT_TRUE(distance);
    // A level of 118 x 68 was asked for, yet level 0 is 120 x 70. That is 9 pixels before the 100
    // x 50 layer and 11 after it on each axis.
    EXPECT_EQ(distance->levelWidth[0], 120);
    EXPECT_EQ(distance->levelHeight[0], 70);
    SeedDistanceField(layer.get(), distance.get(), 0);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            // Each distance pixel takes the layer pixel 9 to its left and above, clamped into the
            // layer, so the margins repeat the edge pixels. For example, x = 0 and x = 9 both read
            // layer column 0, and x = 119 reads column 99.
            const int32_t lx = std::clamp(x - 9, 0, 99);
            const int32_t ly = std::clamp(y - 9, 0, 49);
            ASSERT_FLOAT_EQ(GetFloat(x, y, distance.get(), 0), static_cast<float>((lx + 2 * ly) % 250) / 255.0f)
                << x << "," << y;
        }
}

using FillField = FRun;

TEST_F(FillField, BuildsTheDistanceImageOfTheLayersSizeAndTheMask) {
    ImagePtr layer = MakeAlphaLayer(100, 50, [](int32_t x, int32_t) { return x < 50 ? 255 : 0; });
    // The fixture's own address gives a non-null pointer that cannot be freed, so the test can
    // only pass if BuildFillField clears the slot without freeing it.
    parameters->fillFieldY = reinterpret_cast<ImagePyramid*>(this);  // emptied, never freed
    BuildFillField(layer.get());
    EXPECT_EQ(result, noErr);
    ASSERT_NE(Distance(), nullptr);
    EXPECT_EQ(parameters->fillFieldY, nullptr);
    EXPECT_EQ(Distance()->pixelType, PixelType::PixelTypeGrayFloat);
    EXPECT_TRUE(Distance()->framed);
    // The distance image is 120 x 70, as in the seeding test, while the mask keeps the layer's
    // width of 100.
    EXPECT_EQ(Distance()->levelWidth[0], 120);
    EXPECT_EQ(Distance()->levelHeight[0], 70);
    ASSERT_NE(parameters->opacityMask, nullptr);
    EXPECT_EQ(parameters->opacityMask->levelWidth[0], 100);
    // Releasing with a null argument empties both the distance and the mask slots; TearDown then
    // calls it once more on the emptied slots.
    ReleaseFillImages(nullptr);
    EXPECT_EQ(parameters->fillFieldX, nullptr);
    EXPECT_EQ(parameters->opacityMask, nullptr);
}

// A layer with no edge has nothing to measure from. Every level pixel, margins included, stays at
// DistanceFar, negated when the layer is opaque, even after the blur.
TEST_F(FillField, WholeLayersStayAtTheFarDistance) {
    for (int32_t alpha : {255, 0}) {
        SCOPED_TRACE(alpha);
        ImagePtr layer = MakeAlphaLayer(30, 20, [&](int32_t, int32_t) { return alpha; });
        BuildFillField(layer.get());
        ASSERT_EQ(result, noErr);
        const float expected = alpha ? -DistanceFar : DistanceFar;
        for (int32_t y = 0; y < Distance()->levelHeight[0]; ++y)
            for (int32_t x = 0; x < Distance()->levelWidth[0]; ++x)
                ASSERT_EQ(GetFloat(x, y, Distance(), 0), expected) << x << "," << y;
        // Released inside the loop, so the second alpha builds into empty slots.
        ReleaseFillImages(nullptr);
    }
}

TEST_F(FillField, StraightEdgeGivesTheSignedDistanceFromIt) {
    // Columns 0..19 opaque: after the blur D is about x - 19.5 near the edge on every row.
    ImagePtr layer = MakeAlphaLayer(40, 12, [](int32_t x, int32_t) { return x < 20 ? 255 : 0; });
    BuildFillField(layer.get());
    ASSERT_EQ(result, noErr);
    // Only columns 14 to 30, near the edge between columns 19 and 20, are checked. Column 20
    // should give 0.5 and column 19 -0.5. DistanceAtLayer adds DistanceMargin to reach the layer
    // pixel.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 14; x <= 30; ++x) EXPECT_NEAR(DistanceAtLayer(x, y), x - 19.5f, 1e-3f) << x << "," << y;
}

// The batches the blur posts, seen as its jobs start on the workers.
std::mutex seenLock;
// One entry per batch: job kind, tile plan mode, radiusBefore and radiusAfter.
std::vector<std::tuple<JobKind, TilePlanMode, int32_t, int32_t>> batches;  // kind, plan, radii
// Called on the worker threads as each job starts, hence the lock. Consecutive jobs with the same
// tuple collapse into one entry, so the list does not depend on how many bands a batch is cut
// into.
void NoteJob(const JobRecord* record, const WorkerSlot*) {
    std::lock_guard<std::mutex> hold(seenLock);
    const auto batch = std::make_tuple(record->kind, record->jobTemplate.plan.planMode, record->params.radiusBefore,
                                       record->params.radiusAfter);
    if (batches.empty() || batches.back() != batch) batches.push_back(batch);
}

using BlurFilterBatch = FRun;

// The r in the cases' comments grows with size, at 0.433 per unit. Size 6 gives 2.598, which lies
// between the radii 2 and 3, and the pairs alternate (2, 3), (3, 2), (2, 3), each pair running
// over rows and then columns.
TEST_F(BlurFilterBatch, SixPassesAlternatingRowsAndColumnsOnBands) {
    struct Case {
        float size;
        std::vector<std::tuple<JobKind, TilePlanMode, int32_t, int32_t>> expected;
    };
    const Case cases[] = {
        {6.0f,
         {{JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 2, 3},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 2, 3},
          {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 3, 2},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 3, 2},
          {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 2, 3},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 2, 3}}},
        // r = 0.866: rLo 0, rHi 1, and a last pair of (0, 1).
        {2.0f,
         {{JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 0, 1},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 0, 1},
          {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 1, 0},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 1, 0},
          {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 0, 1},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 0, 1}}},
        // r = 0.433: rHi 0, so only four passes, all of which leave the image as it is.
        {1.0f,
         {{JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 0, 0},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 0, 0},
          {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 0, 0},
          {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // With 1 and with 4 processors the batch list must be the same, since same-tuple jobs are
        // merged.
        for (int32_t processors : {1, 4}) {
            PlatformSetProcessorCountOverride(processors);
            // The fill loops cover 152 x 142, the level with its frame, so the blur reads 2.5 even
            // at the edges.
            ImagePtr image(CreateImagePyramid(150, 140, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true));
            for (int32_t y = 0; y < 142; ++y)
                for (int32_t x = 0; x < 152; ++x) SetFloat(x, y, image.get(), 0, 2.5f);
            batches.clear();
            SetJobStartObserver(&NoteJob);
            BoxBlur3(image.get(), 0, GetLevelRect(image.get(), 0), c.size);
            // The observer is removed right after the blur, so jobs posted later are not recorded
            // into batches.
            SetJobStartObserver(nullptr);
            EXPECT_EQ(result, noErr);
            EXPECT_EQ(batches, c.expected);
            // A flat image stays flat.
            for (int32_t y = 0; y < 142; ++y)
                for (int32_t x = 0; x < 152; ++x) ASSERT_NEAR(GetFloat(x, y, image.get(), 0), 2.5f, 1e-6f);
        }
    }
}

// A disc of radius 30 centred at (70, 40) is built once on one worker and once on six. The vectors
// are compared exactly, with no tolerance, so splitting the work into bands must change no float.
TEST_F(BlurFilterBatch, EqualsTheSamePassesOnOneWorker) {
    ImagePtr layer = MakeAlphaLayer(150, 90, [](int32_t x, int32_t y) { return (x - 70) * (x - 70) + (y - 40) * (y - 40) < 900 ? 255 : 0; });
    PlatformSetProcessorCountOverride(1);
    BuildFillField(layer.get());
    ASSERT_EQ(result, noErr);
    std::vector<float> one;
    for (int32_t y = 0; y < Distance()->levelHeight[0]; ++y)
        for (int32_t x = 0; x < Distance()->levelWidth[0]; ++x) one.push_back(GetFloat(x, y, Distance(), 0));
    // Released between the two builds so the second fills empty slots.
    ReleaseFillImages(nullptr);
    PlatformSetProcessorCountOverride(6);
    BuildFillField(layer.get());
    ASSERT_EQ(result, noErr);
    std::vector<float> many;
    for (int32_t y = 0; y < Distance()->levelHeight[0]; ++y)
        for (int32_t x = 0; x < Distance()->levelWidth[0]; ++x) many.push_back(GetFloat(x, y, Distance(), 0));
    EXPECT_EQ(one, many);
}

}  // namespace
