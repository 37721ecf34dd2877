// The small vector, triangle and angle routines of edition E's fill analysis: unit vectors
// for the walks up the level function, barycentric weights and interpolation for the
// rasterised triangles, and the angle between two gradient directions for the ridges.
// Everything is in double unless a name or a comment says float.
#pragma once

#include "mathlib/VectorRecords.h"

// A copy of a 2-D point.
Vec2 Vec2Copy(Vec2* out, const Vec2& src);
// The point lifted into 3-D with z = 0.
Vec3 Vec3FromVec2(Vec3* out, const Vec2& src);

// The unit vector from one point to another, (1, 0) when they coincide.
Vec2 UnitVectorBetween(const Vec2& from, const Vec2& to);

// The barycentric weights of p in the triangle a, b, c. With the test flag set, returns
// whether p lies inside (no weight below -1e-6); without it, always true.
bool BarycentricWeights(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c, double weights[3],
                        bool insideTest);

// a + (b - a) u + (c - a) v.
Vec3 InterpolateTriangle3D(Vec3* out, double u, double v, const Vec3& a, const Vec3& b, const Vec3& c);
Vec2 InterpolateTriangle(Vec2* out, double u, double v, const Vec2& a, const Vec2& b, const Vec2& c);

// The unsigned angle between two directions in radians, in [0, pi] (float).
float AngleDifference(float a, float b);
