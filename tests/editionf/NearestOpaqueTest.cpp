// Edition F's search: the mask accessors, the mirror back towards the layer, the mirror across a
// straight edge in one step, corners on the layer's top and left border lines, narrow gaps that
// never reach the mask, a gradient of zero that ends the search where it is, and the corner hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/RenderCells.h"
#include "tests/editionf/FFixture.h"

namespace {

using namespace editionf_test;

struct Search : FRun {
    ImagePtr layer;
    int32_t w = 0;
    int32_t h = 0;
    void Build(int32_t width, int32_t height, const std::function<int32_t(int32_t, int32_t)>& alpha) {
        w = width;
        h = height;
        layer = MakeAlphaLayer(w, h, alpha);
        BuildFillField(layer.get());
        ASSERT_EQ(result, noErr);
    }
};

TEST_F(Search, MaskAccessorsTruncateAndAreZeroBeyondTheLayer) {
    Build(10, 6, [](int32_t, int32_t) { return 255; });
    EXPECT_EQ(OpacityMaskAt(-1, 0), 0.0f);
    EXPECT_EQ(OpacityMaskAt(10, 0), 0.0f);
    EXPECT_EQ(OpacityMaskAt(9, 6), 0.0f);
    EXPECT_EQ(OpacityMaskAt(9, 5), 1.0f);
    EXPECT_EQ(MaskIndex(-0.5f), 0);  // truncated towards zero: column 0, inside
    EXPECT_EQ(MaskIndex(-1.0f), 0);  // the top and left border line reads the first row and column
    EXPECT_EQ(MaskIndex(-1.5f), -1);
    EXPECT_EQ(OpacityMaskAt(MaskIndex(-0.5f), 0), 1.0f);
    EXPECT_EQ(OpacityMaskAtClamped(-7, 40), 1.0f);
    EXPECT_TRUE(IsOutsideLevel(-1, 0, layer.get(), 0));
    EXPECT_TRUE(IsOutsideLevel(0, 6, layer.get(), 0));
    EXPECT_FALSE(IsOutsideLevel(9, 5, layer.get(), 0));
    // Positions no integer holds read as outside.
    EXPECT_TRUE(IsOutsideLevel(MaskIndex(NAN), MaskIndex(INFINITY), layer.get(), 0));
    EXPECT_TRUE(IsOutsideLevel(MaskIndex(3e9f), 0, layer.get(), 0));
}

TEST_F(Search, PointsBeyondTheLayerAreMirroredBackFirst) {
    Build(10, 6, [](int32_t, int32_t) { return 255; });
    struct Case {
        float x, y, mx, my;
    };
    const Case cases[] = {
        {-3.0f, 2.0f, 1.0f, 2.0f},    // x < -1: -2 - x
        {4.0f, -2.5f, 4.0f, 0.5f},    // y < -1: -2 - y
        {12.5f, 3.0f, 7.5f, 3.0f},    // x > w: 2w - x
        {4.0f, 8.0f, 4.0f, 4.0f},     // y > h: 2h - y
        {-0.5f, -1.0f, -0.5f, -1.0f}, // within [-1, w] x [-1, h]: kept (the line y = -1 reads row 0)
        {-30.0f, 1.0f, -8.0f, 1.0f},  // x < -1 gives 28 > w, mirrored again: still beyond the layer
    };
    for (const Case& c : cases) {
        float x = 0.0f, y = 0.0f;
        bool stopped = false;
        const bool found = NearestOpaqueStep(c.x, c.y, &x, &y, &stopped);
        if (OpacityMaskAt(MaskIndex(c.mx), MaskIndex(c.my)) > 0.5f) {
            EXPECT_TRUE(found) << c.x << "," << c.y;
            EXPECT_EQ(x, c.mx) << c.x << "," << c.y;
            EXPECT_EQ(y, c.my) << c.x << "," << c.y;
        } else {
            EXPECT_FALSE(found) << c.x << "," << c.y;
        }
    }
}

TEST_F(Search, StraightEdgeIsMirroredInOneStep) {
    // Opaque on the left: corner c lands at 40 - c; opaque on the right: at 38 - c.
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "opaque left" : "opaque right");
        Build(40, 12, [&](int32_t x, int32_t) { return (x < 20) == left ? 255 : 0; });
        const int32_t from = left ? 21 : 10, to = left ? 39 : 18, sum = left ? 40 : 38;
        for (int32_t c = from; c <= to; ++c) {
            float sx = 0.0f, sy = 0.0f;
            EXPECT_EQ(FindNearestOpaque(static_cast<float>(c), 6.0f, &sx, &sy), 1) << c;
            EXPECT_NEAR(sx, static_cast<float>(sum - c), 1e-3f) << c;
            EXPECT_NEAR(sy, 6.0f, 1e-3f) << c;
        }
        // A corner on the mask is its own source.
        float sx = 0.0f, sy = 0.0f;
        const float onMask = left ? 5.0f : 30.0f;
        EXPECT_EQ(FindNearestOpaque(onMask, 6.0f, &sx, &sy), 1);
        EXPECT_EQ(sx, onMask);
        EXPECT_EQ(sy, 6.0f);
        ReleaseFillImages(nullptr);
    }
}

