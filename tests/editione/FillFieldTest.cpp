// The whole analysis on small layers: the signed distance, and the inverse maps of a fully
// opaque layer (identity), an all-transparent one, a transparent band and an opaque island;
// the failure path when a plane cannot be allocated.
#include <gtest/gtest.h>

#include <cmath>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/render/EditionHooks.h"
#include "platform/MemoryRoutines.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/common/CodePrinting.h"
#include "tests/editione/LayerFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

struct FillFieldRun : FillSlotsFixture {
    void TearDown() override {
        InjectBlockAllocFailures(0);
        FillSlotsFixture::TearDown();
    }
    float MapX(int32_t x, int32_t y) const { return GetFloat(x + 1, y + 1, block.fillFieldX, 0); }
    float MapY(int32_t x, int32_t y) const { return GetFloat(x + 1, y + 1, block.fillFieldY, 0); }
};

TEST(SignedDistance, AroundAOneHoleLayer) {
    ImagePtr layer = MakeLayer({"#####", "#####", "##.##", "#####", "#####"});
    ImagePtr d = MakePlane(5, 5);
    SeedBoundaryPlane(layer.get(), d.get(), 0, 0.0f, DistanceUnset);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, d.get(), 0);
    SweepDistance(d.get());
    SignDistanceByOpacity(layer.get(), d.get(), 0);
    EXPECT_EQ(GetFloat(3, 3, d.get(), 0), 0.70710677f);
    for (auto p : {std::pair<int, int>{3, 2}, {3, 4}, {2, 3}, {4, 3}}) {
        const float v = GetFloat(p.first, p.second, d.get(), 0);
        EXPECT_EQ(v, 0.0f);
        EXPECT_TRUE(std::signbit(v)) << "boundary pixels are opaque: -0";
    }
    for (auto p : {std::pair<int, int>{2, 2}, {4, 2}, {2, 4}, {4, 4}})
        EXPECT_EQ(GetFloat(p.first, p.second, d.get(), 0), -0.70710677f);
    EXPECT_EQ(GetFloat(3, 1, d.get(), 0), -1.0f);
}

TEST_F(FillFieldRun, FullyOpaqueLayerGivesTheIdentity) {
    ImagePtr layer = MakeLayerWhere(23, 17, [](int32_t, int32_t) { return true; });
    BuildFillField(layer.get());
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(block.fillFieldX && block.fillFieldY);
    EXPECT_EQ(block.fillFieldSpare, nullptr);
    for (int32_t y = -1; y <= 17; ++y)
        for (int32_t x = -1; x <= 23; ++x) {
            // The frame replicates the edge.
            EXPECT_EQ(MapX(x, y), static_cast<float>(std::min(std::max(x, 0), 22))) << x << "," << y;
            EXPECT_EQ(MapY(x, y), static_cast<float>(std::min(std::max(y, 0), 16))) << x << "," << y;
        }
    // The renderer reads the maps at full size only: they keep no coarser level.
    EXPECT_EQ(block.fillFieldX->lastLevel, 0);
    EXPECT_EQ(block.fillFieldY->lastLevel, 0);
}

TEST_F(FillFieldRun, AllTransparentLayerLeavesEveryCellUnwritten) {
    ImagePtr layer = MakeLayer({"......", "...3..", "......"});
    BuildFillField(layer.get());
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(block.fillFieldX && block.fillFieldY);
    for (float v : PlaneValues(block.fillFieldX)) EXPECT_EQ(v, DistanceUnset);
    for (float v : PlaneValues(block.fillFieldY)) EXPECT_EQ(v, DistanceUnset);
}

