// Rotation builders of the 32-bit module's maths library. Doubles unless a name ends in F;
// radians; Matrix4 / Matrix4F are row-major and act on column vectors.
// Mind the argument roles: the RotationBetween forms carry their second vector onto their
// first (m b = a), RotationFromTo its first onto its second (m from = to).
#pragma once

#include "mathlib/Matrices.h"
#include "mathlib/VectorRecords.h"

// Right-handed rotation by angle about axis (taken as given, not normalised); all 16 entries.
void AxisAngleMatrix4(const Vec3* axis, double angle, Matrix4* m);
void AxisAngleMatrix4F(const Vec3F* axis, float angle, Matrix4F* m);
// The 3x3 part of m with m b = a, for unit a and b; not finite for b = -a. Only the 3x3 part
// is written.
void RotationBetween(const Vec3* a, const Vec3* b, Matrix4* m);
// In float, by two reflections when a and b are nearly parallel (finite for b = -a too).
void RotationBetweenF(const Vec3F* a, const Vec3F* b, Matrix4F* m);
// Composed through a halfway vector when a and b are nearly parallel. Still not finite for
// b = -a along the z axis.
void RotationBetweenStable(const Vec3* a, const Vec3* b, Matrix4* m);
// Through the double form; entries 11-15 of m keep their values.
void RotationBetweenStableF(const Vec3F* a, const Vec3F* b, Matrix4F* m);
// All 16 entries of the rotation with m from = to (as directions; neither need be unit).
void RotationFromTo(const Vec3* from, const Vec3* to, Matrix4* m);
// a turned toward b by the fraction t of the angle between them, normalised; a itself for t = 0.
void RotateToward(const Vec3* a, const Vec3* b, Vec3* out, double t);
// p turned about the axis through centre by -angle (the transpose of AxisAngleMatrix4's turn).
Vec3 RotateAboutPivot(Vec3 centre, Vec3 axis, double angle, Vec3 p);
// v turned about the y axis: z' = z cos a - x sin a, x' = z sin a + x cos a.
void RotateAboutY(Vec3* v, double angle);