TEST_F(Search, CornersOnTheTopAndLeftBorderLinesFindTheirSourceAsTheCornerInsideDoes) {
    // A straight edge meets the border at a right angle, so the distance gradient runs along
    // it: opaque columns 0..19 (rows 0..19 when turned) of a 40 x 24 layer (24 x 40 turned).
    // A corner on the line x = -1 or y = -1 is moved by its search as the corner one step
    // inside is, and lands on the mask as that one does.
    struct Case {
        bool turned;
        float x, y;    // on the border line
        float ix, iy;  // one step inside
    };
    const Case cases[] = {
        {false, 21.0f, -1.0f, 21.0f, 0.0f},  // over the transparent part: mirrored along the line
        {false, 25.5f, -1.0f, 25.5f, 0.0f},
        {false, 38.0f, -1.0f, 38.0f, 0.0f},
        {false, 5.0f, -1.0f, 5.0f, 0.0f},    // over an opaque pixel: its own source
        {false, -1.0f, 6.0f, 0.0f, 6.0f},
        {false, -1.0f, -1.0f, 0.0f, 0.0f},
        {true, -1.0f, 21.0f, 0.0f, 21.0f},
        {true, -1.0f, 25.5f, 0.0f, 25.5f},
        {true, -1.0f, 38.0f, 0.0f, 38.0f},
        {true, -1.0f, 5.0f, 0.0f, 5.0f},
        {true, 6.0f, -1.0f, 6.0f, 0.0f},
    };
    for (bool turned : {false, true}) {
        Build(turned ? 24 : 40, turned ? 40 : 24,
              [&](int32_t x, int32_t y) { return (turned ? y : x) < 20 ? 255 : 0; });
        for (const Case& c : cases) {
            if (c.turned != turned) continue;
            SCOPED_TRACE(::testing::Message() << (turned ? "turned " : "") << c.x << "," << c.y);
            float sx = 0.0f, sy = 0.0f, isx = 0.0f, isy = 0.0f;
            FindNearestOpaque(c.x, c.y, &sx, &sy);
            FindNearestOpaque(c.ix, c.iy, &isx, &isy);
            EXPECT_EQ(OpacityMaskAt(MaskIndex(isx), MaskIndex(isy)), 1.0f);
            EXPECT_EQ(OpacityMaskAt(MaskIndex(sx), MaskIndex(sy)), 1.0f);
            EXPECT_NEAR(sx - c.x, isx - c.ix, 1e-3f);
            EXPECT_NEAR(sy - c.y, isy - c.iy, 1e-3f);
        }
        ReleaseFillImages(nullptr);
    }
}

TEST_F(Search, CornerBeyondTheLayerNextToAnOpaqueEdgePixelKeepsItsPosition) {
    Build(20, 10, [](int32_t x, int32_t) { return x >= 10 ? 255 : 0; });
    float sx = 0.0f, sy = 0.0f;
    EXPECT_EQ(FindNearestOpaque(21.5f, 4.0f, &sx, &sy), 0);
    EXPECT_EQ(sx, 21.5f);
    EXPECT_EQ(sy, 4.0f);
    // Beyond the transparent left edge the corner is mirrored in and searches.
    EXPECT_GT(FindNearestOpaque(-3.0f, 4.0f, &sx, &sy), 0);
    EXPECT_GE(sx, 10.0f);
}

