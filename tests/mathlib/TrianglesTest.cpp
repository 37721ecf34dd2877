// Triangles: barycentric weights at the vertices, the centroid and outside, the float rounding
// points, and the strict side test.
#include <gtest/gtest.h>

#include "mathlib/Triangles.h"
#include "tests/mathlib/FloatBits.h"

namespace {

// The triangle is A (1, 1), B (4, 2), C (2, 5). In each case the three weights sum to 1. For the
// point beyond BC, (5, 5), check x: (-9·1 + 12·4 + 8·2) / 11 = 55 / 11 = 5. The first weight is
// negative because the point lies on the far side of BC from A.
TEST(BarycentricCoordinates2, VerticesCentroidOutside) {
    struct Case {
        const char* name;
        double px, py, w0, w1, w2;
    };
    // Triangle A (1, 1), B (4, 2), C (2, 5).
    const Case cases[] = {
        {"A", 1, 1, 1, 0, 0},
        {"B", 4, 2, 0, 1, 0},
        {"C", 2, 5, 0, 0, 1},
        {"centroid", 7.0 / 3.0, 8.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0},
        {"beyond BC", 5, 5, -9.0 / 11.0, 12.0 / 11.0, 8.0 / 11.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double w0, w1, w2;
        BarycentricCoordinates2(c.px, c.py, 1, 1, 4, 2, 2, 5, &w0, &w1, &w2);
        EXPECT_NEAR(w0, c.w0, 1e-15);
        EXPECT_NEAR(w1, c.w1, 1e-15);
        EXPECT_NEAR(w2, c.w2, 1e-15);
        double a0, a1, a2;
        BarycentricAreas2(c.px, c.py, 1, 1, 4, 2, 2, 5, &a0, &a1, &a2);
        // The value is (B − A) × (C − A) = (3, 1) × (1, 4) = 3·4 − 1·1 = 11. The areas are the
        // weights scaled by 11, so their tolerance is looser.
        const double det = 11.0;  // twice the triangle's area
        EXPECT_NEAR(a0, c.w0 * det, 1e-13);
        EXPECT_NEAR(a1, c.w1 * det, 1e-13);
        EXPECT_NEAR(a2, c.w2 * det, 1e-13);
    }
}

TEST(InterpolateTriangleUW, SecondWeightRoundedToFloat) {
    const Vec3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    Vec3 out{};
    // The expected x is 0.9 rounded to float, not the double 1 − 0.1, and y is exactly 1 minus
    // that value. The checks compare bits, so a path computed wholly in double would fail.
    InterpolateTriangleUW(0.0, 0.1f, &p0, &p1, &p2, &out);
    EXPECT_TRUE(SameBits(out.x, 0.8999999761581421));
    EXPECT_TRUE(SameBits(out.y, 1.0 - 0.8999999761581421));
    EXPECT_EQ(out.z, 0.0);
    const Vec3 q0{2, 4, 8};
    // Tracing the weights: x = 0.25·2 + 0.5·1 = 1, y = 0.25·4 + 0.25·1 = 1.25 and z = 0.25·8 = 2.
    InterpolateTriangleUW(0.25, 0.5f, &q0, &p1, &p2, &out);  // weights 0.25, 0.5, 0.25
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, 1.25);
    EXPECT_EQ(out.z, 2.0);
}

// The weights need not sum to 1 (here they sum to 0.875). For x: 0.5·1 + 0.25·10 + 0.125·100 =
// 15.5.
TEST(BlendTriangle3, WeightedSum) {
    const Vec3 p0{1, 2, 3}, p1{10, 20, 30}, p2{100, 200, 300};
    Vec3 out{};
    BlendTriangle3(0.5, 0.25, 0.125, &p0, &p1, &p2, &out);
    EXPECT_EQ(out.x, 15.5);
    EXPECT_EQ(out.y, 31.0);
    EXPECT_EQ(out.z, 46.5);
}

// The result is A plus the first factor times (B − A) plus the second times (C − A). With B − A =
// (2, 0, 0) and C − A = (0, 4, 8) that gives (1 + 1, 1 + 1, 1 + 2).
TEST(InterpolateTriangle3DXYZ, EdgesFromA) {
    const Vec3 v = InterpolateTriangle3DXYZ(0.5, 0.25, 1, 1, 1, 3, 1, 1, 1, 5, 9);
    EXPECT_EQ(v.x, 2.0);
    EXPECT_EQ(v.y, 2.0);
    EXPECT_EQ(v.z, 3.0);
}

// Counter-clockwise order gives a positive value and swapping the last two points flips the sign.
// The 0.1 case expects the double result rounded once to float.
TEST(OrientationF, SignAndFloatRounding) {
    EXPECT_TRUE(SameBits(OrientationF(0, 0, 1, 0, 0, 1), 1.0f));
    EXPECT_TRUE(SameBits(OrientationF(1, 0, 0, 0, 0, 1), -1.0f));
    EXPECT_TRUE(SameBits(OrientationF(0, 0, 0.1, 0, 0, 1), static_cast<float>(0.1)));
}

// The segment is the x axis from (0, 0) to (4, 0). The test is strict, so either point lying
// exactly on the line gives false even when the other point is off it.
TEST(OnOppositeSides, StrictSides) {
    EXPECT_TRUE(OnOppositeSides(0, 0, 4, 0, 1, 1, 2, -1));
    EXPECT_TRUE(OnOppositeSides(0, 0, 4, 0, 2, -1, 1, 1));
    EXPECT_FALSE(OnOppositeSides(0, 0, 4, 0, 1, 1, 2, 3));
    EXPECT_FALSE(OnOppositeSides(0, 0, 4, 0, 1, 0, 2, -1));  // P2 on the line
    EXPECT_FALSE(OnOppositeSides(0, 0, 4, 0, 1, 1, 9, 0));   // P3 on the line
}

}  // namespace
