/*
 * Builds Plane records from coefficients, a point and normal, or three points, then tests sides
 * and intersects planes and lines. Every constructor works from a unit normal, so offset and
 * pointOffset are distances from the origin, and the side test and intersections read those fields
 * rather than a..d. IntersectThreePlanesF alone takes raw point-normal pairs in float.
 */
#include "mathlib/Planes.h"

#include <cmath>

#include "mathlib/Vectors.h"

namespace {

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 v, double k) { return Vec3{v.x * k, v.y * k, v.z * k}; }
Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Unit(Vec3 v) {
    NormalizeInPlace3(&v);
    return v;
}

// A plane through p with the unit normal n.
void PlaneThrough(Vec3 p, Vec3 n, Plane* out) {
    Plane pl;
    pl.a = n.x;
    pl.b = n.y;
    pl.c = n.z;
    pl.d = -Dot(n, p);
    // With the unit n the callers pass, offset equals d: p = (0, 0, 2) and n = (0, 0, 1) give d =
    // offset = -2 and pointOffset = 2.
    pl.offset = pl.d / std::sqrt(Dot(n, n));
    pl.pointOffset = Dot(n, p);
    pl.normal = n;
    pl.q = p;
    *out = pl;
}

float DotF(Vec3F a, Vec3F b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3F CrossF(Vec3F a, Vec3F b) { return Vec3F{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

void PlaneFromCoefficients(Plane* out, double a, double b, double c, double d) {
    Plane pl;
    pl.a = a;
    pl.b = b;
    pl.c = c;
    pl.d = d;
    pl.normal = Unit(Vec3{a, b, c});
    // Dividing by the length of (a, b, c) makes d a signed distance: 2z - 4 = 0 gives offset -4 /
    // 2 = -2, q = (0, 0, 2) and pointOffset = 2, while a..d stay (0, 0, 2, -4).
    pl.offset = d / std::sqrt(a * a + b * b + c * c);
    pl.q = Scale(pl.normal, -pl.offset);
    pl.pointOffset = Dot(pl.q, pl.normal);
    *out = pl;
}

void PlaneFromPointNormal(const Vec3* p, const Vec3* n, Plane* out) { PlaneThrough(*p, Unit(*n), out); }

void PlaneFromPointNormalXYZ(double px, double py, double pz, double nx, double ny, double nz, Plane* out) {
    PlaneThrough(Vec3{px, py, pz}, Unit(Vec3{nx, ny, nz}), out);
}

void PlaneFromPoints(const Vec3* a, const Vec3* b, const Vec3* c, Plane* out) {
    PlaneThrough(*b, Unit(Cross3(Sub(*b, *a), Sub(*c, *a))), out);
}

void PlaneFromPointsXYZ(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                        double cz, Plane* out) {
    const Vec3 a{ax, ay, az}, b{bx, by, bz}, c{cx, cy, cz};
    PlaneFromPoints(&a, &b, &c, out);
}

void MakeLine3(Line3* out, const Vec3* p, Vec3* dir) {
    NormalizeInPlace3(dir);
    *out = Line3{*p, *dir};
}

int PlaneSideXYZ(const Plane* plane, double x, double y, double z, double eps) {
    // offset, not d, is added, so s is a signed distance and eps a length: against z = 2 (offset
    // -2), the point (0, 0, 5) gives s = 3 and so 1.
    const double s = plane->normal.x * x + plane->normal.y * y + plane->normal.z * z + plane->offset;
    if (s > eps) return 1;
    if (s < -eps) return -1;
    return 0;
}

int PlaneSide(const Plane* plane, const Vec3* p, double eps) { return PlaneSideXYZ(plane, p->x, p->y, p->z, eps); }

int IntersectPlanes(const Plane* p1, const Plane* p2, Line3* out) {
    const Vec3 N1 = p1->normal, N2 = p2->normal;
    const double o1 = p1->offset, o2 = p2->offset;
    const Vec3 dir = Cross3(N1, N2);
    Vec3 point;
    // The branches take the first non-zero component of the direction in the order z, y, x and pin
    // that coordinate of the point to 0; the other two solve N1 . x = -o1 and N2 . x = -o2 by
    // Cramer's rule, whose 2x2 determinant is that very component.
    if (dir.z != 0.0) {
        point = Vec3{(o2 * N1.y - o1 * N2.y) / dir.z, (o1 * N2.x - o2 * N1.x) / dir.z, 0.0};
    } else if (dir.y != 0.0) {
        point = Vec3{(o1 * N2.z - o2 * N1.z) / dir.y, 0.0, (o2 * N1.x - o1 * N2.x) / dir.y};
    } else if (dir.x != 0.0) {
        point = Vec3{0.0, (o2 * N1.z - o1 * N2.z) / dir.x, (o1 * N2.y - o2 * N1.y) / dir.x};
    } else {
        return 1;
    }
    *out = Line3{point, Unit(dir)};
    return 0;
}

int IntersectThreePlanes(const Plane* p1, const Plane* p2, const Plane* p3, Vec3* out) {
    const Vec3 N1 = p1->normal, N2 = p2->normal, N3 = p3->normal;
    const Vec3 c23 = Cross3(N2, N3), c31 = Cross3(N3, N1), c12 = Cross3(N1, N2);
    const double det = Dot(N1, c23);
    if (det == 0.0) return 0;
    // Cramer's rule in vector form: (e1 (N2 x N3) + e2 (N3 x N1) + e3 (N1 x N2)) / (N1 . (N2 x
    // N3)) solves Ni . x = ei with ei = pointOffset; only an exactly zero triple product is
    // rejected.
    const Vec3 sum = Add(Add(Scale(c23, p1->pointOffset), Scale(c31, p2->pointOffset)), Scale(c12, p3->pointOffset));
    *out = Scale(sum, 1.0 / det);
    return 1;
}

Vec3F IntersectThreePlanesF(const Vec3F* q1, const Vec3F* m1, const Vec3F* q2, const Vec3F* m2, const Vec3F* q3,
                            const Vec3F* m3, Vec3F* out) {
    const float e1 = DotF(*q1, *m1), e2 = DotF(*q2, *m2), e3 = DotF(*q3, *m3);
    const Vec3F c23 = CrossF(*m2, *m3), c31 = CrossF(*m3, *m1), c12 = CrossF(*m1, *m2);
    const float det = DotF(*m1, c23);
    if (det == 0.0f) {
        *out = Vec3F{0.0f, 0.0f, 0.0f};
        return *out;
    }
    // The reciprocal and the three products with it are taken in double and only then rounded to
    // float.
    const double k = 1.0 / static_cast<double>(det);
    const float sx = e1 * c23.x + e2 * c31.x + e3 * c12.x;
    const float sy = e1 * c23.y + e2 * c31.y + e3 * c12.y;
    const float sz = e1 * c23.z + e2 * c31.z + e3 * c12.z;
    *out = Vec3F{static_cast<float>(sx * k), static_cast<float>(sy * k), static_cast<float>(sz * k)};
    return *out;
}

bool ClosestPointsOfLines(const Vec3* p1, const Vec3* p2, const Vec3* p3, const Vec3* p4, Vec3* pa, Vec3* pb,
                          double* mua, double* mub) {
    constexpr double EPS = 1e-5;  // absolute, as the callers expect
    const auto tiny = [](Vec3 v) { return std::fabs(v.x) < EPS && std::fabs(v.y) < EPS && std::fabs(v.z) < EPS; };
    const Vec3 p43 = Sub(*p4, *p3);
    if (tiny(p43)) return false;
    const Vec3 p21 = Sub(*p2, *p1);
    if (tiny(p21)) return false;
    const Vec3 p13 = Sub(*p1, *p3);
    const double d1343 = Dot(p13, p43), d4321 = Dot(p43, p21), d1321 = Dot(p13, p21);
    const double d4343 = Dot(p43, p43), d2121 = Dot(p21, p21);
    // denom is |p21|^2 |p43|^2 times the squared sine of the angle between the lines, so the
    // absolute 1e-5 also rejects short segments: two unit segments count as parallel below about
    // 0.18 degrees, and two perpendicular ones once each is shorter than about 0.056.
    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < EPS) return false;
    // For p1 = (-1, 0, 0), p2 = (1, 0, 0), p3 = (0, -1, 1), p4 = (0, 1, 1): denom = 16, a = 8 / 16
    // = 0.5, b = 2 / 4 = 0.5, so pa = (0, 0, 0) and pb = (0, 0, 1).
    const double a = (d1343 * d4321 - d1321 * d4343) / denom;
    const double b = (d1343 + d4321 * a) / d4343;
    *mua = a;
    *mub = b;
    *pa = Add(*p1, Scale(p21, a));
    *pb = Add(*p3, Scale(p43, b));
    return true;
}

// Both directions point into p rather than out of it, which leaves the cosine unchanged: a = (1,
// 0, 0), p at the origin and b = (0, 1, 0) give 0.
double CosAngleAt(const Vec3* a, const Vec3* p, const Vec3* b) { return Dot(Unit(Sub(*p, *a)), Unit(Sub(*p, *b))); }

double CosAngleAtXYZ(double ax, double ay, double az, double px, double py, double pz, double bx, double by,
                     double bz) {
    const Vec3 a{ax, ay, az}, p{px, py, pz}, b{bx, by, bz};
    return CosAngleAt(&a, &p, &b);
}

void NormalAt(const Vec3* a, const Vec3* p, const Vec3* b, Vec3* out) {
    *out = Cross3(Unit(Sub(*p, *a)), Unit(Sub(*p, *b)));
}
