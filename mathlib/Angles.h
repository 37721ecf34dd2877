// Angles and the equirectangular sphere mapping of the 32-bit module's maths library, beside
// the engine's float PositiveAngle. Radians; doubles unless a name ends in F.
#pragma once

#include "mathlib/VectorRecords.h"

double Atan2XY(double x, double y);  // atan2(y, x): x first
void SinCos(double a, double* s, double* c);
// The engine's PositiveAngle in double: the angle in (0, 2 pi] with x = -rho sin(phi) and
// y = -rho cos(phi); (x, 0) gives 3 pi / 2 for x > 0, pi / 2 otherwise.
double PositiveAngleDouble(double x, double y);
// The difference of the PositiveAngleDouble angles of P0 - C and P1 - C, wrapped into [-pi, pi].
double SignedAngleAt(double x0, double y0, double xc, double yc, double x1, double y1);
// Piecewise linear in each octant, in float: (0, 0) gives 0 and (1, 0) gives 2 pi, not 0.
float PseudoAngle(float x, float y);
// A polynomial atan2(y, x), within 0.005 rad; (0, 0) gives 0 with the sign of y.
double FastAtan2(double y, double x);
double FastAtanCore(double r);  // (0.97239411 - r 0.19194795 r) r
// The initial great-circle bearing from point 1 to point 2, in [0, 2 pi).
double InitialBearing(double lon1, double lat1, double lon2, double lat2);

// Equirectangular (u, v) in 0..1 to a unit direction: v = 0 is the top (y = 1). The angle
// around and its sine and cosine are rounded to float, in the double forms too.
Vec3 SphereDirFromUV(double u, double v);
void SphereDirFromUVOut(double u, double v, Vec3* out);
void SphereDirFromUVF(float u, float v, Vec3F* out);
Vec3 SphereDirFromLonLat(double lon, double lat);  // y = -sin(lat)
// The inverse of SphereDirFromUV. Near the poles a dir.y beyond +-1 is set to +-1 in the
// caller's vector.
void SphereUVFromDir(Vec3* dir, double* u, double* v);
// (longitude, latitude) of a direction, in x and y of the result; the direction is not changed.
Vec2 SphereLonLatFromDir(double x, double y, double z);
// The engine's float PositiveAngle of (x, y) and the length, in float.
void PolarFromXY(float x, float y, float* angle, float* length);
