// 2-D and 3-D vectors of the 32-bit module's maths library: doubles unless a name ends in F.
// A routine that produces a vector returns it; routines named InPlace or Raw change the
// vector they are given. Negation flips the sign bit, so -0.0 comes from 0.0.
#pragma once

#include "mathlib/VectorRecords.h"

// 2-D.
Vec2 MakeVec2(double x, double y);
Vec2 Vec2Assign(const Vec2* src);
Vec2 Vec2Add3(Vec2 a, Vec2 b, Vec2 c);  // (b + a) + c
Vec2 Vec2Sub3(Vec2 a, Vec2 b, Vec2 c);  // a - b - c
double Distance2(double x0, double y0, double x1, double y1);
double Dot2(double ax, double ay, double bx, double by);
double Length2(double x, double y);
Vec2 Midpoint2(Vec2 a, Vec2 b);
// a + (b - a) t. The engine's Lerp2 takes t first and works on sub-pixel offsets.
Vec2 Lerp2(Vec2 a, Vec2 b, double t);
Vec2 Vec2WeightedSum(Vec2 a, Vec2 b, double s, double t);  // a s + b t
Vec2 SquareComponents2(double x, double y);
Vec2 Floor2(double x, double y);
Vec2 Fract2(double x, double y);  // x - floor(x), y - floor(y)
// Each component 1 when above 0, -1 when below, else 0 (zeros of either sign and NaN).
Vec2 Sign2(double x, double y);
// The rows of the 2x2 rotation by angle: cos, -sin / sin, cos.
void RotationMatrix2(double out[4], double angle);

// 3-D.
Vec3 Vec3Splat(double s);
Vec3 Vec3Delta(Vec3 a, Vec3 b);         // b - a
Vec3 Vec3Add3(Vec3 a, Vec3 b, Vec3 c);  // (b + a) + c
Vec3 Negate3(Vec3 v);
Vec3 Midpoint3(Vec3 a, Vec3 b);
Vec3 Lerp3(Vec3 a, Vec3 b, double t);
Vec3 Lerp3T(double t, Vec3 a, Vec3 b);
Vec3 Lerp3PerComponent(Vec3 a, Vec3 b, Vec3 t);
Vec3 Cross3(Vec3 a, Vec3 b);
// v / |v|; the zero vector stays (0, 0, 0).
Vec3 Normalize3(Vec3 v);
// The unit vector of v scaled to len; a zero v gives 0 * len in each component.
Vec3 Vec3WithLength(Vec3 v, double len);
// The unit vector from a to b; (0, 0, 0) when they coincide.
Vec3 UnitVectorBetween3(Vec3 a, Vec3 b);
Vec3 Pow3(Vec3 v, Vec3 e);
Vec3 Pow3Scalar(Vec3 v, double e);
// v mirrored in the plane with normal n: v - n (2 (v . n)); n need not be of unit length.
Vec3 Reflect3(Vec3 v, Vec3 n);
Vec3 Reflect3F(const Vec3F* v, const Vec3F* n);  // widened to double first
Vec3 Sign3(double x, double y, double z);

// In-place normalisers. Each has its own rounding sequence; they are not interchangeable.
// An exactly zero squared length gives (0, 0, 1) where a test is made; the Raw forms make
// none and leave non-finite components.
void NormalizeInPlace3(Vec3* v);
void NormalizeInPlace3F(Vec3F* v);      // factor 1 / float(sqrt(s)), taken in float
void NormalizeInPlace3FWide(Vec3F* v);  // factor float(1 / sqrt(s)), taken in double
void NormalizeRaw2F(float v[2]);
void NormalizeRaw3F(Vec3F* v);
