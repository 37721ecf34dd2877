// Directions carried ring by ring into the transparent region, and walks along a vector field
// to a mask.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "extras/FlowFields.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

// A mask and a direction field of one size, with an optional ring output.
struct FrontFixture {
    ImagePtr m, x, y, o;
    FrontFixture(int32_t w, int32_t h) : m(MakeFloat(w, h)), x(MakeFloat(w, h)), y(MakeFloat(w, h)), o(MakeFloat(w, h)) {
        FillLevel(o.get(), 0, [](int32_t, int32_t) { return 5.0f; });
    }
    void Know(int32_t i, int32_t j, float dx, float dy) {
        SetFloat(i, j, m.get(), 0, 1.0f);
        SetFloat(i, j, x.get(), 0, dx);
        SetFloat(i, j, y.get(), 0, dy);
    }
    void Run() { PropagateFlowFront(m.get(), x.get(), y.get(), o.get()); }
    float M(int32_t i, int32_t j) const { return GetFloat(i, j, m.get(), 0); }
    float X(int32_t i, int32_t j) const { return GetFloat(i, j, x.get(), 0); }
    float Y(int32_t i, int32_t j) const { return GetFloat(i, j, y.get(), 0); }
    float O(int32_t i, int32_t j) const { return GetFloat(i, j, o.get(), 0); }
};

TEST(PropagateFlowFront, TheNextRingTakesTheSummedDirectionTurnedTowardsTheKnownSide) {
    // Known column 1; column 2 is the next ring. The direction is kept when the known pixels
    // lie on its left-hand perpendicular (sy, -sx), else reversed.
    struct Case {
        float dx, dy;
        float ex, ey;
    };
    const Case cases[] = {{0.0f, 1.0f, 0.0f, -1.0f}, {0.0f, -1.0f, 0.0f, -1.0f}, {0.0f, -3.0f, 0.0f, -3.0f}};
    for (const Case& c : cases) {
        FrontFixture f(8, 8);
        for (int32_t j = 0; j < 8; ++j) f.Know(1, j, c.dx, c.dy);
        f.Run();
        for (int32_t j = 0; j < 8; ++j) {
            for (int32_t i = 0; i < 8; ++i) {
                const bool ring = i == 2 && j >= 2 && j <= 5;
                EXPECT_EQ(f.M(i, j), ring ? 1.0f : 0.0f) << i << "," << j;
                EXPECT_EQ(f.X(i, j), ring ? c.ex : 0.0f) << i << "," << j;
                EXPECT_EQ(f.Y(i, j), ring ? c.ey : 0.0f) << i << "," << j;
                EXPECT_EQ(f.O(i, j), ring ? 1.0f : 0.0f) << i << "," << j;
            }
        }
    }
}

TEST(PropagateFlowFront, CancellingAndSidelessPixelsAreDropped) {
    FrontFixture f(7, 7);
    f.Know(3, 2, 1.0f, 0.0f);
    f.Know(3, 4, -1.0f, 0.0f);
    f.Run();
    // (3, 3) sums its known neighbours to (0, 0) and takes no direction (no ring mark); (2, 2)
    // takes (1, 0) but finds neither (2, 1) nor (2, 3) known, and is dropped after marking.
    EXPECT_EQ(f.O(3, 3), 0.0f);
    EXPECT_EQ(f.O(2, 2), 1.0f);
    EXPECT_EQ(f.O(4, 2), 1.0f);
    EXPECT_EQ(f.O(2, 4), 1.0f);
    for (int32_t j = 0; j < 7; ++j) {
        for (int32_t i = 0; i < 7; ++i) {
            EXPECT_EQ(f.M(i, j), 0.0f) << i << "," << j;
            EXPECT_EQ(f.X(i, j), 0.0f) << i << "," << j;
            EXPECT_EQ(f.Y(i, j), 0.0f) << i << "," << j;
        }
    }
}

