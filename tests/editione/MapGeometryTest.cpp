// Triangle rasterisation into the inverse maps, hole filling,
// the level constraints and the walks up the level function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "editions/e/FillAnalysis.h"
#include "editions/e/FillGeometry.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"
#include "tests/editione/LayerFixture.h"

namespace {

// ---- Triangles into the maps.
struct MapPlanes {
    ImagePtr dx, dy, mx, my;
    MapPlanes(int32_t w, int32_t h) : dx(MakePlane(w, h)), dy(MakePlane(w, h)), mx(MakePlane(w, h)), my(MakePlane(w, h)) {
        FillPlane(dx.get(), 0.0f);
        FillPlane(dy.get(), 0.0f);
        FillPlane(mx.get(), DistanceUnset);
        FillPlane(my.get(), DistanceUnset);
    }
    int32_t Written() const {
        int32_t n = 0;
        for (float v : PlaneValues(mx.get())) n += v != DistanceUnset;
        return n;
    }
};

constexpr int32_t LowerRight[3][2] = {{1, 0}, {1, 1}, {0, 1}};
constexpr int32_t UpperLeft[3][2] = {{0, 0}, {1, 0}, {0, 1}};

TEST(RasteriseTriangle, UndisplacedTriangleWritesItsCornersOwnPositions) {
    ImagePtr layer = MakeLayer({"#..", "...", "..."});
    MapPlanes p(3, 3);
    RasteriseTriangle(0, 0, UpperLeft, layer.get(), 0, p.dx.get(), p.dy.get(), p.mx.get(), p.my.get());
    EXPECT_EQ(p.Written(), 3);
    for (auto c : {std::pair<int, int>{0, 0}, {1, 0}, {0, 1}}) {
        EXPECT_EQ(GetFloat(c.first + 1, c.second + 1, p.mx.get(), 0), c.first);
        EXPECT_EQ(GetFloat(c.first + 1, c.second + 1, p.my.get(), 0), c.second);
    }
}

TEST(RasteriseTriangle, SkipsTrianglesWithoutAnOpaqueCorner) {
    ImagePtr layer = MakeLayer({"#..", "...", "..."});
    MapPlanes p(3, 3);
    // Corners (2, 1), (2, 2), (1, 2) are all transparent.
    RasteriseTriangle(1, 1, LowerRight, layer.get(), 0, p.dx.get(), p.dy.get(), p.mx.get(), p.my.get());
    EXPECT_EQ(p.Written(), 0);
}

TEST(RasteriseTriangle, SkipsTrianglesOfZeroArea) {
    ImagePtr layer = MakeLayer({"##", "##"});
    MapPlanes p(2, 2);
    // Corner (0, 1) moved onto the line through (0, 0) and (1, 0).
    SetFloat(1, 2, p.dy.get(), 0, -1.0f);
    SetFloat(1, 2, p.dx.get(), 0, 0.5f);
    RasteriseTriangle(0, 0, UpperLeft, layer.get(), 0, p.dx.get(), p.dy.get(), p.mx.get(), p.my.get());
    EXPECT_EQ(p.Written(), 0);
}

TEST(RasteriseTriangle, StretchedTriangleMapsCoveredPointsBackToTheirSource) {
    // Every corner moved by +2 in x and a stretch of 2 along y: (x, y) -> (x + 2, 2 y).
    ImagePtr layer = MakeLayer({"#####", "#####", "#####", "#####", "#####"});
    MapPlanes p(5, 5);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            SetFloat(x, y, p.dx.get(), 0, 2.0f);
            SetFloat(x, y, p.dy.get(), 0, static_cast<float>(y - 1));
        }
    RasteriseTriangle(0, 0, UpperLeft, layer.get(), 0, p.dx.get(), p.dy.get(), p.mx.get(), p.my.get());
    // Displaced corners (2, 0), (3, 0), (2, 2): integer points (2, 0), (3, 0), (2, 1), (2, 2).
    EXPECT_EQ(p.Written(), 4);
    EXPECT_EQ(GetFloat(3, 2, p.mx.get(), 0), 0.0f);
    EXPECT_EQ(GetFloat(3, 2, p.my.get(), 0), 0.5f);
    EXPECT_EQ(GetFloat(4, 1, p.mx.get(), 0), 1.0f);
    EXPECT_EQ(GetFloat(3, 3, p.my.get(), 0), 1.0f);
}