TEST_F(FillFieldRun, BandIsFilledByBothSidesStretchedToItsMiddle) {
    // Opaque columns 0-11 and 22-33, a transparent band between.
    ImagePtr layer = MakeLayerWhere(34, 14, [](int32_t x, int32_t) { return x < 12 || x >= 22; });
    BuildFillField(layer.get());
    ASSERT_EQ(result, 0);
    for (int32_t y = 0; y < 14; ++y) {
        for (int32_t x = 0; x < 34; ++x) {
            const float sx = MapX(x, y);
            const float sy = MapY(x, y);
            ASSERT_NE(sx, DistanceUnset) << x << "," << y;
            // The colour of every band pixel comes from its own side, at most a pixel into the
            // band; near the layer's top and bottom the seam bends the rows a little.
            if (x < 17) {
                EXPECT_LE(sx, 12.0f) << x << "," << y;
            } else {
                EXPECT_GE(sx, 21.0f) << x << "," << y;
            }
            EXPECT_NEAR(sy, static_cast<float>(y), 2.5f) << x << "," << y;
            // Away from the top and bottom, the sources run left to right on each side.
            if (y >= 2 && y <= 11 && x > 0 && x != 17) {
                EXPECT_GE(sx, MapX(x - 1, y) - 0.2f) << x << "," << y;
            }
        }
        // Opaque content on the layer's edge stays; content near the band moves toward it.
        EXPECT_NEAR(MapX(0, y), 0.0f, 0.25f);
        EXPECT_NEAR(MapX(33, y), 33.0f, 0.25f);
        if (y >= 2 && y <= 11) {
            EXPECT_LT(MapX(11, y), 10.0f) << y;
            EXPECT_GT(MapX(22, y), 23.0f) << y;
        }
    }
    // In the middle rows the seam lies in the band's middle.
    for (int32_t y = 5; y <= 8; ++y) {
        EXPECT_LT(MapX(16, y), 11.0f);
        EXPECT_GT(MapX(17, y), 21.5f);
    }
}

TEST_F(FillFieldRun, IslandIsEnlargedOverTheWholeLayer) {
    // A disc of radius 4 in the middle of a 30 x 30 layer.
    ImagePtr layer = MakeLayerWhere(30, 30, [](int32_t x, int32_t y) {
        const int32_t dx = x - 15, dy = y - 15;
        return dx * dx + dy * dy <= 16;
    });
    BuildFillField(layer.get());
    ASSERT_EQ(result, 0);
    float minX = 1e9f, maxX = -1e9f;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x) {
            const float sx = MapX(x, y), sy = MapY(x, y);
            ASSERT_NE(sx, DistanceUnset);
            // Every source lies on the island or within a pixel of it.
            EXPECT_LE(std::hypot(sx - 15.0f, sy - 15.0f), 5.5f) << x << "," << y;
            minX = std::min(minX, sx);
            maxX = std::max(maxX, sx);
        }
    // The island's left and right parts reach the layer's sides.
    EXPECT_LT(minX, 12.0f);
    EXPECT_GT(maxX, 18.0f);
    EXPECT_LT(MapX(0, 15), MapX(29, 15));
    EXPECT_LT(MapY(15, 0), MapY(15, 29));
}

TEST_F(FillFieldRun, APlaneThatCannotBeAllocatedEndsTheAnalysisEmpty) {
    ImagePtr layer = MakeLayerWhere(12, 9, [](int32_t x, int32_t y) { return x < 6 || y < 2; });
    int failures = 0;
    for (int skip = 0;; ++skip) {
        result = 0;
        block.fillFieldX = block.fillFieldY = block.fillFieldSpare = nullptr;
        InjectBlockAllocFailures(1, skip);
        BuildFillField(layer.get());
        const bool refused = PendingBlockAllocFailures() == 0;
        InjectBlockAllocFailures(0);
        if (result == 0) {
            // Working memory the analysis can do without (the opacity bytes, the solves'
            // buffers) leaves the result as it is.
            ASSERT_TRUE(block.fillFieldX && block.fillFieldY) << "skip " << skip;
            DestroyImagePyramid(&block.fillFieldX);
            DestroyImagePyramid(&block.fillFieldY);
            if (!refused) break;  // every allocation of the analysis has been refused once
            continue;
        }
        ++failures;
        EXPECT_EQ(result, userCanceledErr);
        EXPECT_EQ(block.fillFieldX, nullptr) << "skip " << skip;
        EXPECT_EQ(block.fillFieldY, nullptr) << "skip " << skip;
        EXPECT_EQ(block.fillFieldSpare, nullptr);
    }
    // Every plane is a tile table and its tiles: many allocations, each tried once.
    EXPECT_GT(failures, 8);
}

}  // namespace
