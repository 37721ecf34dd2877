// Planes and lines: every field of the constructors, the opposite return conventions of the
// two intersections and what a failure leaves alone, the float/double mix of the float form,
// and the caller's direction that MakeLine3 changes.
#include <gtest/gtest.h>

#include <cmath>

#include "mathlib/Planes.h"
#include "tests/mathlib/FloatBits.h"

namespace {

void ExpectVec(const Vec3& v, double x, double y, double z) {
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

Plane FromCoefficients(double a, double b, double c, double d) {
    Plane p;
    PlaneFromCoefficients(&p, a, b, c, d);
    return p;
}

// Point (1,2,3) with normal (0,0,2) is expected to come out with a unit normal (0,0,1). So d =
// -(n·p) = -3, offset equals d, pointOffset is its negation 3, and q keeps the given point. The
// loop at 33 holds the pointer form and the XYZ form to the same fields.
TEST(PlaneConstructors, Fields) {
    const Vec3 p{1, 2, 3}, n{0, 0, 2};
    Plane pn;
    PlaneFromPointNormal(&p, &n, &pn);
    EXPECT_EQ(n.z, 2.0);  // read, not changed
    Plane pnxyz;
    PlaneFromPointNormalXYZ(1, 2, 3, 0, 0, 2, &pnxyz);
    for (const Plane& pl : {pn, pnxyz}) {
        EXPECT_EQ(pl.a, 0.0);
        EXPECT_EQ(pl.b, 0.0);
        EXPECT_EQ(pl.c, 1.0);
        EXPECT_EQ(pl.d, -3.0);
        EXPECT_EQ(pl.offset, -3.0);
        EXPECT_EQ(pl.pointOffset, 3.0);
        ExpectVec(pl.normal, 0, 0, 1);
        ExpectVec(pl.q, 1, 2, 3);
    }

    // Coefficients (0,0,2,-6) are kept as given in a, b, c and d. The normal is scaled to unit
    // length, offset is d/|n| = -6/2 = -3, and q is the normal times pointOffset, (0,0,3).
    const Plane co = FromCoefficients(0, 0, 2, -6);
    EXPECT_EQ(co.a, 0.0);
    EXPECT_EQ(co.c, 2.0);
    EXPECT_EQ(co.d, -6.0);
    EXPECT_EQ(co.offset, -3.0);
    EXPECT_EQ(co.pointOffset, 3.0);
    ExpectVec(co.normal, 0, 0, 1);
    ExpectVec(co.q, 0, 0, 3);

    // A zero normal from coefficients falls back to (0,0,1), yet offset is expected to be
    // non-finite: 1 divided by a zero length.
    const Plane zero = FromCoefficients(0, 0, 0, 1);
    ExpectVec(zero.normal, 0, 0, 1);
    EXPECT_FALSE(std::isfinite(zero.offset));

    // A zero normal is taken as (0, 0, 1).
    const Vec3 none{0, 0, 0};
    // With the fallback normal (0,0,1), pointOffset is n·p = 3 for p = (1,2,3).
    Plane pz;
    PlaneFromPointNormal(&p, &none, &pz);
    ExpectVec(pz.normal, 0, 0, 1);
    EXPECT_EQ(pz.pointOffset, 3.0);
}

// All three points lie on z = 2. (b - a) x (c - a) = (4,0,0) x (0,5,0) = (0,0,20), which
// normalises to (0,0,1). q is taken from the second point, b.
TEST(PlaneConstructors, FromPointsThroughTheSecond) {
    const Vec3 a{0, 0, 2}, b{4, 0, 2}, c{0, 5, 2};
    Plane pl;
    PlaneFromPoints(&a, &b, &c, &pl);
    ExpectVec(pl.normal, 0, 0, 1);
    ExpectVec(pl.q, 4, 0, 2);
    EXPECT_EQ(pl.d, -2.0);
    EXPECT_EQ(pl.pointOffset, 2.0);
    Plane flipped;
    // Swapping the last two points reverses the winding, so the normal is (0,0,-1). q is again the
    // second point given, now (0,5,2).
    PlaneFromPointsXYZ(0, 0, 2, 0, 5, 2, 4, 0, 2, &flipped);
    ExpectVec(flipped.normal, 0, 0, -1);
    ExpectVec(flipped.q, 0, 5, 2);
    // a, b and d lie on one line, so their cross product is zero and the normal is expected to
    // fall back to (0,0,1).
    const Vec3 d{8, 0, 2};
    Plane collinear;
    PlaneFromPoints(&a, &b, &d, &collinear);
    ExpectVec(collinear.normal, 0, 0, 1);
}

// On z = 3 with eps 0.1, z = 5 and z = 2 lie outside the band and give +1 and -1. z = 3.05 and z =
// 2.95 lie inside it and give 0, and a NaN coordinate is also expected to give 0.
TEST(PlaneSide, EpsBand) {
    const Plane z3 = FromCoefficients(0, 0, 1, -3);
    struct Case {
        double z;
        int side;
    };
    for (const Case& c : {Case{5, 1}, Case{3.05, 0}, Case{2, -1}, Case{2.95, 0}, Case{NAN, 0}}) {
        SCOPED_TRACE(c.z);
        // The x and y values (7,-4) are arbitrary, because this plane's normal has only a z
        // component.
        const Vec3 p{7, -4, c.z};
        EXPECT_EQ(PlaneSide(&z3, &p, 0.1), c.side);
        EXPECT_EQ(PlaneSideXYZ(&z3, 7, -4, c.z, 0.1), c.side);
    }
}

// For IntersectPlanes a return of 0 means a line was found. IntersectThreePlanes uses the opposite
// convention, with 1 for success.
TEST(IntersectPlanes, LineOrNothing) {
    const Plane z3 = FromCoefficients(0, 0, 1, -3), y5 = FromCoefficients(0, 1, 0, -5);
    const Plane x7 = FromCoefficients(1, 0, 0, -7);
    Line3 line{};
    EXPECT_EQ(IntersectPlanes(&z3, &y5, &line), 0);
    // dir is (0,0,1) x (0,1,0) = (-1,0,0). The point has its x set to zero, so (0,5,3) lies on
    // both planes.
    ExpectVec(line.point, 0, 5, 3);
    ExpectVec(line.dir, -1, 0, 0);
    // Each branch of the coordinate set to zero: dir along z, then y.
    EXPECT_EQ(IntersectPlanes(&x7, &y5, &line), 0);
    ExpectVec(line.point, 7, 5, 0);
    EXPECT_EQ(IntersectPlanes(&x7, &z3, &line), 0);
    ExpectVec(line.point, 7, 0, 3);
    // An oblique pair: the point lies on both planes.
    const Plane p1 = FromCoefficients(1, 2, 3, -4), p2 = FromCoefficients(-2, 1, 1, 5);
    // An oblique pair pins no particular point. Only the residuals of both plane equations are
    // checked, to within 1e-14.
    EXPECT_EQ(IntersectPlanes(&p1, &p2, &line), 0);
    EXPECT_NEAR(line.point.x + 2 * line.point.y + 3 * line.point.z - 4, 0, 1e-14);
    EXPECT_NEAR(-2 * line.point.x + line.point.y + line.point.z + 5, 0, 1e-14);

    // 2z - 18 = 0 is z = 9, which is parallel to z = 3. The call returns 1, and every field of
    // line must still hold the sentinel.
    const Plane z9 = FromCoefficients(0, 0, 2, -18);
    const Line3 sentinel{{-1, -2, -3}, {-4, -5, -6}};
    line = sentinel;
    EXPECT_EQ(IntersectPlanes(&z3, &z9, &line), 1);
    ExpectVec(line.point, -1, -2, -3);
    ExpectVec(line.dir, -4, -5, -6);
}

TEST(IntersectThreePlanes, PointOrNothing) {
    const Plane z3 = FromCoefficients(0, 0, 1, -3), y5 = FromCoefficients(0, 1, 0, -5);
    const Plane x7 = FromCoefficients(1, 0, 0, -7);
    Vec3 out{-1, -1, -1};
    // The planes z = 3, y = 5 and x = 7 meet at (7,5,3). Here 1 means success.
    EXPECT_EQ(IntersectThreePlanes(&z3, &y5, &x7, &out), 1);
    ExpectVec(out, 7, 5, 3);
    // Three planes through the x axis.
    const Plane a = FromCoefficients(0, 0, 1, 0), b = FromCoefficients(0, 1, 0, 0), c = FromCoefficients(0, 1, 1, 0);
    out = Vec3{-1, -1, -1};
    // z = 0, y = 0 and y + z = 0 share the x axis, so no single point exists. The call returns 0
    // and out keeps its sentinel.
    EXPECT_EQ(IntersectThreePlanes(&a, &b, &c, &out), 0);
    ExpectVec(out, -1, -1, -1);
}

TEST(IntersectThreePlanesF, PointsAndNormals) {
    const Vec3F q1{1, 2, 3}, q2{0, 5, 0}, q3{7, 0, 0}, m1{0, 0, 2}, m2{0, 3, 0}, m3{1, 0, 0};
    Vec3F out{-1, -1, -1};
    // Each plane is given as a point and a normal, and the normals need not be unit, e.g. m1 =
    // (0,0,2). The point is written to out and also returned.
    const Vec3F r = IntersectThreePlanesF(&q1, &m1, &q2, &m2, &q3, &m3, &out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 5.0f);
    EXPECT_EQ(out.z, 3.0f);
    EXPECT_EQ(r.x, 7.0f);
    const Vec3F parallel{0, 0, -5};
    // The normal (0,0,-5) is parallel to m1. Unlike the double forms, out is then set to zeros
    // rather than left alone.
    IntersectThreePlanesF(&q1, &m1, &q2, &m2, &q3, &parallel, &out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    // The scale 1 / det is taken in double: 1/3 of a float sum, rounded once.
    const Vec3F n3{0, 0, 3}, p3{0, 0, 1};
    const Vec3F nx{1, 0, 0}, ny{0, 1, 0}, o{0, 0, 0};
    // The planes are x = 0, y = 0 and 3z = 3. The determinant is 3 and the z sum is 3, so out.z
    // must be exactly 1.0f.
    IntersectThreePlanesF(&o, &nx, &o, &ny, &p3, &n3, &out);
    EXPECT_TRUE(SameBits(out.z, 1.0f));
}

TEST(ClosestPointsOfLines, SkewParallelDegenerate) {
    const Vec3 p1{0, 0, 0}, p2{2, 0, 0}, p3{1, -1, 3}, p4{1, 1, 3};
    Vec3 pa{}, pb{};
    double mua = -1, mub = -1;
    // AB runs along x at z = 0 and CD along y at x = 1, z = 3. Their closest pair is (1,0,0) and
    // (1,0,3), each at the middle of its segment, so mua = mub = 0.5.
    ASSERT_TRUE(ClosestPointsOfLines(&p1, &p2, &p3, &p4, &pa, &pb, &mua, &mub));
    ExpectVec(pa, 1, 0, 0);
    ExpectVec(pb, 1, 0, 3);
    EXPECT_DOUBLE_EQ(mua, 0.5);
    EXPECT_DOUBLE_EQ(mub, 0.5);

    const Vec3 sentinel{-9, -9, -9};
    pa = pb = sentinel;
    mua = mub = -9;
    // With p1 given twice the first line has no direction. The call returns false and all four
    // outputs keep their sentinels.
    EXPECT_FALSE(ClosestPointsOfLines(&p1, &p1, &p3, &p4, &pa, &pb, &mua, &mub));
    ExpectVec(pa, -9, -9, -9);
    ExpectVec(pb, -9, -9, -9);
    EXPECT_EQ(mua, -9);
    EXPECT_EQ(mub, -9);
    const Vec3 q3{0, 1, 0}, q4{5, 1, 0};
    // q3 to q4 runs along x at y = 1, parallel to AB. This is also false, with outputs untouched.
    EXPECT_FALSE(ClosestPointsOfLines(&p1, &p2, &q3, &q4, &pa, &pb, &mua, &mub));
    ExpectVec(pa, -9, -9, -9);
}

TEST(MakeLine3, NormalisesTheCallersDirection) {
    const Vec3 p{1, 2, 3};
    Vec3 dir{0, 0, 2};
    Line3 line{};
    // The direction is normalised through the caller's pointer, so dir itself becomes (0,0,1), and
    // line.dir holds the same value.
    MakeLine3(&line, &p, &dir);
    ExpectVec(dir, 0, 0, 1);
    ExpectVec(line.dir, 0, 0, 1);
    ExpectVec(line.point, 1, 2, 3);
    Vec3 zero{0, 0, 0};
    // A zero direction overwrites the caller's vector with (0,0,1).
    MakeLine3(&line, &p, &zero);
    ExpectVec(zero, 0, 0, 1);
    ExpectVec(line.dir, 0, 0, 1);
}

TEST(CornerAngles, CosineAndNormal) {
    const Vec3 a{3, 0, 0}, p{0, 0, 0}, b{0, 0, 5}, c{-2, 0, 0};
    // The cosine is taken at the middle argument p. a - p = (3,0,0) and b - p = (0,0,5) are
    // perpendicular, giving 0, while c - p points opposite a - p, giving -1.
    EXPECT_EQ(CosAngleAt(&a, &p, &b), 0.0);
    EXPECT_EQ(CosAngleAt(&a, &p, &c), -1.0);
    // Vectors (1,1,0) and (2,0,0) give 2 / (√2 · 2) = √0.5.
    EXPECT_DOUBLE_EQ(CosAngleAtXYZ(1, 1, 0, 0, 0, 0, 2, 0, 0), std::sqrt(0.5));
    Vec3 n{};
    NormalAt(&a, &p, &b, &n);
    ExpectVec(n, 0, -1, 0);  // (-1, 0, 0) x (0, 0, -1)
    EXPECT_EQ(CosAngleAt(&p, &p, &b), -1.0);  // p - a = 0 counts as (0, 0, 1)
}

}  // namespace
