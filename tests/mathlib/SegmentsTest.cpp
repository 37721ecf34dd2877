// Segments: the intersection classes and their branch order, what each output receives, the
// two sets of snap bounds, and the crossing point given for short segments that the absolute
// tolerances count as parallel (which is what the circle through three points relies on).
#include <gtest/gtest.h>

#include <cmath>

#include "mathlib/Segments.h"
#include "tests/mathlib/FloatBits.h"

namespace {

// From the cases: 2 is a proper crossing, 3 means the lines cross beyond AB, 0 is parallel and
// apart, and 4 is a collinear overlap. 1 covers the collinear containments and the short segments
// counted as parallel.
struct ClassCase {
    const char* name;
    double ax, ay, bx, by, cx, cy, dx, dy;
    int cls;
    double px, py;  // the point written (classes 2 and 3)
    double t;
};

// In the overlap case t = 0.5 for AB from 0 to 2 and CD from 1 to 3.
const ClassCase ClassCases[] = {
    {"crossing", 0, 0, 2, 2, 0, 2, 2, 0, 2, 1, 1, 0},
    {"crossing, second reversed", 0, 0, 2, 2, 2, 0, 0, 2, 2, 1, 1, 0},
    {"lines cross beyond the first segment", 0, 0, 1, 1, 0, 3, 3, 0, 3, 1.5, 1.5, 0},
    {"parallel apart", 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0},
    {"collinear overlap", 0, 0, 2, 0, 1, 0, 3, 0, 4, 0, 0, 0.5},
    {"collinear, second inside the first", 0, 0, 4, 0, 1, 0, 2, 0, 1, 0, 0, 0},
    {"collinear, first vertical", 0, 0, 0, 2, 0, 1, 0, 3, 1, 0, 0, 0},
};

TEST(ClassifySegments, ClassesPointAndOutputs) {
    for (const ClassCase& c : ClassCases) {
        SCOPED_TRACE(c.name);
        const Vec2 unset{-99.0, -99.0};
        // Sentinels on every output show which ones each class writes.
        Vec2 point = unset;
        double t = -1.0, s = -1.0;
        const int cls = ClassifySegments(MakeSegmentPoint(c.ax, c.ay), MakeSegmentPoint(c.bx, c.by),
                                         MakeSegmentPoint(c.cx, c.cy), MakeSegmentPoint(c.dx, c.dy), &point, &t, &s);
        EXPECT_EQ(cls, c.cls);
        EXPECT_DOUBLE_EQ(t, c.t);  // only the overlap fraction, 0 for crossings
        if (cls == 2 || cls == 3) {
            EXPECT_DOUBLE_EQ(point.x, c.px);
            EXPECT_DOUBLE_EQ(point.y, c.py);
            // s is the parameter along AB of the point written.
            EXPECT_DOUBLE_EQ(c.ax + s * (c.bx - c.ax), point.x);
        } else {
            // For classes other than 2 and 3 the point is left alone, but s is still written, with
            // 0.
            EXPECT_EQ(point.x, unset.x);
            EXPECT_EQ(s, 0.0);
        }

        // The same without s: the point written only in classes 2 and 3.
        Vec2 direct = unset;
        double tDirect = -1.0;
        EXPECT_EQ(IntersectSegments(MakeSegmentPoint(c.ax, c.ay), MakeSegmentPoint(c.bx, c.by),
                                    MakeSegmentPoint(c.cx, c.cy), MakeSegmentPoint(c.dx, c.dy), &direct, &tDirect),
                  c.cls);
        EXPECT_DOUBLE_EQ(tDirect, c.t);
        EXPECT_DOUBLE_EQ(direct.x, cls == 2 || cls == 3 ? c.px : unset.x);
        EXPECT_DOUBLE_EQ(direct.y, cls == 2 || cls == 3 ? c.py : unset.y);

        // Only x of the point is compared for this form.
        Vec2 xy{-99.0, -99.0};
        double txy = -1.0;
        EXPECT_EQ(IntersectSegmentsXY(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, &xy, &txy), c.cls);
        EXPECT_DOUBLE_EQ(txy, c.t);
        if (cls == 2 || cls == 3) {
            EXPECT_DOUBLE_EQ(xy.x, c.px);
        }

        // SegmentsCross gives 2 only for class 2; every other class here, including 3, where the
        // lines meet beyond AB, gives 5.
        EXPECT_EQ(SegmentsCross(MakeSegmentPoint(c.ax, c.ay), MakeSegmentPoint(c.bx, c.by),
                                MakeSegmentPoint(c.cx, c.cy), MakeSegmentPoint(c.dx, c.dy)),
                  cls == 2 ? 2 : 5);
    }
}

TEST(MakeSegmentPoint, LinksUnsetAndFlagClear) {
    // Every entry of links starts at -1 and the flag at 0.
    const SegmentPoint p = MakeSegmentPoint(3.5, -2.0);
    EXPECT_EQ(p.x, 3.5);
    EXPECT_EQ(p.y, -2.0);
    for (int32_t link : p.links) EXPECT_EQ(link, -1);
    EXPECT_EQ(p.flag, 0);
}

TEST(IntersectSegmentsXY, ShortCrossingSegmentsStillGetTheirPoint) {
    // Products of lengths of 0.02 fall under the absolute 0.001: class 1, but the lines cross.
    Vec2 p{-99.0, -99.0};
    double t = -1.0;
    // The result is class 1, yet the lines' crossing (0.01, 0.01) is written, and t stays 0.
    EXPECT_EQ(IntersectSegmentsXY(0, 0, 0.02, 0.02, 0, 0.02, 0.02, 0, &p, &t), 1);
    EXPECT_NEAR(p.x, 0.01, 1e-15);
    EXPECT_NEAR(p.y, 0.01, 1e-15);
    EXPECT_EQ(t, 0.0);
}

TEST(IntersectSegmentsXY, ExactlyParallelLinesGiveNoPoint) {
    Vec2 p{-99.0, -99.0};
    double t = -1.0;
    // Unlike IntersectSegments, which leaves the point unset for class 0, exactly parallel lines
    // here write NaN into both coordinates.
    EXPECT_EQ(IntersectSegmentsXY(0, 0, 1, 0, 0, 1, 1, 1, &p, &t), 0);
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_TRUE(std::isnan(p.y));
}

TEST(Circumcircle, CentreAndRadius) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2, x3, y3, cx, cy, r;
    };
    // The small triangle has sides of 0.02, short enough to count as parallel, and still gets its
    // centre. In the scalene case the right angle is at (1,1), so the centre is the hypotenuse
    // midpoint (3, 2.5) and r = 5/2.
    const Case cases[] = {
        {"unit right triangle", 0, 0, 2, 0, 0, 2, 1, 1, std::sqrt(2.0)},
        {"small right triangle", 0, 0, 0.02, 0, 0, 0.02, 0.01, 0.01, std::sqrt(2.0) * 0.01},
        {"scalene", 1, 1, 5, 1, 1, 4, 3, 2.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 centre{-99.0, -99.0};
        double radius = -1.0;
        Circumcircle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, &centre, &radius);
        // The tolerance scales with the radius, so the small case is held to 1e-12 relative.
        EXPECT_NEAR(centre.x, c.cx, 1e-12 * c.r);
        EXPECT_NEAR(centre.y, c.cy, 1e-12 * c.r);
        EXPECT_NEAR(radius, c.r, 1e-12 * c.r);
    }
}

