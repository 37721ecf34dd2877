// The supersampler's parts: sample grids and where their sub-samples lie, the neighbour probes
// a footprint is estimated from, the per-pixel Jacobian cache, the samplers chosen by code.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "SuperSamplingFixtures.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "tests/common/CodePrinting.h"

using namespace supersampling_test;

namespace {

const float Red[4] = {1, 0, 0, 1};
const float Magenta[4] = {1, 0, 1, 1};

void FillRed(int, int, float* c) {
    for (int i = 0; i < 4; ++i) c[i] = Red[i];
}

// Pixel (3, 3) of an 8 x 8 tile over a 64 x 48 red image, mapped by the identity unless a test
// lays out regions.
struct PixelFixture : ::testing::Test {
    ImagePyramid* image = MakeImage(64, 48, FillRed);
    MappedTile tile{image, 8, 8};

    ~PixelFixture() override { DestroyImagePyramid(&image); }

    PixelEvaluation SuperSample(int32_t flags, SamplerCode code, SubPixelOffset base = {0.5, 0.5}) {
        PixelEvaluation e{};
        e.flags = flags;
        SuperSamplePixel(3, 3, base, PixelJob{RenderBlur, tile.Context(), image, tile.Record()}, code, &e);
        return e;
    }
};

// Codes -3 to 3 keep their number; every other code takes the nearest texels on the flags' grid,
// as codes above 2 and below -3 always did.
TEST(SuperSampling, RawSamplerCodesConvertToTheSamplerTheyActAs) {
    const std::pair<int32_t, int32_t> codes[] = {{-3, -3}, {-2, -2}, {-1, -1},        {0, 0},       {1, 1},
                                                 {2, 2},   {3, 3},   {4, 3},          {7, 3},       {-4, 3},
                                                 {-9, 3},  {INT32_MIN, 3}, {INT32_MAX, 3}};
    for (const auto& [code, sampler] : codes) EXPECT_EQ(static_cast<int32_t>(ToSamplerCode(code)), sampler) << code;
}

TEST(SuperSampling, SamplePatterns) {
    struct Case {
        int32_t flags;
        SamplerCode code;
        int32_t x0, x1, y0, y1;
        float invSpanX, invSpanY;
    } cases[] = {
        {0, SamplerCode::SamplerCodeMixedPixel, 0, 0, 0, 0, 0, 0},
        {1, SamplerCode::SamplerCodeMixedPixel, -20, 20, 0, 0, 1.0f / 40, 0},
        {2, SamplerCode::SamplerCodeMixedPixel, 0, 0, -20, 20, 0, 1.0f / 40},
        {3, SamplerCode::SamplerCodeMixedPixel, -3, 3, -3, 3, 1.0f / 6, 1.0f / 6},
        {0, SamplerCode::SamplerCodeGrid2x2, -1, 0, -1, 0, 1, 1},
        {3, SamplerCode::SamplerCodeGrid2x2, -1, 0, -1, 0, 1, 1},
        {1, SamplerCode::SamplerCodeEdgeSample, -20, 20, 0, 0, 1.0f / 40, 0},  // the pattern follows the flags given
    };
    for (const Case& c : cases) {
        SamplePattern p;
        SetSamplePattern(&p, c.flags, c.code);
        EXPECT_EQ(p.x0, c.x0);
        EXPECT_EQ(p.x1, c.x1);
        EXPECT_EQ(p.y0, c.y0);
        EXPECT_EQ(p.y1, c.y1);
        EXPECT_EQ(p.invSpanX, c.invSpanX);
        EXPECT_EQ(p.invSpanY, c.invSpanY);
        EXPECT_EQ(p.spanX, float(c.x1 - c.x0));
        EXPECT_EQ(p.spanY, float(c.y1 - c.y0));
        EXPECT_EQ(p.jx, c.x0);
        EXPECT_EQ(p.jy, c.y0);
    }
}

// Where each grid puts its sub-samples, in order. With the identity mapping the pixel is one
// region: only the first sub-sample is followed by its neighbour probes (P1, P2, then P4),
// the cache answers for every later one.
TEST_F(PixelFixture, SubPositionsOfEachGrid) {
    struct Case {
        const char* name;
        int32_t flags;
        SamplerCode code;
        SubPixelOffset base;
        std::vector<Position> subPositions;
    };
    std::vector<Case> cases;
    {
        Case across{"flags 1: 41 along the middle row", 1, SamplerCode::SamplerCodeMixedPixel, {0.5, 0.5}, {}};
        Case down{"flags 2: 41 down the middle column", 2, SamplerCode::SamplerCodeMixedPixel, {0.5, 0.5}, {}};
        for (int k = 0; k <= 40; ++k) {
            across.subPositions.emplace_back(2.0f + k / 40.0f, 2.5f);
            down.subPositions.emplace_back(2.5f, 2.0f + k / 40.0f);
        }
        Case grid{
            "flags 3: 7 x 7 from corner to corner, rows outer", 3, SamplerCode::SamplerCodeMixedPixel, {0.5, 0.5}, {}};
        for (int j = 0; j <= 6; ++j)
            for (int i = 0; i <= 6; ++i) grid.subPositions.emplace_back(2.0f + i / 6.0f, 2.0f + j / 6.0f);
        cases.push_back(across);
        cases.push_back(down);
        cases.push_back(grid);
    }
    // An edge sample takes one sample at its offset whatever the pixel's flags were.
    cases.push_back({"edge sample at TL", 3, SamplerCode::SamplerCodeEdgeSample, {0, 0}, {{2.0f, 2.0f}}});
    cases.push_back({"edge sample at BR", 3, SamplerCode::SamplerCodeEdgeSample, {1, 1}, {{3.0f, 3.0f}}});
    cases.push_back(
        {"edge sample at the top midpoint", 1, SamplerCode::SamplerCodeEdgeSample, {0.5, 0}, {{2.5f, 2.0f}}});
    cases.push_back(
        {"edge sample at the right midpoint", 2, SamplerCode::SamplerCodeEdgeSample, {1, 0.5}, {{3.0f, 2.5f}}});
    cases.push_back({"no flags: the centre", 0, SamplerCode::SamplerCodeMixedPixel, {0.5, 0.5}, {{2.5f, 2.5f}}});
    // The 2 x 2 grid lies on the centres of the pixel and its upper and left neighbours.
    cases.push_back({"2 x 2 grid",
                     0,
                     SamplerCode::SamplerCodeGrid2x2,
                     {0.5, 0.5},
                     {{1.5f, 1.5f}, {2.5f, 1.5f}, {1.5f, 2.5f}, {2.5f, 2.5f}}});

    tile.MapGrid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tile.mapped.clear();
        int samples = 0;
        render_test::ColourOverride count([&](int32_t, int32_t, float*) { ++samples; });
        PixelEvaluation e = SuperSample(c.flags, c.code, c.base);
        EXPECT_EQ(samples, int(c.subPositions.size()));
        ExpectColourNear(e.colour, Red, 1e-5f);

        std::vector<Position> want;
        const Position& first = c.subPositions[0];
        want.push_back(first);
        want.emplace_back(first.first + 0.5f, first.second + 0.5f);
        want.emplace_back(first.first + 0.5f, first.second - 0.5f);
        want.emplace_back(first.first - 0.5f, first.second - 0.5f);
        want.insert(want.end(), c.subPositions.begin() + 1, c.subPositions.end());
        ASSERT_EQ(tile.mapped.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(tile.mapped[i].first, want[i].first, 2e-6f) << i;
            EXPECT_NEAR(tile.mapped[i].second, want[i].second, 2e-6f) << i;
        }
    }
}