TEST_F(Search, NarrowGapNeverReachesTheMask) {
    // Transparent columns 15..19 of an opaque layer: the blurred distance is negative across
    // the whole gap, and the search climbs to its middle line.
    Build(35, 12, [](int32_t x, int32_t) { return x >= 15 && x <= 19 ? 0 : 255; });
    for (int32_t c : {15, 16, 18, 19}) {
        float sx = 0.0f, sy = 0.0f;
        EXPECT_EQ(FindNearestOpaque(static_cast<float>(c), 6.0f, &sx, &sy), NearestOpaqueMaxSteps) << c;
        EXPECT_EQ(OpacityMaskAt(MaskIndex(sx), MaskIndex(sy)), 0.0f) << c;
        EXPECT_GT(sx, 16.0f) << c;
        EXPECT_LT(sx, 18.0f) << c;
        // The source is the 20th point.
        float x = static_cast<float>(c), y = 6.0f;
        for (int32_t i = 0; i < NearestOpaqueMaxSteps; ++i) NearestOpaqueStep(x, y, &x, &y, nullptr);
        EXPECT_EQ(sx, x) << c;
        EXPECT_EQ(sy, y) << c;
    }
    // Column 17 lies on the gap's symmetry line, where the gradient is zero: the search ends
    // there at once instead of going on from a position that is not a number.
    float sx = 0.0f, sy = 0.0f;
    EXPECT_EQ(FindNearestOpaque(17.0f, 6.0f, &sx, &sy), 0);
    EXPECT_EQ(sx, 17.0f);
    EXPECT_EQ(sy, 6.0f);
}

TEST_F(Search, ZeroGradientKeepsThePoint) {
    // A fully transparent layer: the distance is flat everywhere.
    Build(16, 16, [](int32_t, int32_t) { return 0; });
    for (float x : {3.0f, 7.5f, -4.0f}) {
        float sx = 0.0f, sy = 0.0f;
        bool stopped = false;
        EXPECT_FALSE(NearestOpaqueStep(x, 5.0f, &sx, &sy, &stopped));
        EXPECT_TRUE(stopped);
        EXPECT_EQ(FindNearestOpaque(x, 5.0f, &sx, &sy), 0);
        EXPECT_TRUE(std::isfinite(sx));
        EXPECT_EQ(sx, x < -1.0f ? -2.0f - x : x);  // mirrored back, then kept
        EXPECT_EQ(sy, 5.0f);
    }
}

TEST_F(Search, WithoutFillImagesEveryCornerIsItsOwnSource) {
    float sx = 0.0f, sy = 0.0f;
    EXPECT_EQ(FindNearestOpaque(4.25f, -3.0f, &sx, &sy), 0);
    EXPECT_EQ(sx, 4.25f);
    EXPECT_EQ(sy, -3.0f);
}

TEST_F(Search, CornersAreNeverMarkedOutsideAndSamplesAreOpaque) {
    Build(20, 10, [](int32_t x, int32_t) { return x < 10 ? 255 : 0; });
    for (float x : {-5.0f, 0.0f, 5.5f, 12.0f, 19.0f, 26.0f}) {
        for (float y : {-3.0f, 0.0f, 5.0f, 14.0f}) {
            RenderCell cell{};
            MapCorner(x, y, RegionMapping{1, 0, 0, layer.get()}, nullptr, &cell, nullptr);
            EXPECT_EQ(cell.outside, 0) << x << "," << y;
            EXPECT_EQ(cell.state, CellStateMapped);
            float sx = 0.0f, sy = 0.0f, u = 0.0f, v = 0.0f;
            FindNearestOpaque(x, y, &sx, &sy);
            MapPixelToTexture(sx, sy, RegionMapping{1, 0, 0, layer.get()}, &u, &v);
            EXPECT_EQ(cell.srcU, u);
            EXPECT_EQ(cell.srcV, v);
        }
    }
    // Two samples, one of them transparent, count alike.
    float a[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float b[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    AdjustSampleColour(0, 0, a, nullptr, nullptr);
    AdjustSampleColour(0, 0, b, nullptr, nullptr);
    float mean[4];
    for (int i = 0; i < 4; ++i) mean[i] = (a[i] * a[3] + b[i] * b[3]) / (a[3] + b[3]);
    EXPECT_EQ(mean[0], 0.5f);
    EXPECT_EQ(mean[2], 0.5f);
    EXPECT_EQ(mean[3], 1.0f);
}

}  // namespace