TEST(Circumcircle, CollinearPointsGiveNaN) {
    Vec2 centre{-99.0, -99.0};
    double radius = -1.0;
    // Collinear points set the centre and radius all to NaN rather than leaving them unset.
    Circumcircle(0, 0, 1, 1, 3, 3, &centre, &radius);
    EXPECT_TRUE(std::isnan(centre.x));
    EXPECT_TRUE(std::isnan(centre.y));
    EXPECT_TRUE(std::isnan(radius));
}

TEST(PointSegmentDistance2, SnapAndLength) {
    struct Case {
        const char* name;
        double px, py;
        int clamp;
        double distance;
    };
    // AB runs from (0,0) to (10,0). clamp 0 measures to the whole line, clamp 1 clamps to the
    // segment and snaps within 0.001 of an end, and clamp 2 measures to the line. t = 0.0005 snaps
    // to A, giving √(0.005² + 9) = √9.000025.
    const Case cases[] = {
        {"foot inside", 5, 3, 1, 3.0},
        {"before A, whole line", -2, 3, 0, 3.0},
        {"before A, clamped", -2, 3, 1, std::sqrt(13.0)},
        {"t = 0.0005 snaps to A", 0.005, 3, 1, std::sqrt(9.000025)},
        {"t = 0.9995 snaps to B", 9.995, 3, 1, std::sqrt(9.000025)},
        {"t = 0.0015 stays", 0.015, 3, 1, 3.0},
        {"clamp 2 measures to the line", 12, 4, 2, 4.0},
    };
    const SegmentPoint A = MakeSegmentPoint(0, 0), B = MakeSegmentPoint(10, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double len = -1.0;
        EXPECT_TRUE(WithinUlps(PointSegmentDistance2(A, B, MakeSegmentPoint(c.px, c.py), &len, c.clamp), c.distance));
        // len is the segment length, 10, while the squared form reports 100.
        EXPECT_EQ(len, 10.0);
        double len2 = -1.0;
        EXPECT_TRUE(WithinUlps(PointSegmentDistanceSquared2(A, B, MakeSegmentPoint(c.px, c.py), &len2, c.clamp),
                               c.distance * c.distance));
        EXPECT_EQ(len2, 100.0);
    }
}

