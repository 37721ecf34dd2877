/*
 * Builds rotation matrices from an axis and angle or from a pair of directions, and turns vectors
 * with them. AxisAngleMatrix4 fills all sixteen entries from quaternion components; the pair
 * routines write only the 3x3 part with a closed form, and for nearly parallel directions use two
 * reflections (float) or two closed-form steps through an intermediate vector (double).
 * RotateToward and RotateAboutPivot apply the transpose of the matrix they build.
 */
#include "mathlib/Rotations.h"

#include <algorithm>
#include <cmath>

#include "mathlib/Complex.h"
#include "mathlib/Vectors.h"

namespace {

constexpr int Part3[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Unit(Vec3 v) {
    NormalizeInPlace3(&v);
    return v;
}

// The closed form for unit a, b: v = b x a, e = a . b, h = 1 / (1 + e), rows in r.
void ClosedForm(Vec3 v, double e, double h, double r[9]) {
    // r = e I + [v]x + h v v^T with v = b x a maps b onto a, and its transpose a onto b: a = (1,
    // 0, 0), b = (0, 1, 0) give v = (0, 0, -1), e = 0, h = 1 and rows (0, 1, 0), (-1, 0, 0), (0,
    // 0, 1).
    r[0] = e + h * v.x * v.x;
    r[1] = h * v.x * v.y - v.z;
    r[2] = h * v.x * v.z + v.y;
    r[3] = h * v.x * v.y + v.z;
    r[4] = e + h * v.y * v.y;
    r[5] = h * v.y * v.z - v.x;
    r[6] = h * v.x * v.z - v.y;
    r[7] = h * v.y * v.z + v.x;
    r[8] = e + h * v.z * v.z;
}

// The axis for turning u onto w: u x w, or, when that is exactly zero and they point opposite
// ways, an axis perpendicular to u ((0, 0, 1) where u lies in the xy plane), normalised.
Vec3 TurnAxis(Vec3 u, Vec3 w, double cosine) {
    Vec3 axis = Cross3(u, w);
    if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0 && cosine < 0.0 && u.z != 0.0) axis = Vec3{0.0, u.z, -u.y};
    NormalizeInPlace3(&axis);
    return axis;
}

// acos of the cosine between a and b; rounding may carry the dot of unit vectors beyond +-1.
double AngleBetween(Vec3 a, Vec3 b, double* cosine) {
    *cosine = std::clamp(Dot(Unit(a), Unit(b)), -1.0, 1.0);
    return std::acos(*cosine);
}

}  // namespace

void AxisAngleMatrix4(const Vec3* axis, double angle, Matrix4* m) {
    // The axis is not normalised here, so its length enters every entry. Axis (0, 0, 1) and angle
    // pi/2 give rows (0, -1, 0), (1, 0, 0), (0, 0, 1), turning x onto y.
    const double s = std::sin(angle / 2.0), w = std::cos(angle / 2.0);
    const double x = axis->x * s, y = axis->y * s, z = axis->z * s;
    double* r = m->m;
    r[0] = 1.0 - (2.0 * z * z + 2.0 * y * y);
    r[1] = 2.0 * x * y - 2.0 * z * w;
    r[2] = 2.0 * x * z + 2.0 * y * w;
    r[4] = 2.0 * x * y + 2.0 * z * w;
    r[5] = 1.0 - (2.0 * z * z + 2.0 * x * x);
    r[6] = 2.0 * y * z - 2.0 * x * w;
    r[8] = 2.0 * x * z - 2.0 * y * w;
    r[9] = 2.0 * y * z + 2.0 * x * w;
    r[10] = 1.0 - (2.0 * y * y + 2.0 * x * x);
    r[3] = r[7] = r[11] = r[12] = r[13] = r[14] = 0.0;
    r[15] = 1.0;
}

void AxisAngleMatrix4F(const Vec3F* axis, float angle, Matrix4F* m) {
    const Vec3 wide{axis->x, axis->y, axis->z};
    Matrix4 d;
    AxisAngleMatrix4(&wide, angle, &d);
    for (int k = 0; k < 16; ++k) m->m[k] = static_cast<float>(d.m[k]);
}

void RotationBetween(const Vec3* a, const Vec3* b, Matrix4* m) {
    const double e = Dot(*a, *b);
    double r[9];
    ClosedForm(Cross3(*b, *a), e, 1.0 / (1.0 + e), r);
    for (int k = 0; k < 9; ++k) m->m[Part3[k]] = r[k];
}

