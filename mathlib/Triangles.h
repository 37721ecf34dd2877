// Triangle routines of the 32-bit module's maths library, beside edition E's fill geometry
// (BarycentricWeights and the triangle interpolations): weighted sums of three points,
// barycentric coordinates without an inside test, orientation. Doubles unless stated.
#pragma once

#include "mathlib/VectorRecords.h"

// out = p0 u + p1 t + p2 ((1 - u) - t) per component, with t = 1 - w rounded to float.
void InterpolateTriangleUW(double u, float w, const Vec3* p0, const Vec3* p1, const Vec3* p2, Vec3* out);
// out = (p0 w0 + p1 w1) + p2 w2 per component.
void BlendTriangle3(double w0, double w1, double w2, const Vec3* p0, const Vec3* p1, const Vec3* p2, Vec3* out);
// The weights of A, B and C for P: each numerator times one reciprocal of the determinant.
// No inside test; a degenerate triangle gives non-finite weights.
void BarycentricCoordinates2(double px, double py, double ax, double ay, double bx, double by, double cx, double cy,
                             double* w0, double* w1, double* w2);
// The same numerators undivided: twice the signed areas of PBC, PCA and PAB.
void BarycentricAreas2(double px, double py, double ax, double ay, double bx, double by, double cx, double cy,
                       double* w0, double* w1, double* w2);
// a + (b - a) u + (c - a) v, evaluated as (c - a) v + (a + (b - a) u).
Vec3 InterpolateTriangle3DXYZ(double u, double v, double ax, double ay, double az, double bx, double by, double bz,
                              double cx, double cy, double cz);
// (x0 - x2)(y1 - y2) - (y0 - y2)(x1 - x2), formed in double and rounded to float.
float OrientationF(double x0, double y0, double x1, double y1, double x2, double y2);
// P2 and P3 strictly on opposite sides of the line P0P1 (a point on the line is on neither).
bool OnOppositeSides(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