TEST(PropagateFlowFront, ANarrowImageOnlyHasItsFrontCleared) {
    const std::pair<int32_t, int32_t> sizes[] = {{4, 9}, {9, 4}, {4, 4}, {3, 12}};
    for (const auto& size : sizes) {
        const int32_t w = size.first;
        const int32_t h = size.second;
        FrontFixture f(w, h);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) f.Know(i, j, 1.0f + i, 2.0f + j);
        // A pixel already marked as reached is the only one to stay.
        SetFloat(1, 2, f.m.get(), 0, 0.75f);
        SetFloat(2, 3, f.m.get(), 0, 0.0f);
        f.Run();
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                const bool kept = i == 1 && j == 2;
                EXPECT_EQ(f.M(i, j), kept ? 1.0f : 0.0f) << w << "x" << h << " " << i << "," << j;
                EXPECT_EQ(f.X(i, j), kept ? 2.0f : 0.0f) << w << "x" << h << " " << i << "," << j;
                EXPECT_EQ(f.Y(i, j), kept ? 4.0f : 0.0f) << w << "x" << h << " " << i << "," << j;
                EXPECT_EQ(f.O(i, j), 0.0f);
            }
        }
    }
}

// A 10 x 10 field with the mask on columns 6 and beyond.
struct TraceFixture : ::testing::Test {
    ImagePtr m = MakeFloat(10, 10), u = MakeFloat(10, 10), v = MakeFloat(10, 10);
    void SetUp() override { FillLevel(m.get(), 0, [](int32_t x, int32_t) { return x >= 6 ? 1.0f : 0.0f; }); }
};

TEST_F(TraceFixture, Walks) {
    struct Case {
        const char* name;
        float u, v;  // the whole field
        float x0, y0;
        bool walked;
        float x, y;
    };
    const Case cases[] = {
        {"starts in the mask", 0.0f, 1.0f, 7.5f, 2.0f, false, 7.5f, 2.0f},
        {"no flow: five idle steps", 0.0f, 0.0f, 2.25f, 3.5f, true, 2.25f, 3.5f},
        {"along V into the mask", 0.0f, 1.0f, 2.25f, 3.5f, true, 6.25f, 3.5f},
        {"against U, never arriving", 1.0f, 0.0f, 2.25f, 3.5f, true, 2.25f, -1.5f},
    };
    for (const Case& c : cases) {
        FillLevel(u.get(), 0, [&](int32_t, int32_t) { return c.u; });
        FillLevel(v.get(), 0, [&](int32_t, int32_t) { return c.v; });
        float x = -9.0f;
        float y = -9.0f;
        EXPECT_EQ(TraceFlowToMask(c.x0, c.y0, &x, &y, m.get(), u.get(), v.get()), c.walked) << c.name;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }
}

TEST_F(TraceFixture, DirectionFieldHasNoNanWhereAWalkEndsOnAZeroVector) {
    // Outside the mask the walk runs right, a pixel a step; on the mask the field is (3, 4) in
    // rows 0..4 and zero in rows 5..9.
    FillLevel(u.get(), 0, [](int32_t x, int32_t y) { return x >= 6 && y < 5 ? 3.0f : 0.0f; });
    FillLevel(v.get(), 0, [](int32_t x, int32_t y) { return x < 6 ? 1.0f : (y < 5 ? 4.0f : 0.0f); });
    ImagePtr outX = MakeFloat(10, 10), outY = MakeFloat(10, 10);
    BuildFlowDirectionField(m.get(), u.get(), v.get(), outX.get(), outY.get());
    for (int32_t y = 0; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const float ox = GetFloat(x, y, outX.get(), 0);
            const float oy = GetFloat(x, y, outY.get(), 0);
            ASSERT_FALSE(std::isnan(ox) || std::isnan(oy)) << x << "," << y;
            if (x == 0) {
                // Five steps (half the size) end at column 5, short of the mask.
                EXPECT_EQ(ox, 0.0f) << y;
                EXPECT_EQ(oy, 1.0f) << y;
                continue;
            }
            EXPECT_FLOAT_EQ(ox, y < 5 ? 0.6f : -1.0f) << x << "," << y;
            EXPECT_FLOAT_EQ(oy, y < 5 ? 0.8f : 0.0f) << x << "," << y;
        }
    }
}

}  // namespace
