/*
 * Small vector helpers on Vec2, Vec3 and Vec3F. Each is a pure function of its arguments except
 * the in-place normalisers, which overwrite the vector they are given. Zero length is handled
 * three ways: Normalize3 returns the zero vector, the NormalizeInPlace forms substitute (0,0,1),
 * and the Raw forms make no test. The float normalisers differ in where the reciprocal root is
 * rounded.
 */
#include "mathlib/Vectors.h"

#include <cmath>

Vec2 MakeVec2(double x, double y) {
    return Vec2{x, y};
}

Vec2 Vec2Assign(const Vec2* src) {
    return *src;
}

Vec2 Vec2Add3(Vec2 a, Vec2 b, Vec2 c) {
    // Formed as (b + a) + c, the same order as Vec3Add3; another order can round differently.
    return Vec2{(b.x + a.x) + c.x, (b.y + a.y) + c.y};
}

Vec2 Vec2Sub3(Vec2 a, Vec2 b, Vec2 c) {
    return Vec2{a.x - b.x - c.x, a.y - b.y - c.y};
}

double Distance2(double x0, double y0, double x1, double y1) {
    const double dx = x0 - x1;
    const double dy = y0 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double Dot2(double ax, double ay, double bx, double by) {
    return ax * bx + ay * by;
}

double Length2(double x, double y) {
    return std::sqrt(x * x + y * y);
}

Vec2 Midpoint2(Vec2 a, Vec2 b) {
    return Vec2{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

Vec2 Lerp2(Vec2 a, Vec2 b, double t) {
    return Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vec2 Vec2WeightedSum(Vec2 a, Vec2 b, double s, double t) {
    return Vec2{a.x * s + b.x * t, a.y * s + b.y * t};
}

Vec2 SquareComponents2(double x, double y) {
    return Vec2{x * x, y * y};
}

Vec2 Floor2(double x, double y) {
    return Vec2{std::floor(x), std::floor(y)};
}

Vec2 Fract2(double x, double y) {
    // For finite x the result lies in [0, 1), so -1.25 gives 0.75.
    return Vec2{x - std::floor(x), y - std::floor(y)};
}

namespace {

// Comparisons, not the sign bit: NaN and both zeros give 0.
double SignOf(double v) {
    if (v > 0.0) return 1.0;
    if (v < 0.0) return -1.0;
    return 0.0;
}

double Length3(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

}  // namespace

Vec2 Sign2(double x, double y) {
    return Vec2{SignOf(x), SignOf(y)};
}

// Read as rows (c, -s) and (s, c) acting on a column vector, it turns counter-clockwise: angle
// pi/2 carries (1,0) to (0,1).
void RotationMatrix2(double out[4], double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    out[0] = c;
    out[1] = -s;
    out[2] = s;
    out[3] = c;
}

Vec3 Vec3Splat(double s) {
    return Vec3{s, s, s};
}

// Points from a to b: the result is b - a, not a - b.
Vec3 Vec3Delta(Vec3 a, Vec3 b) {
    return Vec3{b.x - a.x, b.y - a.y, b.z - a.z};
}

Vec3 Vec3Add3(Vec3 a, Vec3 b, Vec3 c) {
    return Vec3{(b.x + a.x) + c.x, (b.y + a.y) + c.y, (b.z + a.z) + c.z};
}

Vec3 Negate3(Vec3 v) {
    return Vec3{-v.x, -v.y, -v.z};
}

Vec3 Midpoint3(Vec3 a, Vec3 b) {
    return Vec3{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}

Vec3 Lerp3(Vec3 a, Vec3 b, double t) {
    return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vec3 Lerp3T(double t, Vec3 a, Vec3 b) {
    return Lerp3(a, b, t);
}

Vec3 Lerp3PerComponent(Vec3 a, Vec3 b, Vec3 t) {
    return Vec3{a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y, a.z + (b.z - a.z) * t.z};
}

Vec3 Cross3(Vec3 a, Vec3 b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normalize3(Vec3 v) {
    const double length = Length3(v);
    // Only exact zero is caught. A vector whose squared length underflows to 0 also lands here and
    // returns the zero vector.
    if (length == 0.0) return Vec3{0.0, 0.0, 0.0};
    const double inverse = 1.0 / length;
    return Vec3{v.x * inverse, v.y * inverse, v.z * inverse};
}

Vec3 Vec3WithLength(Vec3 v, double len) {
    // A zero v gives the zero vector whatever len is.
    const Vec3 unit = Normalize3(v);
    return Vec3{unit.x * len, unit.y * len, unit.z * len};
}

Vec3 UnitVectorBetween3(Vec3 a, Vec3 b) {
    return Normalize3(Vec3Delta(a, b));
}

Vec3 Pow3(Vec3 v, Vec3 e) {
    return Vec3{std::pow(v.x, e.x), std::pow(v.y, e.y), std::pow(v.z, e.z)};
}

Vec3 Pow3Scalar(Vec3 v, double e) {
    return Vec3{std::pow(v.x, e), std::pow(v.y, e), std::pow(v.z, e)};
}

Vec3 Reflect3(Vec3 v, Vec3 n) {
    // This is a mirror in the plane with normal n only when n is unit. For example, v(1,-1,0) and
    // n(0,1,0) give k = -2 and (1,1,0).
    const double k = 2.0 * (v.x * n.x + v.y * n.y + v.z * n.z);
    return Vec3{v.x - n.x * k, v.y - n.y * k, v.z - n.z * k};
}

Vec3 Reflect3F(const Vec3F* v, const Vec3F* n) {
    // Both arguments are widened to double, and the result is a double Vec3.
    return Reflect3(Vec3{v->x, v->y, v->z}, Vec3{n->x, n->y, n->z});
}

Vec3 Sign3(double x, double y, double z) {
    return Vec3{SignOf(x), SignOf(y), SignOf(z)};
}

void NormalizeInPlace3(Vec3* v) {
    const double s = v->x * v->x + v->y * v->y + v->z * v->z;
    if (s == 0.0) {
        *v = Vec3{0.0, 0.0, 1.0};
        return;
    }
    // One reciprocal and three multiplications instead of three divisions.
    const double factor = 1.0 / std::sqrt(s);
    v->x *= factor;
    v->y *= factor;
    v->z *= factor;
}

namespace {

float SquaredLengthF(const Vec3F* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

// 1 / sqrt(s) in double, rounded to float.
float WideInverseRoot(float s) {
    return static_cast<float>(1.0 / std::sqrt(static_cast<double>(s)));
}

void ScaleF(Vec3F* v, float factor) {
    v->x *= factor;
    v->y *= factor;
    v->z *= factor;
}

}  // namespace

void NormalizeInPlace3F(Vec3F* v) {
    const float s = SquaredLengthF(v);
    if (s == 0.0f) {
        *v = Vec3F{0.0f, 0.0f, 1.0f};
        return;
    }
    // The root is taken in double, rounded to float, then inverted in float.
    // NormalizeInPlace3FWide rounds 1/sqrt only once, so the two can differ in the last bit.
    const float root = static_cast<float>(std::sqrt(static_cast<double>(s)));
    ScaleF(v, 1.0f / root);
}

void NormalizeInPlace3FWide(Vec3F* v) {
    const float s = SquaredLengthF(v);
    if (s == 0.0f) {
        *v = Vec3F{0.0f, 0.0f, 1.0f};
        return;
    }
    ScaleF(v, WideInverseRoot(s));
}

void NormalizeRaw2F(float v[2]) {
    const float s = v[0] * v[0] + v[1] * v[1];
    // No zero test here: a zero vector gives 1/sqrt(0) = inf, and its components become 0 * inf =
    // NaN.
    const float factor = WideInverseRoot(s);
    v[0] *= factor;
    v[1] *= factor;
}

void NormalizeRaw3F(Vec3F* v) {
    // Behaves as NormalizeRaw2F in three components, with the squared length summed in float and
    // no zero test.
    ScaleF(v, WideInverseRoot(SquaredLengthF(v)));
}