// Which probes around a sub-position share its region decides which of them are mapped and
// which of P1, P2 and P3 are taken as mapped or estimated by reflection through the centre.
TEST_F(PixelFixture, ProbeQualification) {
    const float px = 2.25f, py = 2.75f;
    const float cu = 0.5f, cv = 0.5f;
    // Source offsets of P1..P4 from the centre's; not those of one affine mapping, so every
    // choice of probes gives other values.
    const float du[4] = {0.125f, 0.0625f, -0.25f, -0.0625f};
    const float dv[4] = {0.0625f, -0.125f, 0.03125f, -0.1875f};
    const Position probes[4] = {{px + 0.5f, py + 0.5f}, {px + 0.5f, py - 0.5f}, {px - 0.5f, py + 0.5f},
                                {px - 0.5f, py - 0.5f}};
    struct Case {
        const char* same;    // which of P1..P4 share the centre's region
        const char* order;   // the probes mapped, in order
        const char* result;  // sources given for P1, P2, P3: probe n, ~n its reflection, or - for none
    } cases[] = {
        {"----", "14", "- - -"},          {"1---", "1234", "- - -"},       {"-2--", "14", "- - -"},
        {"12--", "124", "1 2 ~2"},        {"--3-", "14", "- - -"},         {"1-3-", "1234", "1 ~3 3"},
        {"-23-", "14", "- - -"},          {"123-", "124", "1 2 ~2"},       {"---4", "1423", "- - -"},
        {"1--4", "1234", "- - -"},        {"-2-4", "142", "~4 2 ~2"},      {"12-4", "124", "~4 2 ~2"},
        {"--34", "1423", "~4 ~3 3"},      {"1-34", "1234", "~4 ~3 3"},     {"-234", "142", "~4 2 ~2"},
        {"1234", "124", "~4 2 ~2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.same);
        std::string order;
        tile.layout = [&](float x, float y, RenderCell* cell) {
            cell->srcU = cu, cell->srcV = cv, cell->outside = 0;
            for (int i = 0; i < 4; ++i)
                if (x == probes[i].first && y == probes[i].second) {
                    order += char('1' + i);
                    cell->srcU = cu + du[i], cell->srcV = cv + dv[i];
                    cell->outside = c.same[i] == '-' ? 1 : 0;
                }
        };
        RenderCell centre{};
        MapCorner(px, py, RegionMapping{1, 0, 0, image}, tile.Context(), &centre, tile.Record());
        order.clear();
        const NeighbourSources n =
            NeighbourDifferences(px, py, RegionMapping{1, 0, 0, image}, tile.Context(), image, tile.Record(), &centre);
        EXPECT_EQ(order, c.order);

        // The expected source of one output from its tag.
        std::vector<std::string> tags;
        for (const char* t = c.result; *t;) {
            std::string tag;
            while (*t && *t != ' ') tag += *t++;
            while (*t == ' ') ++t;
            tags.push_back(tag);
        }
        auto source = [&](const std::string& tag, float* u, float* v) {
            if (tag == "-") {
                *u = *v = -1;
            } else {
                const bool reflected = tag[0] == '~';
                const int i = tag.back() - '1';
                *u = reflected ? cu - du[i] : cu + du[i];
                *v = reflected ? cv - dv[i] : cv + dv[i];
            }
        };
        float u, v;
        source(tags[0], &u, &v);
        EXPECT_EQ(n.p1u, u);
        EXPECT_EQ(n.p1v, v);
        source(tags[1], &u, &v);
        EXPECT_EQ(n.p2u, u);
        EXPECT_EQ(n.p2v, v);
        source(tags[2], &u, &v);
        EXPECT_EQ(n.p3u, u);
        EXPECT_EQ(n.p3v, v);

        // The Jacobian differences P1 - P3 along x and P1 - P2 along y, unfolded; zero when
        // no set of probes qualified.
        const Jacobian j =
            MappingJacobian(px, py, RegionMapping{1, 0, 0, image}, tile.Context(), image, tile.Record(), &centre);
        EXPECT_EQ(j.derivatives[0], n.p1u - n.p3u);
        EXPECT_EQ(j.derivatives[1], n.p1v - n.p3v);
        EXPECT_EQ(j.derivatives[2], n.p1u - n.p2u);
        EXPECT_EQ(j.derivatives[3], n.p1v - n.p2v);
        if (tags[0] == "-") {
            for (float d : j.derivatives) EXPECT_EQ(d, 0.0f);
        }
    }
}

// The estimate by reflection folds a difference across the image's edge when the image's taps
// wrap: u whenever they wrap, v only when both axes wrap.
TEST_F(PixelFixture, ReflectionAcrossAWrappingEdge) {
    struct Case {
        TapEdgeMode tapEdgeMode;
        float p3u, p3v;  // P3 estimated from P2 at (0.1, 0.95) around a centre at (0.9, 0.15)
    } cases[] = {{TapEdgeMode::TapEdgeClamp, 1.7f, -0.65f},
                 {TapEdgeMode::TapEdgeWrapBoth, 0.7f, 0.35f},
                 {TapEdgeMode::TapEdgeWrapX, 0.7f, -0.65f}};
    const float px = 2.25f, py = 2.75f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapEdgeMode);
        tile.layout = [&](float x, float y, RenderCell* cell) {
            cell->outside = 0;
            if (x == px && y == py) cell->srcU = 0.9f, cell->srcV = 0.15f;
            if (y < py) cell->srcU = 0.1f, cell->srcV = 0.95f;  // P2 (and P4, but P2 is taken)
        };
        image->tapEdgeMode = c.tapEdgeMode;
        RenderCell centre{};
        MapCorner(px, py, RegionMapping{1, 0, 0, image}, tile.Context(), &centre, tile.Record());
        const NeighbourSources n =
            NeighbourDifferences(px, py, RegionMapping{1, 0, 0, image}, tile.Context(), image, tile.Record(), &centre);
        image->tapEdgeMode = TapEdgeMode::TapEdgeClamp;
        // P4 qualifies, so P1 is P4's reflection and P3 P2's.
        EXPECT_NEAR(n.p3u, c.p3u, 1e-6f);
        EXPECT_NEAR(n.p3v, c.p3v, 1e-6f);
    }
}

