// The distance plane's seeds and sign, the angle between gradient directions, ridge
// detection and ridge thinning, on small layers and planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "editions/e/FillAnalysis.h"
#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"
#include "tests/editione/LayerFixture.h"

namespace {

// ---- Seeds: 'B' boundary, '-' every other layer pixel.
struct SeedCase {
    const char* name;
    std::vector<std::string> layer;
    std::vector<std::string> expected;
};

const SeedCase SeedCases[] = {
    {"hole in the middle", {"#####", "#####", "##.##", "#####", "#####"},
     {"-----", "--B--", "-B-B-", "--B--", "-----"}},
    {"fully opaque: the layer's edge is no boundary", {"###", "###", "###"}, {"---", "---", "---"}},
    {"fully transparent", {"...", "..."}, {"---", "---"}},
    {"diagonal contact makes no boundary", {"###.", "####", "####"}, {"--B-", "---B", "----"}},
    {"alpha 4 of 255 is transparent, 5 opaque", {"45##"}, {"-B--"}},
    {"half transparent counts as opaque", {"h.", "hh"}, {"B-", "-B"}},
    {"one opaque pixel", {"...", ".#.", "..."}, {"---", "-B-", "---"}},
    {"one pixel layer", {"#"}, {"-"}},
};

class SeedBoundary : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeedBoundary, MarksOpaquePixelsWithATransparentFourNeighbour) {
    const SeedCase& c = GetParam();
    ImagePtr layer = MakeLayer(c.layer);
    const int32_t w = layer->levelWidth[0];
    const int32_t h = layer->levelHeight[0];
    ImagePtr plane = MakePlane(w, h);
    FillPlane(plane.get(), -3.0f);
    SeedBoundaryPlane(layer.get(), plane.get(), 0, 0.25f, 7.0f);
    for (int32_t y = 0; y < h + 2; ++y) {
        for (int32_t x = 0; x < w + 2; ++x) {
            const float v = GetFloat(x, y, plane.get(), 0);
            if (x == 0 || y == 0 || x == w + 1 || y == h + 1) {
                EXPECT_EQ(v, DistanceUnset) << "frame " << x << "," << y;
            } else {
                const float want = c.expected[y - 1][x - 1] == 'B' ? 0.25f : 7.0f;
                EXPECT_EQ(v, want) << "pixel " << x - 1 << "," << y - 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, SeedBoundary, ::testing::ValuesIn(SeedCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(SignDistance, NegatesOverTheOpaqueRegionFrameFollowingTheNearestEdgePixel) {
    ImagePtr layer = MakeLayer({"#..", "##."});
    ImagePtr plane = MakePlane(3, 2);
    FillPlane(plane.get(), 2.0f);
    SignDistanceByOpacity(layer.get(), plane.get(), 0);
    const std::vector<std::string> signs = {"--+++", "--+++", "---++", "---++"};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(GetFloat(x, y, plane.get(), 0), signs[y][x] == '-' ? -2.0f : 2.0f) << x << "," << y;
}

// ---- Ridges.
struct RidgeCase {
    const char* name;
    float (*distance)(int32_t x, int32_t y);  // at plane pixel (x, y)
    std::vector<int32_t> ridgeColumns;       // every row, frame rows included
};

const RidgeCase RidgeCases[] = {
    {"flat plane", [](int32_t, int32_t) { return 1e9f; }, {}},
    {"slope", [](int32_t x, int32_t) { return static_cast<float>(x); }, {}},
    // The clamped reads give a zero gradient beyond the edge, whose direction atan2(0, 0) = 0
    // points along +x: a slope falling toward the left edge (or rising toward the right one)
    // turns by pi there.
    {"valley on a pixel: the pixel and its left neighbour",
     [](int32_t x, int32_t) { return std::fabs(static_cast<float>(x) - 4.0f); }, {0, 3, 4}},
    {"valley between pixels", [](int32_t x, int32_t) { return std::fabs(static_cast<float>(x) - 4.5f); }, {0, 4, 5}},
    {"ridge between pixels", [](int32_t x, int32_t) { return -std::fabs(static_cast<float>(x) - 4.5f); }, {4, 5, 9}},
};

class Ridges : public ::testing::TestWithParam<RidgeCase> {};

TEST_P(Ridges, MarkSharpTurnsOfTheGradient) {
    const RidgeCase& c = GetParam();
    ImagePtr d = MakePlane(8, 4);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) SetFloat(x, y, d.get(), 0, c.distance(x, y));
    ImagePtr layer = MakeLayer({"########"});
    ImagePtr r(DetectRidges(layer.get(), d.get(), 0, RidgeAngleThreshold));
    ASSERT_TRUE(r);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool ridge = std::find(c.ridgeColumns.begin(), c.ridgeColumns.end(), x) != c.ridgeColumns.end();
            EXPECT_EQ(GetFloat(x, y, r.get(), 0), ridge ? 0.0f : 1.0f) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Planes, Ridges, ::testing::ValuesIn(RidgeCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// ---- Thinning, on whole framed levels ('0' ridge).
struct ThinCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

const ThinCase ThinCases[] = {
    {"2x2 block keeps top right and bottom left",
     {".......", ".......", "..00...", "..00...", ".......", ".......", "......."},
     {".......", ".......", "...0...", "..0....", ".......", ".......", "......."}},
    {"3x3 block becomes an H",
     {".......", ".......", "..000..", "..000..", "..000..", ".......", "......."},
     {".......", ".......", "..0.0..", "..000..", "..0.0..", ".......", "......."}},
    {"L loses its corner", {".......", "..0....", "..0....", "..000..", ".......", ".......", "......."},
     {".......", "..0....", "..0....", "...00..", ".......", ".......", "......."}},
    {"straight line stays", {".......", ".......", ".00000.", ".......", ".......", ".......", "......."},
     {".......", ".......", ".00000.", ".......", ".......", ".......", "......."}},
    {"isolated pixel stays", {".......", ".......", ".......", "...0...", ".......", ".......", "......."},
     {".......", ".......", ".......", "...0...", ".......", ".......", "......."}},
    // The pixels on the right edge are the left neighbours of those on the left edge.
    {"wrap-around joins opposite sides", {"00...0", "00...0", "......", "......", "......", "......"},
     {".0...0", "0.....", "......", "......", "......", "......"}},
};

class Thinning : public ::testing::TestWithParam<ThinCase> {};

TEST_P(Thinning, RemovesPixelsUntilACycleRemovesNothing) {
    const ThinCase& c = GetParam();
    ImagePtr r = MakeRidgePlane(c.before);
    ThinRidges(r.get());
    EXPECT_EQ(RidgeRows(r.get()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Patterns, Thinning, ::testing::ValuesIn(ThinCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// Thinning a large tangle of ridges, its codes read and written back in bands on eight
// processors, ends as passes over the whole level in the same order do, until a cycle of the
// eight directions removes nothing.
TEST(ThinningBands, EqualsWholeLevelPassesUntilNoneRemoves) {
    uint32_t state = 777u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int32_t w = 530, h = 41;
    ImagePtr thinned = MakePlane(w, h), reference = MakePlane(w, h);
    for (int32_t y = 0; y < h + 2; ++y) {
        for (int32_t x = 0; x < w + 2; ++x) {
            const uint32_t r = next() % 100;
            const float v = r < 45 ? 0.0f : r < 97 ? 1.0f : 0.5f;  // ridge, not, neither
            SetFloat(x, y, thinned.get(), 0, v);
            SetFloat(x, y, reference.get(), 0, v);
        }
    }
    PlatformSetProcessorCountOverride(8);
    SetBandWorkMinimum(1);
    ThinRidges(thinned.get());
    SetBandWorkMinimum(0);
    PlatformSetProcessorCountOverride(0);
    int32_t cycles = 0;
    for (int32_t removed = 1; removed != 0; ++cycles) {
        removed = 0;
        for (int32_t d = 7; d >= 0; --d) removed += ThinRidgesPass(reference.get(), d);
    }
    EXPECT_GT(cycles, 2);
    EXPECT_EQ(RidgeRows(thinned.get()), RidgeRows(reference.get()));
}

TEST(ThinningPass, AppliesOnlyItsOwnDirectionAndCountsRemovals) {
    // Each corner of a 2x2 block matches one of the directions 0 to 3; the wide templates
    // 4 to 7 need three ridge pixels in a row.
    const std::vector<std::string> block = {"......", "......", "..00..", "..00..", "......", "......"};
    for (int32_t d = 0; d < 8; ++d) {
        ImagePtr r = MakeRidgePlane(block);
        const int32_t removed = ThinRidgesPass(r.get(), d);
        EXPECT_EQ(removed, d <= 3 ? 1 : 0) << "direction " << d;
    }
}

}  // namespace