void RotationBetweenF(const Vec3F* a, const Vec3F* b, Matrix4F* m) {
    const Vec3F vf{b->y * a->z - b->z * a->y, b->z * a->x - b->x * a->z, b->x * a->y - b->y * a->x};
    const float ef = b->x * a->x + b->y * a->y + b->z * a->z;
    const double e = ef;
    float r[9];
    if (std::fabs(e) > 0.9999) {
        // Nearly parallel: two reflections through an axis p far from b.
        Vec3F p{0.0f, 0.0f, 1.0f};
        const float bx = std::fabs(b->x), by = std::fabs(b->y), bz = std::fabs(b->z);
        // p becomes the coordinate axis of b's smallest-magnitude component, so it stays far from
        // b and, since a is nearly parallel or opposite to b, far from a too.
        if (by > bx) {
            if (bz > bx) p = Vec3F{1.0f, 0.0f, 0.0f};
        } else if (bz > by) {
            p = Vec3F{0.0f, 1.0f, 0.0f};
        }
        const float u[3] = {p.x - b->x, p.y - b->y, p.z - b->z};
        const float w[3] = {p.x - a->x, p.y - a->y, p.z - a->z};
        const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
        const float ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        const float wu = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
        const float c1 = static_cast<float>(2.0 / static_cast<double>(uu));
        const float c2 = static_cast<float>(2.0 / static_cast<double>(ww));
        const float c3 = wu * c1 * c2;
        // r = (I - c2 w w^T)(I - c1 u u^T): for unit a and b the reflection along u = p - b swaps
        // b and p and the one along w = p - a swaps p and a, so b reaches a as in the closed form.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[3 * i + j] = (i == j ? 1.0f : 0.0f) - c1 * u[i] * u[j] - c2 * w[i] * w[j] + c3 * w[i] * u[j];
    } else {
        double rd[9];
        ClosedForm(Vec3{vf.x, vf.y, vf.z}, e, 1.0 / (e + 1.0), rd);
        for (int k = 0; k < 9; ++k) r[k] = static_cast<float>(rd[k]);
    }
    for (int k = 0; k < 9; ++k) m->m[Part3[k]] = r[k];
}

void RotationBetweenStable(const Vec3* a, const Vec3* b, Matrix4* m) {
    const double e = Dot(*a, *b);
    if (std::fabs(e) <= 0.9999999) {
        RotationBetween(a, b, m);
        return;
    }
    // Nearly parallel: go through a vector well away from both.
    Vec3 h{a->x + (b->x - a->x) * 0.5, a->y + (b->y - a->y) * 0.5, a->z + (b->z - a->z) * 0.5};
    // When a and b nearly coincide the midpoint is almost a itself, so a's cycled components take
    // its place.
    if (Dot(h, h) > 0.9999999) h = Vec3{a->y, a->z, a->x};
    NormalizeInPlace3(&h);
    Matrix4 ah, hb;
    RotationBetween(a, &h, &ah);
    RotationBetween(&h, b, &hb);
    // R(a, h) R(h, b) takes b to h and then h to a; only the 3x3 parts of ah and hb are read.
    MultiplyMatrix3(&ah, &hb, m);
}

void RotationBetweenStableF(const Vec3F* a, const Vec3F* b, Matrix4F* m) {
    const Vec3 wa{a->x, a->y, a->z}, wb{b->x, b->y, b->z};
    Matrix4 d{};
    // Entries 3 and 7 lie within 0-10 but are not written by RotationBetweenStable, so copying
    // them in carries them through the write-back; entries 11-15 are never touched.
    for (int k = 0; k <= 10; ++k) d.m[k] = m->m[k];
    RotationBetweenStable(&wa, &wb, &d);
    for (int k = 0; k <= 10; ++k) m->m[k] = static_cast<float>(d.m[k]);
}

void RotationFromTo(const Vec3* from, const Vec3* to, Matrix4* m) {
    double cosine;
    const double angle = AngleBetween(*from, *to, &cosine);
    const Vec3 axis = TurnAxis(*from, *to, cosine);
    AxisAngleMatrix4(&axis, angle, m);
}

void RotateToward(const Vec3* a, const Vec3* b, Vec3* out, double t) {
    double cosine;
    const double angle = AngleBetween(*a, *b, &cosine);
    // b x a with the transpose below turns a toward b.
    Vec3 axis = Cross3(*b, *a);
    if (axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) axis = TurnAxis(*a, *b, cosine);
    NormalizeInPlace3(&axis);
    // t == 0 returns a as passed, unnormalised; every other t normalises the result, and t = 1
    // gives b's direction.
    if (t == 0.0) {
        *out = *a;
        return;
    }
    Matrix4 M;
    AxisAngleMatrix4(&axis, angle * t, &M);
    Vec3 r;
    TransposeTransform3(a, &M, &r);
    NormalizeInPlace3(&r);
    *out = r;
}

Vec3 RotateAboutPivot(Vec3 centre, Vec3 axis, double angle, Vec3 p) {
    Matrix4 M;
    AxisAngleMatrix4(&axis, angle, &M);
    // The transpose turns by -angle about a unit axis: axis (0, 0, 1), angle pi/2 and the centre
    // at the origin take (1, 0, 0) to (0, -1, 0).
    const Vec3 r = TransposeTransformXYZ(p.x - centre.x, p.y - centre.y, p.z - centre.z, &M);
    return Vec3{centre.x + r.x, centre.y + r.y, centre.z + r.z};
}

void RotateAboutY(Vec3* v, double angle) {
    // (z + i x) e^(i angle) gives z' = z cos - x sin and x' = z sin + x cos, leaving y alone:
    // angle pi/2 takes (0, 0, 1) to (1, 0, 0).
    const Complex r = ComplexMultiply(Complex{v->z, v->x}, ComplexFromAngle(angle));
    v->z = r.re;
    v->x = r.im;
}