TEST(RasteriseTriangle, LaterTrianglesOverwriteEarlierOnes) {
    // Corner (1, 1) moved onto (0, 0) folds the lower-right triangle of the first square onto
    // the upper-left one: point (0, 0) comes from (1, 1) in the one and from (0, 0) in the other.
    ImagePtr layer = MakeLayer({"##", "##"});
    for (int order = 0; order < 2; ++order) {
        MapPlanes p(2, 2);
        SetFloat(2, 2, p.dx.get(), 0, -1.0f);
        SetFloat(2, 2, p.dy.get(), 0, -1.0f);
        const auto* first = order == 0 ? LowerRight : UpperLeft;
        const auto* second = order == 0 ? UpperLeft : LowerRight;
        RasteriseTriangle(0, 0, first, layer.get(), 0, p.dx.get(), p.dy.get(), p.mx.get(), p.my.get());
        RasteriseTriangle(0, 0, second, layer.get(), 0, p.dx.get(), p.dy.get(), p.mx.get(), p.my.get());
        const float winner = order == 0 ? 0.0f : 1.0f;
        EXPECT_EQ(GetFloat(1, 1, p.mx.get(), 0), winner) << "order " << order;
        EXPECT_EQ(GetFloat(1, 1, p.my.get(), 0), winner) << "order " << order;
    }
}

// The whole rasterisation, cut into bands of a row or two on eight processors, against the
// triangles rasterised one after the other in their order, the holes filled pass by pass and
// the frames replicated; and the form that frees the opacity after the marks and makes map Y
// itself. The displacements fold and stretch the grid and are not a number at a few corners;
// the layer is partly transparent.
struct RasteriseCase {
    int32_t w, h;
};

class RasteriseInverseMapBands : public ::testing::TestWithParam<RasteriseCase> {};

TEST_P(RasteriseInverseMapBands, EqualsTheTrianglesInTheirOrder) {
    const RasteriseCase c = GetParam();
    uint32_t state = 12345u;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    ImagePtr layer = MakeLayerWhere(c.w, c.h, [&](int32_t, int32_t) { return next() % 10 < 7; });
    MapPlanes banded(c.w, c.h), plain(c.w, c.h), freeing(c.w, c.h);
    for (int32_t y = 0; y < c.h + 2; ++y) {
        for (int32_t x = 0; x < c.w + 2; ++x) {
            const uint32_t r = next();
            const float dx = r % 97 == 0 ? std::nanf("") : static_cast<float>(r % 1201) / 200.0f - 3.0f;
            const float dy = static_cast<float>(next() % 1201) / 200.0f - 3.0f;
            for (MapPlanes* p : {&banded, &plain, &freeing}) {
                SetFloat(x, y, p->dx.get(), 0, dx);
                SetFloat(x, y, p->dy.get(), 0, dy);
            }
        }
    }

    PlatformSetProcessorCountOverride(8);
    SetBandWorkMinimum(1);
    RasteriseInverseMap(layer.get(), banded.dx.get(), banded.dy.get(), banded.mx.get(), banded.my.get());
    LayerOpacity opacity = ReadLayerOpacity(layer.get(), 0);
    freeing.my.reset(RasteriseInverseMapFreeing(&opacity, freeing.dx.get(), freeing.dy.get(), freeing.mx.get()));
    SetBandWorkMinimum(0);
    PlatformSetProcessorCountOverride(0);

    for (int32_t y = 0; y < c.h; ++y) {
        for (int32_t x = 0; x < c.w; ++x) {
            for (const auto* offsets : {LowerRight, UpperLeft})
                RasteriseTriangle(x, y, offsets, layer.get(), 0, plain.dx.get(), plain.dy.get(), plain.mx.get(),
                                  plain.my.get());
        }
    }
    while (FillMapHoles(plain.mx.get(), plain.my.get()).filled > 0) {
    }
    FillFrameAtLevel(BorderMode::BorderModeReplicate, plain.mx.get(), 0);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, plain.my.get(), 0);

    ASSERT_TRUE(freeing.my);
    EXPECT_EQ(opacity.opaque, nullptr);
    EXPECT_EQ(freeing.my->lastLevel, 0);
    const std::vector<float> wantX = PlaneValues(plain.mx.get());
    const std::vector<float> wantY = PlaneValues(plain.my.get());
    for (const MapPlanes* got : {&banded, &freeing}) {
        const std::vector<float> gotX = PlaneValues(got->mx.get());
        const std::vector<float> gotY = PlaneValues(got->my.get());
        ASSERT_EQ(gotX.size(), wantX.size());
        ASSERT_EQ(gotY.size(), wantY.size());
        int32_t differ = 0;
        for (size_t i = 0; i < gotX.size(); ++i) {
            uint32_t a[2], b[2];
            std::memcpy(&a[0], &gotX[i], 4);
            std::memcpy(&b[0], &wantX[i], 4);
            std::memcpy(&a[1], &gotY[i], 4);
            std::memcpy(&b[1], &wantY[i], 4);
            differ += a[0] != b[0] || a[1] != b[1];
        }
        EXPECT_EQ(differ, 0) << (got == &banded ? "banded" : "freeing");
    }
    EXPECT_GT(plain.Written(), c.w * c.h / 2);  // the displacements write most of the map
}