TEST(SuperSampling, WrapDelta) {
    struct Case {
        float d;
        int32_t wrap;
        float delta, deltaIfOne;
    } cases[] = {
        {0.7f, 1, 0.7f - 1.0f, 0.7f - 1.0f}, {0.7f, 0, 0.7f, 0.7f},          {0.7f, 2, 0.7f - 1.0f, 0.7f},
        {-0.7f, 1, -0.7f + 1.0f, -0.7f + 1.0f}, {0.5f, 1, 0.5f, 0.5f},     {-0.5f, 1, -0.5f, -0.5f},
        {0.2f, 1, 0.2f, 0.2f},               {-0.7f, -1, -0.7f + 1.0f, -0.7f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrapDelta(c.d, ToTapEdgeMode(c.wrap)), c.delta) << c.d << " " << c.wrap;
        EXPECT_EQ(WrapDeltaIfOne(c.d, ToTapEdgeMode(c.wrap)), c.deltaIfOne) << c.d << " " << c.wrap;
    }
    EXPECT_NEAR(WrapDelta(0.7f, TapEdgeMode::TapEdgeWrapBoth), -0.3f, 1e-7f);
}

// The identity mapping's Jacobian is one pixel of the image per pixel, times the sampling
// factor, wherever a set of probes stays inside the image; where none does it is zero.
TEST_F(PixelFixture, JacobianOfTheIdentityMapping) {
    const float w = 64, h = 48;
    struct Case {
        const char* name;
        float px, py;
        int32_t factor, offsetX, offsetY;
        float j[4];
    } cases[] = {
        {"inside", 20.25f, 10.5f, 1, 0, 0, {1 / w, 0, 0, 1 / h}},
        {"sampling factor 2 with offsets", 20.25f, 10.5f, 2, 3, 1, {2 / w, 0, 0, 2 / h}},
        {"left edge: P1 and P2", -0.9f, 10.5f, 1, 0, 0, {1 / w, 0, 0, 1 / h}},
        {"right edge: P4 and P3", 62.9f, 10.5f, 1, 0, 0, {1 / w, 0, 0, 1 / h}},
        {"top-left corner: only P1 inside", -0.9f, -0.9f, 1, 0, 0, {0, 0, 0, 0}},
        {"bottom-right corner: only P4 inside", 62.9f, 46.9f, 1, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct JacobianCache cache;
        ClearJacobianCache(&cache);
        RenderCell scratch{};
        const Jacobian j = JacobianCache(
            c.px, c.py, RegionMapping{c.factor, c.offsetX, c.offsetY, image},
            SampleSetting{image, tile.Context(), 0, RenderBlur, &scratch, 0, tile.Record(), image}, &cache);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(j.derivatives[i], c.j[i], 1e-6f) << i;
        EXPECT_EQ(scratch.outside, 0);  // the sub-position itself lies inside
    }
}

// One Jacobian per region and pixel, for four regions; a fifth region is estimated again for
// every one of its sub-samples. 41 sub-samples along x through five bands of different kinds.
TEST_F(PixelFixture, JacobianCacheKeepsFourRegions) {
    auto band = [](float x) { return std::min(4, std::max(0, int(std::floor((x - 2.0f) * 5.0f)))); };
    tile.layout = [&](float x, float, RenderCell* cell) { cell->kind = 100 + 7 * band(x); };
    tile.MapGrid();
    SuperSample(1, SamplerCode::SamplerCodeMixedPixel);

    // Sub-samples lie on the middle row; everything else is a probe of the sub-sample before.
    std::vector<int> probesAfter;
    std::vector<int> bandOf;
    for (const Position& p : tile.mapped) {
        if (p.second == 2.5f) {
            probesAfter.push_back(0);
            bandOf.push_back(band(p.first));
        } else {
            ASSERT_FALSE(probesAfter.empty());
            ++probesAfter.back();
        }
    }
    ASSERT_EQ(probesAfter.size(), 41u);
    std::vector<bool> seen(5, false);
    for (size_t i = 0; i < probesAfter.size(); ++i) {
        const int b = bandOf[i];
        const bool estimated = probesAfter[i] > 0;
        if (b < 4)
            EXPECT_EQ(estimated, !seen[b]) << "sub-sample " << i << " in band " << b;
        else
            EXPECT_TRUE(estimated) << "sub-sample " << i << " of the fifth region";
        seen[b] = true;
    }
    EXPECT_GE(std::count(bandOf.begin(), bandOf.end(), 4), 5);
}

// Each code's sampler, how many samples it takes of a flagged pixel, and whether it keeps the
// flags. Only the footprint sampler maps positions of its own.
TEST_F(PixelFixture, SamplerCodes) {
    struct Case {
        int32_t flags;
        SamplerCode code;
        int32_t flagsAfter, samples;
        size_t mappings;
    } cases[] = {
        {3, SamplerCode::SamplerCodeMixedPixel, 3, 49, 49 + 3},
        {1, SamplerCode::SamplerCodeMixedPixel, 1, 41, 41 + 3},
        {2, SamplerCode::SamplerCodeMixedPixel, 2, 41, 41 + 3},
        {3, SamplerCode::SamplerCodeEdgeSample, 0, 1, 1 + 3},
        {3, SamplerCode::SamplerCodeGrid2x2, 3, 4, 4 + 3},
        {3, SamplerCode::SamplerCodeCornerCellsFlagged, 0, 1, 0},
        {3, SamplerCode::SamplerCodeCornerCells, 0, 1, 0},
        {3, SamplerCode::SamplerCodeQuadCentre, 0, 1, 0},       // the nearest texel at the corners' centre
        {3, SamplerCode::SamplerCodeQuadCentreGrid, 3, 49, 0},  // the same on the flags' grid
        {3, ToSamplerCode(7), 3, 49, 0},                        // as are codes above 2 and below -3
        {3, ToSamplerCode(-4), 3, 49, 0},
    };
    tile.MapGrid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        tile.mapped.clear();
        int samples = 0;
        render_test::ColourOverride count([&](int32_t, int32_t, float*) { ++samples; });
        const PixelEvaluation e = SuperSample(c.flags, c.code);
        EXPECT_EQ(e.flags, c.flagsAfter);
        EXPECT_EQ(samples, c.samples);
        EXPECT_EQ(tile.mapped.size(), c.mappings);
        ExpectColourNear(e.colour, Red, 1e-5f);
    }
    // The corner samplings pass their flag on to the sampler state.
    SuperSample(0, SamplerCode::SamplerCodeCornerCellsFlagged);
    EXPECT_EQ(tile.Context()->samplerState.cornerFlag, 1);
    SuperSample(0, SamplerCode::SamplerCodeCornerCells);
    EXPECT_EQ(tile.Context()->samplerState.cornerFlag, 0);
}

