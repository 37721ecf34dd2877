// The Hilbert-curve conversions and the coarse-to-fine order table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "extras/CurveOrder.h"

namespace {

TEST(CurveOrder, HilbertOnFourByFourRunsThroughAdjacentCells) {
    const std::pair<int32_t, int32_t> expected[16] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2},
                                                      {2, 2}, {2, 3}, {3, 3}, {3, 2}, {3, 1}, {2, 1}, {2, 0}, {3, 0}};
    for (int32_t d = 0; d < 16; ++d) {
        int32_t x = -1, y = -1;
        HilbertIndexToXY(4, d, &x, &y);
        EXPECT_EQ(std::make_pair(x, y), expected[d]) << "d " << d;
        EXPECT_EQ(HilbertXYToIndex(4, x, y), d);
    }
}

TEST(CurveOrder, HilbertConversionsAreInverseOnLargerGrids) {
    for (int32_t n : {2, 8, 32, 256}) {
        std::set<std::pair<int32_t, int32_t>> seen;
        int32_t px = 0, py = 0;
        for (int32_t d = 0; d < n * n; ++d) {
            int32_t x = -1, y = -1;
            HilbertIndexToXY(n, d, &x, &y);
            ASSERT_TRUE(x >= 0 && x < n && y >= 0 && y < n) << n << " " << d;
            ASSERT_EQ(HilbertXYToIndex(n, x, y), d) << n;
            if (d > 0) {
                ASSERT_EQ(std::abs(x - px) + std::abs(y - py), 1) << "a step of the curve, n " << n;
            }
            seen.insert({x, y});
            px = x;
            py = y;
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(n) * n);
    }
    // On a 32,768 grid the last index still fits.
    int32_t x = -1, y = -1;
    HilbertIndexToXY(32768, 32768 * 32768 - 1, &x, &y);
    EXPECT_EQ(HilbertXYToIndex(32768, x, y), 32768 * 32768 - 1);
}

TEST(CurveOrder, HilbertBelowTwoIsTheOrigin) {
    int32_t x = 5, y = 5;
    HilbertIndexToXY(1, 3, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(HilbertXYToIndex(1, 0, 0), 0);
    EXPECT_EQ(HilbertXYToIndex(0, 3, 3), 0);
}

TEST(CurveOrder, RotateReflectsOnlyWhenRxIsSet) {
    int32_t x = 1, y = 3;
    HilbertRotate(4, &x, &y, 1, 0);  // reflect, then swap
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    HilbertRotate(4, &x, &y, 0, 0);  // swap only
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 0);
    HilbertRotate(4, &x, &y, 1, 1);  // nothing
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 0);
}

std::vector<RefinementEntry> Order(int32_t n) {
    std::vector<RefinementEntry> table(static_cast<size_t>(n) * n, RefinementEntry{0, 0, 0});
    BuildRefinementOrder(table.data(), n);
    return table;
}

TEST(CurveOrder, RefinementOrderOfTwo) {
    const auto t = Order(2);
    const RefinementEntry expected[4] = {{2, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].blockSize, expected[i].blockSize) << i;
        EXPECT_EQ(t[i].x, expected[i].x) << i;
        EXPECT_EQ(t[i].y, expected[i].y) << i;
    }
}

TEST(CurveOrder, RefinementOrderVisitsEveryCellOnce) {
    for (int32_t n : {4, 8, 16}) {
        const auto t = Order(n);
        std::set<std::pair<int32_t, int32_t>> cells;
        for (const RefinementEntry& e : t) {
            ASSERT_TRUE(e.x >= 0 && e.x < n && e.y >= 0 && e.y < n) << n;
            cells.insert({e.x, e.y});
        }
        EXPECT_EQ(cells.size(), static_cast<size_t>(n) * n) << n;
        // The first entry stands for the whole grid; every other one for its cell.
        EXPECT_EQ(t[0].blockSize, n);
        for (size_t i = 1; i < t.size(); ++i) ASSERT_EQ(t[i].blockSize, 1) << n << " " << i;
    }
    const auto t4 = Order(4);
    EXPECT_EQ(t4[0].x, 1);
    EXPECT_EQ(t4[0].y, 1);
    EXPECT_EQ(t4[1].x, 3);
    EXPECT_EQ(t4[1].y, 3);
    EXPECT_EQ(t4[15].x, 0);
    EXPECT_EQ(t4[15].y, 2);
}

TEST(CurveOrder, RefinementOrderAddsToWhatTheTableHolds) {
    std::vector<RefinementEntry> table(4, RefinementEntry{7, 10, 20});
    BuildRefinementOrder(table.data(), 2);
    EXPECT_EQ(table[1].x, 11);
    EXPECT_EQ(table[1].y, 21);
    EXPECT_EQ(table[1].blockSize, 1);  // block sizes are cleared
    EXPECT_EQ(table[0].blockSize, 2);
}

}  // namespace