INSTANTIATE_TEST_SUITE_P(Sizes, RasteriseInverseMapBands,
                         ::testing::Values(RasteriseCase{9, 7}, RasteriseCase{37, 23},
                                           RasteriseCase{600, 17}));  // rows across two tiles

// ---- Hole filling.
TEST(FillMapHoles, FirstWrittenNeighbourUpRightDownLeft) {
    // A 3 x 3 interior with one written cell in the middle.
    ImagePtr mx = MakePlane(3, 3), my = MakePlane(3, 3);
    FillPlane(mx.get(), DistanceUnset);
    FillPlane(my.get(), DistanceUnset);
    SetFloat(2, 2, mx.get(), 0, 5.0f);
    SetFloat(2, 2, my.get(), 0, 6.0f);
    // Half-pass 0 visits X + Y odd: (2, 1), (1, 2), (3, 2), (2, 3) take the centre; half-pass
    // 1 then fills the corners from their neighbours above or to the right.
    const HoleFillCount first = FillMapHoles(mx.get(), my.get());
    EXPECT_EQ(first.met, 8);
    EXPECT_EQ(first.filled, 8);
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 3; ++x) {
            EXPECT_EQ(GetFloat(x, y, mx.get(), 0), 5.0f);
            EXPECT_EQ(GetFloat(x, y, my.get(), 0), 6.0f);
        }
    const HoleFillCount second = FillMapHoles(mx.get(), my.get());
    EXPECT_EQ(second.met, 0);
    EXPECT_EQ(second.filled, 0);
}

TEST(FillMapHoles, PrefersTheUpperNeighbour) {
    ImagePtr mx = MakePlane(1, 3), my = MakePlane(1, 3);
    FillPlane(mx.get(), DistanceUnset);
    FillPlane(my.get(), DistanceUnset);
    SetFloat(1, 1, mx.get(), 0, 1.0f);  // above the hole
    SetFloat(1, 3, mx.get(), 0, 3.0f);  // below it
    SetFloat(1, 1, my.get(), 0, 10.0f);
    SetFloat(1, 3, my.get(), 0, 30.0f);
    const HoleFillCount c = FillMapHoles(mx.get(), my.get());
    EXPECT_EQ(c.met, 1);
    EXPECT_EQ(c.filled, 1);
    EXPECT_EQ(GetFloat(1, 2, mx.get(), 0), 1.0f);
    EXPECT_EQ(GetFloat(1, 2, my.get(), 0), 10.0f);
}