// A sub-position in a marker region is drawn in the background colour, and no footprint is
// estimated for it.
TEST_F(PixelFixture, MarkerSubPositionsTakeTheBackgroundColour) {
    tile.layout = [](float x, float, RenderCell* cell) {
        if (x >= 2.5f) cell->kind = CellKindMarker;
    };
    tile.MapGrid();
    const PixelEvaluation e = SuperSample(1, SamplerCode::SamplerCodeMixedPixel);
    // 20 sub-samples left of the middle are red, 21 are magenta.
    float want[4];
    for (int i = 0; i < 4; ++i) want[i] = (20 * Red[i] + 21 * Magenta[i]) / 41;
    ExpectColourNear(e.colour, want, 1e-5f);
    for (size_t i = 0; i + 1 < tile.mapped.size(); ++i)
        if (tile.mapped[i].first >= 2.5f && tile.mapped[i].second == 2.5f) {
            EXPECT_EQ(tile.mapped[i + 1].second, 2.5f) << "a probe after marker sub-sample " << i;
        }
}

// The nearest-texel sampler at the centre of the corners' sources: one texel, unfiltered, of
// the level the corners' footprint selects (level 0 for the identity mapping).
TEST(SuperSampling, QuadCentreTakesTheNearestTexel) {
    ImagePyramid* image = MakeImage(64, 48, [](int x, int y, float* c) {
        const float on = float((x + y) % 2);
        c[0] = on, c[1] = 1 - on, c[2] = float(x) / 64, c[3] = 1;
    });
    MappedTile tile{image, 8, 8};
    tile.MapGrid();
    for (EvaluationStrategy strategy :
         {EvaluationStrategy::EvaluationQuadCentre, EvaluationStrategy::EvaluationCornerCells}) {
        PixelEvaluation e{};
        EvaluatePixel(PixelJob{RenderBlur, tile.Context(), image, tile.Record()}, 5, 4, strategy, &e);
        float texel[4];
        GetPixelRGBA(5, 4, image, 0, texel);
        if (strategy == EvaluationStrategy::EvaluationQuadCentre)
            ExpectColourNear(e.colour, texel, 0.0f);
        else
            EXPECT_GT(std::fabs(e.colour[0] - texel[0]), 0.05f);  // the Lanczos sample is filtered
    }
    // A marker cell at the pixel's lower-right corner gives the background colour.
    tile.job.Cell(5, 4)->kind = CellKindMarker;
    PixelEvaluation e{};
    SuperSamplePixel(5, 4, {0.5, 0.5}, PixelJob{RenderBlur, tile.Context(), image, tile.Record()},
                     SamplerCode::SamplerCodeQuadCentre, &e);
    ExpectColourNear(e.colour, Magenta, 0.0f);
    DestroyImagePyramid(&image);
}

