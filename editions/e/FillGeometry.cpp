/*
 * Edition E's small geometry routines: point copies and lifts, unit vectors, barycentric weights
 * with an optional inside test, triangle interpolation, and the shorter way between two angles.
 * Routines taking an out pointer write their result there and return the same value, so
 * InterpolateTriangle works through the 3-D form and keeps x and y.
 */
#include "editions/e/FillGeometry.h"

#include <cmath>

Vec2 Vec2Copy(Vec2* out, const Vec2& src) {
    *out = src;
    return *out;
}

Vec3 Vec3FromVec2(Vec3* out, const Vec2& src) {
    *out = Vec3{src.x, src.y, 0.0};
    return *out;
}

Vec2 UnitVectorBetween(const Vec2& from, const Vec2& to) {
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Coincident points give a fixed direction instead of a division by a zero length.
    if (dx == 0.0 && dy == 0.0) return Vec2{1.0, 0.0};
    const double length = std::sqrt(dx * dx + dy * dy);
    return Vec2{dx / length, dy / length};
}

bool BarycentricWeights(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c, double weights[3],
                        bool insideTest) {
    // d is the cross product of b - a and c - a; the three numerators sum to d, so the weights sum
    // to 1.
    const double d = (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
    weights[0] = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / d;
    weights[1] = ((a.y - p.y) * (c.x - p.x) - (a.x - p.x) * (c.y - p.y)) / d;
    weights[2] = ((a.x - p.x) * (b.y - p.y) - (a.y - p.y) * (b.x - p.x)) / d;
    if (!insideTest) return true;
    // Points on an edge shared by two triangles count for both despite rounding.
    constexpr double tolerance = -1e-6;
    return weights[0] >= tolerance && weights[1] >= tolerance && weights[2] >= tolerance;
}

Vec3 InterpolateTriangle3D(Vec3* out, double u, double v, const Vec3& a, const Vec3& b, const Vec3& c) {
    *out = Vec3{a.x + (b.x - a.x) * u + (c.x - a.x) * v, a.y + (b.y - a.y) * u + (c.y - a.y) * v,
                a.z + (b.z - a.z) * u + (c.z - a.z) * v};
    return *out;
}

Vec2 InterpolateTriangle(Vec2* out, double u, double v, const Vec2& a, const Vec2& b, const Vec2& c) {
    Vec3 a3, b3, c3, r3;
    Vec3FromVec2(&a3, a);
    Vec3FromVec2(&b3, b);
    Vec3FromVec2(&c3, c);
    // With u and v the weights of b and c, this equals weights[0] a + weights[1] b + weights[2] c.
    InterpolateTriangle3D(&r3, u, v, a3, b3, c3);
    return Vec2Copy(out, Vec2{r3.x, r3.y});
}

float AngleDifference(float a, float b) {
    const float d = std::fabs(a - b);
    // The way round the other side of the circle, rounded to float before the comparison.
    const float other = static_cast<float>(6.283185307 - static_cast<double>(d));
    return other > d ? d : other;
}
