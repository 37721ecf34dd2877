/*
 * Answers the 2-D and 3-D segment queries: point-to-segment distances and closest points,
 * projections, reflection, the classified crossing of two segments and the circle through three
 * points. The queries share a few helpers. CrossingTerms gives the two numerators and the
 * denominator of a line crossing, which classification, the crossing test and the fallback point
 * all read. FootParameter2 and ClosestOnSegment3 find the foot of a point on a line, and Snap
 * pulls that foot to an end only when clamp == 1. No helper keeps state, so calls may come in any
 * order.
 */
#include "mathlib/Segments.h"

#include <cmath>
#include <limits>

#include "mathlib/Vectors.h"

namespace {

constexpr double SegmentLow = 0.001;  // snap bounds of the SegmentPoint forms
constexpr double SegmentHigh = 0.999;
constexpr double ClosestLow = 1e-8;  // snap bounds of the closest-point forms
constexpr double ClosestHigh = 0.99999999;
// Compared with raw cross products rather than ratios, so the test scales with the square of
// segment length. Two segments of length 0.03 at right angles give a denominator of 0.0009 and
// count as parallel.
constexpr double Parallel = 0.001;  // absolute: it defines the classes

// Only clamp == 1 snaps. Any other value keeps the raw parameter, so the foot may lie on the line
// beyond either end.
double Snap(double t, int32_t clamp, double low, double high) {
    if (clamp != 1) return t;
    if (t < low) return 0.0;
    if (t > high) return 1.0;
    return t;
}

// Inclusive at both bounds. A crossing exactly at an endpoint (parameter 0 or 1) falls outside, so
// segments meeting end to end land in class 3, not 2.
bool InRange(double v) { return v >= SegmentLow && v <= SegmentHigh; }

// The parameter of the foot of P on the 2-D line AB (len2 = |AB|^2, not 0).
double FootParameter2(double ax, double ay, double bx, double by, double px, double py, double len2) {
    // The dot product of AP and AB over |AB|^2. For example, A(0,0), B(4,0) and P(1,3) give 4 / 16
    // = 0.25.
    return ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len2;
}

struct Closest3 {
    double distance;
    Vec3 point;
    double t;
};

// A segment of zero length returns A with t = 0 before any division, so len2 is never a divisor
// when it is 0.
Closest3 ClosestOnSegment3(Vec3 a, Vec3 b, Vec3 p, int32_t clamp, double low, double high) {
    const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    const double len2 = ex * ex + ey * ey + ez * ez;
    if (len2 == 0.0) {
        const double dx = p.x - a.x, dy = p.y - a.y, dz = p.z - a.z;
        return {std::sqrt(dx * dx + dy * dy + dz * dz), a, 0.0};
    }
    const double t = Snap(((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / len2, clamp, low, high);
    const Vec3 c{a.x + t * ex, a.y + t * ey, a.z + t * ez};
    const double dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
    return {std::sqrt(dx * dx + dy * dy + dz * dz), c, t};
}

// The squared distance from P to the snapped foot on AB; len2 receives |AB|^2.
double SquaredDistance2(SegmentPoint A, SegmentPoint B, SegmentPoint P, double* len2, int32_t clamp) {
    // *len2 is written before the zero test, so callers get 0 for a degenerate segment, and the
    // distance is then measured to A.
    const double ex = B.x - A.x, ey = B.y - A.y;
    *len2 = ex * ex + ey * ey;
    double cx = A.x, cy = A.y;
    if (*len2 != 0.0) {
        const double t = Snap(FootParameter2(A.x, A.y, B.x, B.y, P.x, P.y, *len2), clamp, SegmentLow, SegmentHigh);
        cx = A.x + t * ex;
        cy = A.y + t * ey;
    }
    const double dx = P.x - cx, dy = P.y - cy;
    return dx * dx + dy * dy;
}

// With ua = numA / denom along AB and ub = numB / denom along CD, the crossing is A + ua (B - A) =
// C + ub (D - C). denom is the cross product of AB and CD.
struct Crossing {
    double numA, numB, denom;
};

Crossing CrossingTerms(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D) {
    // Example: A(0,0), B(2,0), C(1,-1) and D(1,1) give numA 2, numB 2 and denom 4, so ua = ub =
    // 0.5 and the crossing is (1,0).
    return {(A.y - C.y) * (D.x - C.x) - (D.y - C.y) * (A.x - C.x),
            (B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x),
            (B.x - A.x) * (D.y - C.y) - (B.y - A.y) * (D.x - C.x)};
}

bool NearZero(double v) { return -Parallel < v && v < Parallel; }

}  // namespace

SegmentPoint MakeSegmentPoint(double x, double y) { return SegmentPoint{x, y, {-1, -1, -1, -1}, 0}; }

int32_t ClassifySegments(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D, Vec2* point, double* t,
                         double* s) {
    *s = 0.0;
    *t = 0.0;
    // s and t are cleared first, so classes 0 and 1 still leave both defined.
    const Crossing k = CrossingTerms(A, B, C, D);
    // A near-zero denominator means the lines are parallel. A near-zero numA then puts C on line
    // AB as well, so the lines coincide.
    if (NearZero(k.denom)) {
        if (!NearZero(k.numA)) return 0;
        // Collinear: the overlap is measured along x, and only for a segment wider than tall.
        if (!(std::fabs(A.x - B.x) > std::fabs(A.y - B.y))) return 1;
        // If AB spans x 0..4 and CD spans -1..2, the first test gives t = min(2, 4) / 4 = 0.5. If
        // CD spans 2..6, the second gives t = min(6 - 0, 4 - 2) / 4 = 0.5.
        const double lo1 = std::fmin(A.x, B.x), hi1 = std::fmax(A.x, B.x);
        const double lo2 = std::fmin(C.x, D.x), hi2 = std::fmax(C.x, D.x);
        if (lo2 <= lo1 && lo1 <= hi2) {
            *t = std::fmin(hi2 - lo1, hi1 - lo1) / (hi1 - lo1);
            return 4;
        }
        if (lo2 <= hi1 && hi1 <= hi2) {
            *t = std::fmin(hi2 - lo1, hi1 - lo2) / (hi1 - lo1);
            return 4;
        }
        // Reached when neither end of AB lies in CD's x range; this includes CD lying strictly
        // inside AB, such as 1..2 within 0..4.
        return 1;
    }
    // The point and s are written in both class 2 and class 3. Whether the crossing counts as
    // inside both segments depends on ua and ub together.
    const double ua = k.numA / k.denom;
    *s = ua;
    *point = Vec2{A.x + ua * (B.x - A.x), A.y + ua * (B.y - A.y)};
    const double ub = k.numB / k.denom;
    return InRange(ua) && InRange(ub) ? 2 : 3;
}

int32_t IntersectSegments(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D, Vec2* point, double* t) {
    double s;
    return ClassifySegments(A, B, C, D, point, t, &s);
}

uint16_t IntersectSegmentsXY(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                             Vec2* point, double* t) {
    const SegmentPoint A = MakeSegmentPoint(ax, ay), B = MakeSegmentPoint(bx, by);
    const SegmentPoint C = MakeSegmentPoint(cx, cy), D = MakeSegmentPoint(dx, dy);
    Vec2 own{0.0, 0.0};
    const int32_t cls = IntersectSegments(A, B, C, D, &own, t);
    // In classes 0, 1 and 4 own is still (0,0). This fallback tests denom against exact zero
    // instead of the absolute tolerance, so nearly parallel lines still get their distant
    // crossing.
    if (cls != 2 && cls != 3) {
        // The classes' tolerances are absolute, so short segments that plainly cross land here
        // too: give the crossing of the lines wherever there is one.
        const Crossing k = CrossingTerms(A, B, C, D);
        if (k.denom != 0.0) {
            const double ua = k.numA / k.denom;
            own = Vec2{ax + ua * (bx - ax), ay + ua * (by - ay)};
        } else {
            own = Vec2{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
        }
    }
    *point = own;
    return static_cast<uint16_t>(cls);
}

int32_t SegmentsCross(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D) {
    const Crossing k = CrossingTerms(A, B, C, D);
    // Near-parallel pairs, collinear overlaps and crossings outside either segment all give 5.
    if (NearZero(k.denom)) return 5;
    return InRange(k.numA / k.denom) && InRange(k.numB / k.denom) ? 2 : 5;
}

double PointSegmentDistance2(SegmentPoint A, SegmentPoint B, SegmentPoint P, double* len, int32_t clamp) {
    // SquaredDistance2 leaves |AB|^2 in *len, and the root is taken only afterwards.
    const double d2 = SquaredDistance2(A, B, P, len, clamp);
    *len = std::sqrt(*len);
    return std::sqrt(d2);
}

double PointSegmentDistanceSquared2(SegmentPoint A, SegmentPoint B, SegmentPoint P, double* len, int32_t clamp) {
    return SquaredDistance2(A, B, P, len, clamp);
}

double ClosestPointOnSegment2(double ax, double ay, double bx, double by, double px, double py, Vec2* closest,
                              int32_t clamp) {
    const double ex = bx - ax, ey = by - ay;
    const double len2 = ex * ex + ey * ey;
    Vec2 c{ax, ay};
    if (len2 != 0.0) {
        // The tighter closest-point bounds snap only parameters within 1e-8 of an end.
        const double t = Snap(FootParameter2(ax, ay, bx, by, px, py, len2), clamp, ClosestLow, ClosestHigh);
        c = Vec2{ax + t * ex, ay + t * ey};
    }
    *closest = c;
    const double dx = px - c.x, dy = py - c.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Uses the 0.001 / 0.999 bounds, unlike the closest-point forms. The flag arrives as uint8_t, and
// still only 1 snaps.
double PointSegmentDistance3(const Vec3* a, const Vec3* b, const Vec3* p, uint8_t clamp) {
    return ClosestOnSegment3(*a, *b, *p, clamp, SegmentLow, SegmentHigh).distance;
}

double ClosestPointOnSegment3(const Vec3* a, const Vec3* b, const Vec3* p, Vec3* closest, int32_t clamp) {
    const Closest3 r = ClosestOnSegment3(*a, *b, *p, clamp, ClosestLow, ClosestHigh);
    *closest = r.point;
    return r.distance;
}

double ClosestPointOnSegment3T(const Vec3* a, const Vec3* b, const Vec3* p, Vec3* closest, int32_t clamp,
                               double* t) {
    *t = 0.0;
    // r.t is 0 for a zero-length segment, the same value set just before.
    const Closest3 r = ClosestOnSegment3(*a, *b, *p, clamp, ClosestLow, ClosestHigh);
    *closest = r.point;
    *t = r.t;
    return r.distance;
}

double ClosestPointOnSegment3XYZ(double ax, double ay, double az, double bx, double by, double bz, double px,
                                 double py, double pz, Vec3* closest, int32_t clamp) {
    const Closest3 r = ClosestOnSegment3({ax, ay, az}, {bx, by, bz}, {px, py, pz}, clamp, ClosestLow, ClosestHigh);
    *closest = r.point;
    return r.distance;
}

Vec2 Project2(double px, double py, double dx, double dy) {
    const double L = dx * dx + dy * dy;
    // The test <= 0 also catches a squared length that underflows to 0, returning the zero vector
    // instead of dividing.
    if (L <= 0.0) return Vec2{0.0, 0.0};
    // For example, p(3,4) on d(2,0) gives k = 6 / 4 = 1.5 and the result (3,0).
    const double k = (px * dx + py * dy) / L;
    return Vec2{dx * k, dy * k};
}

double ProjectionLength2(double px, double py, double dx, double dy) {
    const Vec2 v = Project2(px, py, dx, dy);
    return Length2(v.x, v.y);
}

Vec3 Project3(double px, double py, double pz, double dx, double dy, double dz) {
    const double L = dx * dx + dy * dy + dz * dz;
    if (L <= 0.0) return Vec3{0.0, 0.0, 0.0};
    const double k = (px * dx + py * dy + pz * dz) / L;
    return Vec3{dx * k, dy * k, dz * k};
}

double ProjectionLength3(double px, double py, double pz, double dx, double dy, double dz) {
    const Vec3 v = Project3(px, py, pz, dx, dy, dz);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec2 ReflectAcrossLine2(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1;
    // k is twice the parameter of the foot of P3 on the line, and P1 + a k - b mirrors P3 through
    // that foot. For example, P1(0,0), P2(1,0) and P3(2,3) give k = 4 and (2,-3).
    const double k = 2.0 * (bx * ax + by * ay) / (ax * ax + ay * ay);
    return Vec2{x1 + (ax * k - bx), y1 + (ay * k - by)};
}

void Circumcircle(double x1, double y1, double x2, double y2, double x3, double y3, Vec2* centre, double* radius) {
    // Each bisector starts at an edge's midpoint with direction (y1 - y2, x2 - x1), the edge
    // turned a quarter turn.
    const double m1x = (x1 + x2) / 2.0, m1y = (y1 + y2) / 2.0;
    const double m2x = (x3 + x2) / 2.0, m2y = (y3 + y2) / 2.0;
    // Example: (0,0), (2,0) and (0,2) give bisectors (1,0)->(1,2) and (1,1)->(-1,-1). They cross
    // at (1,1), parameter 0 along the second (class 3), and the radius is sqrt 2.
    Vec2 c;
    double t;
    // Any class: the crossing of the two bisectors is wanted, inside the segments or not.
    IntersectSegmentsXY(m1x, m1y, m1x + (y1 - y2), m1y + (x2 - x1), m2x, m2y, m2x + (y2 - y3), m2y + (x3 - x2), &c,
                        &t);
    *centre = c;
    *radius = Length2(x1 - c.x, y1 - c.y);
}

// Uses the same numerator and denominator as CrossingTerms' numA and denom, formed in float. For
// example, P0(0,0), P1(2,0), P2(1.5,-1) and P3(1.5,1) give 3 / 4 = 0.75.
float LineCrossingParameter(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float num = (y0 - y2) * (x3 - x2) - (x0 - x2) * (y3 - y2);
    const float den = (x1 - x0) * (y3 - y2) - (y1 - y0) * (x3 - x2);
    // den is widened so the comparison is made against the double constant 1e-5.
    const double wide = den;
    if (wide > -1e-5 && wide < 1e-5) return 0.5f;
    return num / den;
}
