// Planes and lines in space, in the 32-bit module's maths library. Doubles except in
// IntersectThreePlanesF. A degenerate normal (zero n, collinear points) becomes (0, 0, 1).
#pragma once

#include "mathlib/VectorRecords.h"

// a x + b y + c z + d = 0. The signed distance of p is normal . p + offset, and the plane is
// normal . x = pointOffset (= -offset). q is a point of the plane.
struct Plane {
    double a, b, c, d;
    double offset;
    double pointOffset;
    Vec3 normal;
    Vec3 q;
};

struct Line3 {
    Vec3 point;
    Vec3 dir;
};

// Keeps a..d as passed; q is the point of the plane nearest the origin.
void PlaneFromCoefficients(Plane* out, double a, double b, double c, double d);
// (a, b, c) = the unit normal; q = p.
void PlaneFromPointNormal(const Vec3* p, const Vec3* n, Plane* out);
void PlaneFromPointNormalXYZ(double px, double py, double pz, double nx, double ny, double nz, Plane* out);
// The normal of (b - a) x (c - a); q = the second point.
void PlaneFromPoints(const Vec3* a, const Vec3* b, const Vec3* c, Plane* out);
void PlaneFromPointsXYZ(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                        double cz, Plane* out);
// Normalises the caller's dir in place, then stores p and dir.
void MakeLine3(Line3* out, const Vec3* p, Vec3* dir);
// 1 above the plane by more than eps, -1 below by more than eps, else 0 (NaN too).
int PlaneSide(const Plane* plane, const Vec3* p, double eps);
int PlaneSideXYZ(const Plane* plane, double x, double y, double z, double eps);
// 0 and the line where the planes meet; 1, and nothing written, for parallel planes.
int IntersectPlanes(const Plane* p1, const Plane* p2, Line3* out);
// 1 and the point where the three planes meet; 0, and nothing written, when the normals are
// dependent. (Note the opposite sense to IntersectPlanes.)
int IntersectThreePlanes(const Plane* p1, const Plane* p2, const Plane* p3, Vec3* out);
// In float, planes given by a point q and a normal m (not necessarily unit); (0, 0, 0) when
// the normals are dependent. out is also returned.
Vec3F IntersectThreePlanesF(const Vec3F* q1, const Vec3F* m1, const Vec3F* q2, const Vec3F* m2, const Vec3F* q3,
                            const Vec3F* m3, Vec3F* out);
// The closest points pa, pb of the lines p1p2 and p3p4 and their parameters; false, nothing
// written, for a degenerate or (by an absolute 1e-5) parallel pair.
bool ClosestPointsOfLines(const Vec3* p1, const Vec3* p2, const Vec3* p3, const Vec3* p4, Vec3* pa, Vec3* pb,
                          double* mua, double* mub);
// Cosine of the angle at p between the directions from a and from b.
double CosAngleAt(const Vec3* a, const Vec3* p, const Vec3* b);
double CosAngleAtXYZ(double ax, double ay, double az, double px, double py, double pz, double bx, double by,
                     double bz);
// unit(p - a) x unit(p - b), not normalised.
void NormalAt(const Vec3* a, const Vec3* p, const Vec3* b, Vec3* out);