TEST(ClosestPoint, SnapBoundsOfTheClosestPointForms) {
    // t = 0.0005 is beyond the segment forms' snap but inside 1e-8..0.99999999: it stays.
    Vec2 c2{};
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment2(0, 0, 10, 0, 0.005, 3, &c2, 1), 3.0);
    EXPECT_DOUBLE_EQ(c2.x, 0.005);
    // A point before A, with clamp 1, is measured to A, so c2 is (0,0) and the distance is √(4 +
    // 9).
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment2(0, 0, 10, 0, -2, 3, &c2, 1), std::sqrt(13.0));
    EXPECT_EQ(c2.x, 0.0);

    const Vec3 a{0, 0, 0}, b{10, 0, 0}, p{0.005, 3, 4};
    Vec3 c3{};
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment3(&a, &b, &p, &c3, 1), 5.0);
    EXPECT_DOUBLE_EQ(c3.x, 0.005);
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment3XYZ(0, 0, 0, 10, 0, 0, 0.005, 3, 4, &c3, 1), 5.0);
    EXPECT_DOUBLE_EQ(c3.x, 0.005);
    // ...whereas PointSegmentDistance3 snaps it to A.
    EXPECT_TRUE(WithinUlps(PointSegmentDistance3(&a, &b, &p, 1), std::sqrt(25.000025)));

    double t = -1.0;
    const Vec3 q{12, 3, 4};
    // Beyond B, clamp 1 stops at B with t = 1, giving √(2² + 3² + 4²) = √29. clamp 0 keeps the
    // foot (12,0,0), with t = 1.2 and distance 5.
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment3T(&a, &b, &q, &c3, 1, &t), std::sqrt(4.0 + 25.0));
    EXPECT_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment3T(&a, &b, &q, &c3, 0, &t), 5.0);
    EXPECT_DOUBLE_EQ(t, 1.2);
}