TEST(FillMapHoles, FrameCellsWrittenByTrianglesFeedTheInterior) {
    ImagePtr mx = MakePlane(2, 1), my = MakePlane(2, 1);
    FillPlane(mx.get(), DistanceUnset);
    FillPlane(my.get(), DistanceUnset);
    SetFloat(3, 1, mx.get(), 0, 7.0f);  // right frame column
    SetFloat(3, 1, my.get(), 0, 8.0f);
    HoleFillCount c;
    int calls = 0;
    do {
        c = FillMapHoles(mx.get(), my.get());
        ++calls;
    } while (c.filled > 0);
    EXPECT_EQ(GetFloat(1, 1, mx.get(), 0), 7.0f);
    EXPECT_EQ(GetFloat(2, 1, my.get(), 0), 8.0f);
    EXPECT_EQ(c.met, 0);
}

TEST(FillMapHoles, NothingWrittenFillsNothing) {
    ImagePtr mx = MakePlane(4, 3), my = MakePlane(4, 3);
    FillPlane(mx.get(), DistanceUnset);
    FillPlane(my.get(), DistanceUnset);
    const HoleFillCount c = FillMapHoles(mx.get(), my.get());
    EXPECT_EQ(c.met, 12);
    EXPECT_EQ(c.filled, 0);
}

// ---- Level constraints and ridge marks.
TEST(LevelConstraints, HoldRidgesAndTheOuterRingAtTheirOpacity) {
    ImagePtr layer = MakeLayer({"##...", "##...", "##...", "##..."});
    // Ridge plane before inversion: ridge pixels (0) at layer (1, 1) (opaque) and (3, 2).
    ImagePtr r = MakePlane(5, 4);
    FillPlane(r.get(), 1.0f);
    SetFloat(2, 2, r.get(), 0, 0.0f);
    SetFloat(4, 3, r.get(), 0, 0.0f);
    ImagePtr m(BuildLevelConstraints(layer.get(), r.get(), 0));
    ASSERT_TRUE(m);
    const std::vector<std::string> held = {"HHHHH", "HH..H", "H..HH", "HHHHH"};
    const std::vector<std::string> values = {"00111", "00111", "00111", "00111"};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(GetFloat(x + 1, y + 1, r.get(), 0), held[y][x] == 'H' ? 1.0f : 0.0f) << x << "," << y;
            if (held[y][x] == 'H')
                EXPECT_EQ(GetFloat(x + 1, y + 1, m.get(), 0), values[y][x] == '1' ? 1.0f : 0.0f) << x << "," << y;
            else
                EXPECT_EQ(GetFloat(x + 1, y + 1, m.get(), 0), 0.0f);
        }
    // The frame of M replicates its edge.
    EXPECT_EQ(GetFloat(0, 2, m.get(), 0), 0.0f);
    EXPECT_EQ(GetFloat(6, 2, m.get(), 0), 1.0f);
}

