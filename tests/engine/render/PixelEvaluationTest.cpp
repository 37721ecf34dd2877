// Pixel evaluation: corner classes, the boundary search, edge pixels mixed by coverage, and
// the fallback to supersampling, on regions laid out with the identity edition's mapping.
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "RenderFixtures.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/SuperSampling.h"
#include "engine/render/TileRenderJob.h"
#include "tests/common/CodePrinting.h"

using namespace render_test;

namespace {

// The test image: red on the left half, blue on the right, green in the bottom rows.
const float Red[4] = {1, 0, 0, 1};
const float Blue[4] = {0, 0, 1, 1};
const float Green[4] = {0, 1, 0, 1};
constexpr float RedU = 0.25f, BlueU = 0.75f, MiddleV = 0.4f, GreenV = 0.95f;

void Picture(int x, int y, float* c) {
    const float* from = y >= 56 ? Green : x < 32 ? Red : Blue;
    for (int i = 0; i < 4; ++i) c[i] = from[i];
}

// Region A maps into the red half (inside); region B into the blue half and is flagged
// outside, which is what gives it a key of its own; region C is an unmapped green third region.
enum Region { A, B, C };
void SetRegion(RenderCell* cell, Region region) {
    switch (region) {
        case A:
            cell->srcU = RedU, cell->srcV = MiddleV;
            break;
        case B:
            cell->srcU = BlueU, cell->srcV = MiddleV, cell->outside = 1;
            break;
        case C:
            cell->srcU = RedU, cell->srcV = GreenV, cell->state = CellStateUnmapped;
            break;
    }
}

// Pixel (3, 3) of an 8 x 8 tile: its corners are (2, 2) .. (3, 3).
struct EvaluationFixture : ::testing::Test {
    ImagePyramid* image = MakeImage(64, 64, Picture);
    std::function<Region(float, float)> regionAt = [](float, float) { return A; };
    std::vector<std::pair<float, float>> mapped;
    MappingOverride layout{[this](float x, float y, RenderCell* cell) {
        mapped.emplace_back(x, y);
        SetRegion(cell, regionAt(x, y));
    }};
    TileJob job{VRect{0, 0, 8, 8}, 0, image};

    ~EvaluationFixture() override { DestroyImagePyramid(&image); }

    void MapGrid() {
        InitRenderContext(job.Context(), job.record);
        MapCornerGrid(job.Context(), job.record);
        mapped.clear();
    }
    PixelEvaluation Evaluate(int32_t x = 3, int32_t y = 3,
                             EvaluationStrategy strategy = EvaluationStrategy::EvaluationAdaptive) {
        MapGrid();
        PixelEvaluation e{};
        EvaluatePixel(PixelJob{RenderBlur, job.Context(), image, job.record}, x, y, strategy, &e);
        return e;
    }
    // What the supersampler gives pixel (3, 3) with these flags.
    std::vector<float> SuperSampled(int32_t flags) {
        PixelEvaluation e{};
        e.flags = flags;
        SuperSamplePixel(3, 3, SubPixelOffset{0.5, 0.5}, PixelJob{RenderBlur, job.Context(), image, job.record},
                         SamplerCode::SamplerCodeMixedPixel, &e);
        return std::vector<float>(e.colour, e.colour + 4);
    }
};

void ExpectColour(const float* got, float r, float g, float b, float a) {
    EXPECT_NEAR(got[0], r, 1e-5);
    EXPECT_NEAR(got[1], g, 1e-5);
    EXPECT_NEAR(got[2], b, 1e-5);
    EXPECT_NEAR(got[3], a, 1e-5);
}

TEST_F(EvaluationFixture, UniformCornersTakeOneCornerSample) {
    PixelEvaluation e = Evaluate();
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.keyTL, 185);
    ExpectColour(e.colour, 1, 0, 0, 1);
    // Only the centre is mapped again.
    ASSERT_EQ(mapped.size(), 1u);
    EXPECT_EQ(mapped[0], std::make_pair(2.5f, 2.5f));
}