TEST(ClosestPoint, PointSegmentsMeasureToA) {
    Vec2 c2{};
    // A zero-length segment measures to A: (4,5) - (1,1) = (3,4), so the distance is 5. t and len
    // are both 0.
    EXPECT_EQ(ClosestPointOnSegment2(1, 1, 1, 1, 4, 5, &c2, 1), 5.0);
    EXPECT_EQ(c2.x, 1.0);
    EXPECT_EQ(c2.y, 1.0);

    const Vec3 a{1, 1, 1}, p{4, 5, 1};
    Vec3 c3{};
    double t = -1.0;
    EXPECT_EQ(ClosestPointOnSegment3T(&a, &a, &p, &c3, 1, &t), 5.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(c3.x, 1.0);

    double len = -1.0;
    EXPECT_EQ(PointSegmentDistance2(MakeSegmentPoint(1, 1), MakeSegmentPoint(1, 1), MakeSegmentPoint(4, 5), &len, 1),
              5.0);
    EXPECT_EQ(len, 0.0);
}

TEST(PointSegmentDistance3, ToAxisSegments) {
    const Vec3 o{0, 0, 0}, x10{10, 0, 0}, z10{0, 0, 10}, p{5, 3, 4}, q{3, 0, 5};
    // Feet (5,0,0) and (0,0,5) lie inside the segments, giving √(9 + 16) = 5 and 3.
    EXPECT_DOUBLE_EQ(PointSegmentDistance3(&o, &x10, &p, 1), 5.0);
    EXPECT_DOUBLE_EQ(PointSegmentDistance3(&o, &z10, &q, 1), 3.0);
}

TEST(Projection, OnADirection) {
    // A zero direction gives 0 rather than a division by zero. Project2 onto (2,0) gives (3,0), so
    // the direction need not be unit.
    EXPECT_EQ(ProjectionLength2(3, 4, 0, 0), 0.0);
    EXPECT_EQ(ProjectionLength3(3, 4, 5, 0, 0, 0), 0.0);
    const Vec2 p2 = Project2(3, 4, 2, 0);
    EXPECT_EQ(p2.x, 3.0);
    EXPECT_EQ(p2.y, 0.0);
    EXPECT_DOUBLE_EQ(ProjectionLength2(3, 4, 1, 1), 7.0 / std::sqrt(2.0));
    // Against (0,0,-5) both the projection's z and its length come out as +3.
    const Vec3 p3 = Project3(1, 2, 3, 0, 0, -5);
    EXPECT_EQ(p3.z, 3.0);
    EXPECT_DOUBLE_EQ(ProjectionLength3(1, 2, 3, 0, 0, -5), 3.0);
}

TEST(ReflectAcrossLine2, MirrorImage) {
    // (3,0) and (-1,4) have midpoint (1,2), which lies on the line. Their difference (-4,4) is
    // perpendicular to the line's direction (1,1), so a second reflection returns (3,0).
    const Vec2 r = ReflectAcrossLine2(0, 1, 1, 2, 3, 0);  // the line y = x + 1
    EXPECT_DOUBLE_EQ(r.x, -1.0);
    EXPECT_DOUBLE_EQ(r.y, 4.0);
    const Vec2 back = ReflectAcrossLine2(0, 1, 1, 2, r.x, r.y);
    EXPECT_DOUBLE_EQ(back.x, 3.0);
    EXPECT_DOUBLE_EQ(back.y, 0.0);
}

TEST(LineCrossingParameter, CrossingAndParallel) {
    // The result is a parameter along the first line, (0,0) to (4,0), so the line x = 1 gives
    // 0.25. For the parallel second pair the expected result is 0.5.
    EXPECT_EQ(LineCrossingParameter(0, 0, 4, 0, 1, -1, 1, 1), 0.25f);
    EXPECT_EQ(LineCrossingParameter(0, 0, 4, 0, 0, 1, 4, 1), 0.5f);
}

}  // namespace