// The level solve holds the ridges by bytes, and the walks get them back as a plane: the
// inverted ridges with the outer ring held, frame included, bit for bit.
TEST(LevelConstraints, RidgesMadeAgainFromTheirHeldPlaneAreTheInvertedRidges) {
    ImagePtr r = MakePlane(5, 4);
    FillPlane(r.get(), 1.0f);
    SetFloat(2, 2, r.get(), 0, 0.0f);
    SetFloat(4, 3, r.get(), 0, 0.0f);
    SetFloat(0, 3, r.get(), 0, 0.0f);  // a ridge mark on the frame
    HeldPlanePtr held(HoldLevelRidges(r.get()));
    ASSERT_TRUE(held);
    ImagePtr again(RidgesFromHeld(held.get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lastLevel, 0);
    const std::vector<float> want = PlaneValues(r.get());
    const std::vector<float> got = PlaneValues(again.get());
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
    EXPECT_EQ(GetFloat(0, 3, again.get(), 0), 1.0f);
    EXPECT_EQ(GetFloat(2, 2, again.get(), 0), 1.0f);
    EXPECT_EQ(GetFloat(3, 2, again.get(), 0), 0.0f);
}

TEST(KeepTransparentRidges, ClearsTheRingAndTheOpaqueRegion) {
    ImagePtr layer = MakeLayer({"#....", "##...", "#....", "#...."});
    ImagePtr r = MakePlane(5, 4);
    FillPlane(r.get(), 1.0f);
    KeepTransparentRidges(layer.get(), r.get(), 0);
    const std::vector<std::string> kept = {".....", "..XX.", ".XXX.", "....."};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(GetFloat(x + 1, y + 1, r.get(), 0), kept[y][x] == 'X' ? 1.0f : 0.0f) << x << "," << y;
}

// ---- Walks.
struct WalkPlanes {
    ImagePtr level, ridges;
    WalkPlanes(int32_t w, int32_t h, float (*f)(int32_t x, int32_t y)) : level(MakePlane(w, h)), ridges(MakePlane(w, h)) {
        for (int32_t y = 0; y < h + 2; ++y)
            for (int32_t x = 0; x < w + 2; ++x) SetFloat(x, y, level.get(), 0, f(x, y));
        FillPlane(ridges.get(), 0.0f);
    }
};

TEST(WalkToRidge, ClimbsToTheFirstRidgePixel) {
    WalkPlanes p(20, 5, [](int32_t x, int32_t) { return static_cast<float>(x); });
    for (int32_t y = 0; y < 7; ++y) SetFloat(9, y, p.ridges.get(), 0, 1.0f);
    float ex, ey;
    WalkToRidge(3.0f, 2.0f, &ex, &ey, p.level.get(), p.ridges.get());
    EXPECT_EQ(ex, 9.0f);
    EXPECT_EQ(ey, 2.0f);
    // A start on a ridge stays.
    WalkToRidge(9.5f, 2.0f, &ex, &ey, p.level.get(), p.ridges.get());
    EXPECT_EQ(ex, 9.5f);
}

TEST(WalkToRidge, EndsWhereTheFunctionStopsRising) {
    // Rises to x = 6, then falls.
    WalkPlanes p(20, 5, [](int32_t x, int32_t) { return -std::fabs(static_cast<float>(x) - 6.0f); });
    float ex, ey;
    WalkToRidge(2.0f, 3.0f, &ex, &ey, p.level.get(), p.ridges.get());
    EXPECT_EQ(ex, 6.0f);
    EXPECT_EQ(ey, 3.0f);
}

TEST(WalkToRidge, FlatFunctionEndsAtTheStart) {
    WalkPlanes p(6, 6, [](int32_t, int32_t) { return 0.5f; });
    float ex, ey;
    WalkToRidge(2.0f, 3.0f, &ex, &ey, p.level.get(), p.ridges.get());
    EXPECT_EQ(ex, 2.0f);
    EXPECT_EQ(ey, 3.0f);
}

TEST(WalkToRidge, StopsAfterHalfTheLargerFramedSize) {
    // Rises along +y without end: the walk takes floor(max(12, 102) / 2) = 51 unit steps.
    WalkPlanes p(10, 100, [](int32_t, int32_t y) { return static_cast<float>(y) * 1e-3f; });
    float ex, ey;
    WalkToRidge(4.0f, 1.0f, &ex, &ey, p.level.get(), p.ridges.get());
    EXPECT_EQ(ex, 4.0f);
    EXPECT_EQ(ey, 52.0f);
}

TEST(LevelGradientDirection, UnitGradientOfTheBilinearFunction) {
    WalkPlanes p(8, 8, [](int32_t x, int32_t y) { return 3.0f * static_cast<float>(x) + 4.0f * static_cast<float>(y); });
    const Vec2 g = LevelGradientDirection(p.level.get(), 3.5f, 2.25f, 0);
    EXPECT_DOUBLE_EQ(g.x, 0.6);
    EXPECT_DOUBLE_EQ(g.y, 0.8);
}

}  // namespace