TEST(PixelEvaluation, ClassifyCornerKeys) {
    struct Case {
        int32_t tl, tr, bl, br, cls;
    } cases[] = {
        {1, 1, 1, 1, 0}, {1, 1, 2, 2, 1}, {1, 2, 1, 2, 2}, {2, 1, 1, 1, 3}, {1, 2, 1, 1, 4},
        {1, 1, 2, 1, 5}, {1, 1, 1, 2, 6}, {1, 2, 2, 1, 7}, {1, 2, 3, 3, 7}, {1, 2, 3, 4, 7},
    };
    for (const Case& c : cases) {
        PixelEvaluation e{};
        e.keyTL = c.tl, e.keyTR = c.tr, e.keyBL = c.bl, e.keyBR = c.br;
        EXPECT_EQ(static_cast<int32_t>(ClassifyCornerKeys(&e)), c.cls) << c.tl << c.tr << c.bl << c.br;
    }
}

// One straight boundary through pixel (3, 3) for every edge class: two samples, one from each
// side, mixed by the area on c2's side, which the boundary search knows to 1/64.
TEST_F(EvaluationFixture, EdgePixelsMixTwoSamplesByCoverage) {
    const float cut = (33.0f / 64) * (33.0f / 64) / 2;  // boundaries 0.52 from the cut-off corner
    struct Case {
        const char* name;
        std::function<Region(float, float)> region;
        int32_t cls;
        float shareOfB;           // c2 lies in region B in every case
        SubPixelOffset firstSample;
        size_t searchMappings;    // 2 endpoints + 6 steps for each search, before any sample
    } cases[] = {
        {"across", [](float, float y) { return y - 2 >= 0.38f ? B : A; }, 1, 39.0f / 64, {0.5, 0}, 8},
        {"down", [](float x, float) { return x - 2 >= 0.38f ? B : A; }, 2, 39.0f / 64, {0, 0.5}, 8},
        {"top left", [](float x, float y) { return (x - 2) + (y - 2) < 0.52f ? B : A; }, 3, cut, {0, 0}, 16},
        {"top right", [](float x, float y) { return (3 - x) + (y - 2) < 0.52f ? B : A; }, 4, cut, {1, 0}, 16},
        {"bottom left", [](float x, float y) { return (x - 2) + (3 - y) < 0.52f ? B : A; }, 5, cut, {1, 0}, 16},
        {"bottom right", [](float x, float y) { return (3 - x) + (3 - y) < 0.52f ? B : A; }, 6, cut, {0, 0}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        regionAt = c.region;
        PixelEvaluation e = Evaluate();
        EXPECT_EQ(static_cast<int32_t>(e.cornerClass), c.cls);
        EXPECT_EQ(e.flags, 0);  // cleared by the edge samples
        ExpectColour(e.colour, 1 - c.shareOfB, 0, c.shareOfB, 1);
        // Then each sample maps its position and the neighbours its footprint is estimated from.
        ASSERT_GT(mapped.size(), c.searchMappings);
        // Classes 3 and 4 sample the cut-off corner first, the others c1 first.
        const auto& first = mapped[c.searchMappings];
        EXPECT_EQ(first.first, float(2 + c.firstSample.x));
        EXPECT_EQ(first.second, float(2 + c.firstSample.y));
    }
}

TEST_F(EvaluationFixture, BoundarySearchGivesTheLastMidpoint) {
    MapGrid();
    struct Case {
        float boundary, t;
    } cases[] = {{0.38f, 25.0f / 64}, {0.52f, 33.0f / 64}, {0.99f, 63.0f / 64}, {0.001f, 1.0f / 64}};
    for (const Case& c : cases) {
        regionAt = [&](float, float y) { return y - 2 >= c.boundary ? B : A; };
        float t = -1;
        EXPECT_TRUE(LocateCornerBoundary(3, 3, BoundarySearch{{0.5, 0}, {0.5, 1}, 185, 2284},
                                         PixelJob{RenderBlur, job.Context(), image, job.record}, &t));
        EXPECT_EQ(t, c.t) << c.boundary;
    }
    // An endpoint in neither region.
    regionAt = [](float, float y) { return y >= 3 ? C : A; };
    float t = -1;
    EXPECT_FALSE(LocateCornerBoundary(3, 3, BoundarySearch{{0.5, 0}, {0.5, 1}, 185, 2284},
                                      PixelJob{RenderBlur, job.Context(), image, job.record}, &t));
}

TEST_F(EvaluationFixture, ThirdRegionOnTheBoundaryFallsBackToSupersampling) {
    // A thin band of region C where the search probes the middle of the pixel.
    regionAt = [](float, float y) {
        if (y > 2.45f && y < 2.55f) return C;
        return y - 2 >= 0.5f ? B : A;
    };
    PixelEvaluation e = Evaluate();
    EXPECT_EQ(e.cornerClass, CornerClass::CornerClassAcross);
    EXPECT_EQ(e.flags, 2);  // kept for the supersampler's pattern
    EXPECT_EQ(std::vector<float>(e.colour, e.colour + 4), SuperSampled(2));
}

TEST_F(EvaluationFixture, IslandInsideThePixelIsFoundAtItsCentre) {
    regionAt = [](float x, float y) { return std::fabs(x - 2.5f) < 0.2f && std::fabs(y - 2.5f) < 0.2f ? B : A; };
    PixelEvaluation e = Evaluate();
    EXPECT_EQ(e.flags, 3);
    EXPECT_EQ(e.cornerClass, CornerClass::CornerClassUniform);
    EXPECT_EQ(std::vector<float>(e.colour, e.colour + 4), SuperSampled(3));
}

TEST_F(EvaluationFixture, DiagonalCornersAreSupersampled) {
    regionAt = [](float x, float y) { return (x < 2.5f) == (y < 2.5f) ? B : A; };
    PixelEvaluation e = Evaluate();
    EXPECT_EQ(e.cornerClass, CornerClass::CornerClassIrregular);
    EXPECT_EQ(e.flags, 3);
    EXPECT_EQ(std::vector<float>(e.colour, e.colour + 4), SuperSampled(3));
}

TEST_F(EvaluationFixture, EveryEdgeSampleIsAdjustedBeforeWeighting) {
    regionAt = [](float, float y) { return y - 2 >= 0.38f ? B : A; };
    // Region B's sample is made half transparent: the mix then weighs it by its coverage of
    // opaque colour while alpha mixes linearly.
    int adjusted = 0;
    ColourOverride halve([&](int32_t, int32_t, float* c) {
        ++adjusted;
        if (c[2] > 0.5f) c[3] = 0.5f;
    });
    PixelEvaluation e = Evaluate();
    EXPECT_EQ(adjusted, 2);
    float mixed[4];
    const float halfBlue[4] = {0, 0, 1, 0.5f};
    MixColoursByAlpha(Red, halfBlue, 39.0f / 64, mixed);
    ExpectColour(e.colour, mixed[0], mixed[1], mixed[2], mixed[3]);
}

TEST_F(EvaluationFixture, Strategies) {
    struct Case {
        EvaluationStrategy strategy;
        float r;
    } cases[] = {{EvaluationStrategy::EvaluationQuadCentre, 1},
                 {EvaluationStrategy::EvaluationCornerCells, 1},
                 {EvaluationStrategy::EvaluationAdaptive, 1},
                 {EvaluationStrategy::EvaluationCornerCellsSuper, 1},
                 {EvaluationStrategy::EvaluationNone, 0},
                 {ToEvaluationStrategy(4), 0},
                 {ToEvaluationStrategy(-1), 0}};
    for (const Case& c : cases) {
        PixelEvaluation e = Evaluate(3, 3, c.strategy);
        ExpectColour(e.colour, c.r, 0, 0, c.r);
    }
}

// Listed strategies keep their number; any other code takes no sample, as unlisted strategies
// always did.
TEST(PixelEvaluation, RawStrategiesConvertToTheStrategyTheyActAs) {
    const std::pair<int32_t, int32_t> codes[] = {{0, 0}, {1, 1},  {2, 2},  {3, 3},         {5, 5},
                                                 {4, 0}, {6, 0},  {-1, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const auto& [code, strategy] : codes) {
        EXPECT_EQ(static_cast<int32_t>(ToEvaluationStrategy(code)), strategy) << code;
    }
}

TEST(PixelEvaluation, CombiningSamples) {
    struct Case {
        std::vector<std::vector<float>> samples;
        bool opaque;  // every sample made opaque first, as a per-sample step may
        std::vector<float> result;
    } cases[] = {
        {{{0.2f, 0.4f, 0.6f, 0.8f}}, false, {0.2f, 0.4f, 0.6f, 0.8f}},
        {{{0.2f, 0.4f, 0.6f, 0.0f}}, false, {0, 0, 0, 0}},
        {{{0.5f, 0.2f, 0.1f, -0.01f}}, false, {-0.005f, -0.002f, -0.001f, -0.01f}},  // resampling undershoot
        {{{1, 0, 0, 1}, {0, 0, 1, 0}}, false, {1, 0, 0, 0.5f}},
        {{{1, 0, 0, 1}, {0, 0, 1, 0}}, true, {0.5f, 0, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        ColourOverride adjust([&](int32_t, int32_t, float* colour) {
            if (c.opaque) colour[3] = 1.0f;
        });
        SampleSum sum;
        ClearSampleSum(&sum);
        for (std::vector<float> s : c.samples) AccumulateSample(&sum, 0, 0, s.data(), nullptr, nullptr);
        float out[4];
        CombineSamples(sum, out);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.result[i], 1e-7) << i;
    }
}

TEST(PixelEvaluation, MixColoursByAlpha) {
    struct Case {
        std::vector<float> c1, c2;
        float s;
        std::vector<float> result;
    } cases[] = {
        {{0.2f, 0.4f, 0.6f, 1}, {0.9f, 0.9f, 0.9f, 0}, 0.5f, {0.2f, 0.4f, 0.6f, 0.5f}},
        {{1, 0, 0, 1}, {0, 0, 1, 0.5f}, 0.5f, {2.0f / 3, 0, 1.0f / 3, 0.75f}},
        {{1, 0, 0, 1}, {0, 0, 1, 1}, 0.25f, {0.75f, 0, 0.25f, 1}},
        {{1, 1, 1, 0}, {1, 1, 1, 0}, 0.5f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        float out[4];
        MixColoursByAlpha(c.c1.data(), c.c2.data(), c.s, out);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.result[i], 1e-6) << i;
    }
}

TEST_F(EvaluationFixture, EdgeSamplesClearTheFlagsAndMixedSamplesKeepThem) {
    MapGrid();
    struct Case {
        SamplerCode code;
        int32_t flags;
    } cases[] = {{SamplerCode::SamplerCodeEdgeSample, 0},
                 {SamplerCode::SamplerCodeMixedPixel, 3},
                 {SamplerCode::SamplerCodeGrid2x2, 3},
                 {SamplerCode::SamplerCodeCornerCells, 0},
                 {SamplerCode::SamplerCodeCornerCellsFlagged, 0}};
    for (const Case& c : cases) {
        PixelEvaluation e{};
        e.flags = 3;
        SuperSamplePixel(3, 3, SubPixelOffset{0.5, 0.5}, PixelJob{RenderBlur, job.Context(), image, job.record}, c.code,
                         &e);
        EXPECT_EQ(e.flags, c.flags) << c.code;
        ExpectColour(e.colour, 1, 0, 0, 1);
    }
}

}  // namespace
