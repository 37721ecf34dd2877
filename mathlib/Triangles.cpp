/*
 * Computes weighted sums of three points, barycentric weights and areas, and orientation signs.
 * Each is a single formula with no shared state and no inside or degeneracy test.
 * BarycentricCoordinates2 builds on BarycentricAreas2, dividing its three numerators by one
 * determinant.
 */
#include "mathlib/Triangles.h"

void InterpolateTriangleUW(double u, float w, const Vec3* p0, const Vec3* p1, const Vec3* p2, Vec3* out) {
    // t passes through float before use, so the three weights sum to 1 only up to that rounding.
    // For example, u = 0.2 and w = 0.7 give t near 0.3 and r near 0.5.
    const double t = static_cast<float>(1.0 - w);
    const double r = (1.0 - u) - t;
    *out = Vec3{p0->x * u + p1->x * t + p2->x * r, p0->y * u + p1->y * t + p2->y * r,
                p0->z * u + p1->z * t + p2->z * r};
}

void BlendTriangle3(double w0, double w1, double w2, const Vec3* p0, const Vec3* p1, const Vec3* p2, Vec3* out) {
    *out = Vec3{(p0->x * w0 + p1->x * w1) + p2->x * w2, (p0->y * w0 + p1->y * w1) + p2->y * w2,
                (p0->z * w0 + p1->z * w1) + p2->z * w2};
}

void BarycentricAreas2(double px, double py, double ax, double ay, double bx, double by, double cx, double cy,
                       double* w0, double* w1, double* w2) {
    *w0 = (bx - px) * (cy - py) - (cx - px) * (by - py);
    *w1 = (ay - py) * (cx - px) - (ax - px) * (cy - py);
    *w2 = (ax - px) * (by - py) - (ay - py) * (bx - px);
}

void BarycentricCoordinates2(double px, double py, double ax, double ay, double bx, double by, double cx, double cy,
                             double* w0, double* w1, double* w2) {
    // The determinant is twice the signed area of ABC. A(0,0), B(1,0) and C(0,1) give 1, and P = A
    // then gets weights 1, 0, 0. Collinear corners make it 1/0.
    const double k = 1.0 / ((cy - ay) * (bx - ax) - (by - ay) * (cx - ax));
    double a0, a1, a2;
    BarycentricAreas2(px, py, ax, ay, bx, by, cx, cy, &a0, &a1, &a2);
    *w0 = a0 * k;
    *w1 = a1 * k;
    *w2 = a2 * k;
}

Vec3 InterpolateTriangle3DXYZ(double u, double v, double ax, double ay, double az, double bx, double by, double bz,
                              double cx, double cy, double cz) {
    return Vec3{(cx - ax) * v + (ax + (bx - ax) * u), (cy - ay) * v + (ay + (by - ay) * u),
                (cz - az) * v + (az + (bz - az) * u)};
}

float OrientationF(double x0, double y0, double x1, double y1, double x2, double y2) {
    return static_cast<float>((x0 - x2) * (y1 - y2) - (y0 - y2) * (x1 - x2));
}

bool OnOppositeSides(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3) {
    // d1 and d2 are the orientations of P2 and P3 against P0P1. Rounding to float can turn a tiny
    // nonzero value into 0, which then counts as on the line.
    const float d1 = static_cast<float>((x0 - x2) * (y1 - y2) - (x1 - x2) * (y0 - y2));
    const float d2 = static_cast<float>((x0 - x3) * (y1 - y3) - (x1 - x3) * (y0 - y3));
    return (d1 < 0.0f && d2 > 0.0f) || (d1 > 0.0f && d2 < 0.0f);
}
