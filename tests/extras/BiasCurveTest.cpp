// The bias curve and its tabulated inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "extras/BiasCurve.h"

namespace {

double P(double v) { return v + 4 * v * v - 16 * v * v * v + 20 * v * v * v * v - 8 * v * v * v * v * v; }

TEST(BiasCurve, TheCurveKeepsZeroHalfAndOne) {
    EXPECT_EQ(BiasCurve(0.0f, 0), 0.0f);
    EXPECT_EQ(BiasCurve(0.5f, 0), 0.5f);
    EXPECT_EQ(BiasCurve(1.0f, 0), 1.0f);
    EXPECT_FLOAT_EQ(BiasCurve(0.25f, 0), 0.3203125f);
    EXPECT_FLOAT_EQ(BiasCurve(0.75f, 0), 0.6796875f);
    EXPECT_FLOAT_EQ(BiasCurve(2.0f, 0), static_cast<float>(P(2.0)));  // not reduced to [0, 1)
    EXPECT_FLOAT_EQ(BiasCurve(-0.5f, 0), static_cast<float>(P(-0.5)));
}

TEST(BiasCurve, TheInverseTableHoldsItsReferenceEntries) {
    struct Entry {
        int index;
        float value;
    };
    const Entry entries[] = {{0, 0.0f}, {64, 0.190985f}, {128, 0.5f}, {192, 0.809015f}, {255, 0.996153f}, {256, 1.0f}};
    for (const Entry& e : entries) EXPECT_EQ(BiasInverseTable[e.index], e.value) << e.index;
}

// p of each entry gives the entry's share of 256 (to six decimals of the entry); entries 64
// and 192 keep their reference values, 2.6e-6 off.
TEST(BiasCurve, EachInverseEntryInvertsTheCurve) {
    for (int i = 0; i < BiasInverseEntries; ++i) {
        const double tolerance = i == 64 || i == 192 ? 3e-6 : 1e-6;
        EXPECT_NEAR(P(BiasInverseTable[i]), i / 256.0, tolerance) << i;
        if (i == 0) continue;
        EXPECT_GT(BiasInverseTable[i], BiasInverseTable[i - 1]) << i;
    }
}

TEST(BiasCurve, TheInverseLooksUpWithoutInterpolation) {
    EXPECT_EQ(BiasCurve(0.5f, 1), 0.5f);
    EXPECT_EQ(BiasCurve(0.25f, 1), BiasInverseTable[64]);
    EXPECT_EQ(BiasCurve(0.2539f, 1), BiasInverseTable[64]);  // trunc(65.0) would be 65
    EXPECT_EQ(BiasCurve(0.2540f, 1), BiasInverseTable[65]);
    EXPECT_EQ(BiasCurve(0.0f, 1), 0.0f);
    EXPECT_EQ(BiasCurve(0.999f, 1), BiasInverseTable[255]);
}

// Full scale must stay full scale: the fractional part of 1.0 would read entry 0 (black).
TEST(BiasCurve, TheInverseOfFullScaleIsOne) {
    EXPECT_EQ(BiasCurve(1.0f, 1), 1.0f);
    EXPECT_EQ(BiasCurve(1.5f, 1), 1.0f);
    EXPECT_EQ(BiasCurve(-0.25f, 1), 0.0f);
    EXPECT_EQ(BiasCurve(std::numeric_limits<float>::quiet_NaN(), 1), 0.0f);
    EXPECT_EQ(BiasCurve(std::numeric_limits<float>::infinity(), 1), 1.0f);
}

}  // namespace