// The adaptive evaluation's supersampling variant: a pixel whose corners agree takes the 2 x 2
// grid; any other goes the adaptive way.
TEST_F(PixelFixture, AdaptiveSuperSampledVariant) {
    tile.MapGrid();
    PixelEvaluation e{};
    EvaluatePixel(PixelJob{RenderBlur, tile.Context(), image, tile.Record()}, 3, 3, EvaluationStrategy::EvaluationNone,
                  &e);  // corners only
    tile.mapped.clear();
    EvaluatePixelAdaptiveSuperSampled(3, 3, PixelJob{RenderBlur, tile.Context(), image, tile.Record()}, &e);
    ExpectColourNear(e.colour, Red, 1e-5f);
    ASSERT_EQ(tile.mapped.size(), 4u + 3u);
    EXPECT_EQ(tile.mapped.back(), Position(2.5f, 2.5f));

    // A seam through the pixel: the same as the renderer's evaluation.
    tile.layout = [&](float x, float, RenderCell* cell) {
        if (x >= 2.3f) SetSource(cell, x + 20, 10, image, 4);
    };
    tile.MapGrid();
    PixelEvaluation adaptive{};
    const PixelJob pixelJob{RenderBlur, tile.Context(), image, tile.Record()};
    EvaluatePixel(pixelJob, 3, 3, EvaluationStrategy::EvaluationAdaptive, &adaptive);
    PixelEvaluation variant{};
    EvaluatePixel(pixelJob, 3, 3, EvaluationStrategy::EvaluationNone, &variant);
    EvaluatePixelAdaptiveSuperSampled(3, 3, PixelJob{RenderBlur, tile.Context(), image, tile.Record()}, &variant);
    EXPECT_EQ(variant.cornerClass, CornerClass::CornerClassDown);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(variant.colour[i], adaptive.colour[i]);
}

}  // namespace
