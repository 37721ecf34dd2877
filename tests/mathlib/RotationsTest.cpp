// Rotations: one property, "m maps b onto a", run through the four RotationBetween forms over
// generic, nearly parallel and opposite pairs; the entries each form must leave alone; and
// RotationFromTo / RotateToward on equal, opposite and non-unit vectors, where a dot product
// beyond +-1 or a fallback axis along the vector itself would break them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mathlib/Rotations.h"
#include "tests/mathlib/FloatBits.h"

namespace {

// -777.25 is exact in both float and double, so an entry left alone by a float form still compares
// equal after widening.
constexpr double Pi = 3.141592653589793;
constexpr double Sentinel = -777.25;

// Unit divides by the length, so a zero vector would yield NaN.
Vec3 Unit(Vec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vec3{v.x / l, v.y / l, v.z / l};
}

// m is read as four rows of four, and only the upper-left 3x3 is used. Entries 3, 7, 11 and 12 to
// 15 never affect the result.
Vec3 Apply(const double* m, Vec3 v) {
    return Vec3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

// Only the nine rotation entries are checked. The rest keep the Sentinel in the RotationBetween
// forms, and that is finite anyway.
bool AllFinite(const double* m) {
    for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        if (!std::isfinite(m[k])) return false;
    return true;
}

// b turned from a by angle about an axis perpendicular to a.
Vec3 Turned(Vec3 a, double angle) {
    // a · p = a.x(a.y - a.z) + a.y(a.z - a.x) + a.z(a.x - a.y) = 0. p is zero only when all of a's
    // components are equal.
    const Vec3 p = Unit(Vec3{a.y - a.z, a.z - a.x, a.x - a.y});  // perpendicular to a
    // For a unit a, b = a cos + p sin is unit and lies exactly angle away from a.
    return Vec3{a.x * std::cos(angle) + p.x * std::sin(angle), a.y * std::cos(angle) + p.y * std::sin(angle),
                a.z * std::cos(angle) + p.z * std::sin(angle)};
}

// Each entry wraps one library form: build gets the 16 entries pre-set to Sentinel, tolerance
// bounds the mapping error, finiteForOppositeZ says whether the (0,0,1)/(0,0,-1) pair yields a
// finite matrix, and untouched lists the indices that must keep Sentinel.
struct Form {
    const char* name;
    std::function<void(Vec3, Vec3, double*)> build;  // the 16 entries, filled with Sentinel first
    double tolerance;
    bool finiteForOppositeZ;
    std::vector<int> untouched;
};

const Form Forms[] = {
    {"RotationBetween",
     [](Vec3 a, Vec3 b, double* out) {
         Matrix4 m;
         for (double& e : m.m) e = Sentinel;
         RotationBetween(&a, &b, &m);
         for (int k = 0; k < 16; ++k) out[k] = m.m[k];
     },
     1e-12, false, {3, 7, 11, 12, 13, 14, 15}},
    {"RotationBetweenStable",
     [](Vec3 a, Vec3 b, double* out) {
         Matrix4 m;
         for (double& e : m.m) e = Sentinel;
         RotationBetweenStable(&a, &b, &m);
         for (int k = 0; k < 16; ++k) out[k] = m.m[k];
     },
     1e-12, false, {3, 7, 11, 12, 13, 14, 15}},
    {"RotationBetweenF",
     [](Vec3 a, Vec3 b, double* out) {
         // The float forms round the double inputs to float and widen the results, which is why
         // their tolerance is 2e-5.
         const Vec3F af{float(a.x), float(a.y), float(a.z)}, bf{float(b.x), float(b.y), float(b.z)};
         Matrix4F m;
         for (float& e : m.m) e = static_cast<float>(Sentinel);
         RotationBetweenF(&af, &bf, &m);
         for (int k = 0; k < 16; ++k) out[k] = m.m[k];
     },
     2e-5, true, {3, 7, 11, 12, 13, 14, 15}},
    {"RotationBetweenStableF",
     [](Vec3 a, Vec3 b, double* out) {
         const Vec3F af{float(a.x), float(a.y), float(a.z)}, bf{float(b.x), float(b.y), float(b.z)};
         Matrix4F m;
         for (float& e : m.m) e = static_cast<float>(Sentinel);
         RotationBetweenStableF(&af, &bf, &m);
         for (int k = 0; k < 16; ++k) out[k] = m.m[k];
     },
     2e-5, false, {3, 7, 11, 12, 13, 14, 15}},
};

TEST(RotationBetween, MapsBOntoA) {
    const Vec3 a = Unit(Vec3{0.3, -0.5, 0.8});
    struct Pair {
        const char* name;
        Vec3 a, b;
        bool oppositeAlongZ;
    };
    // The nearly parallel pairs at 0.003 and 0.0003 rad make the cross product of a and b small.
    const Pair pairs[] = {
        {"generic", a, Unit(Vec3{-0.6, 0.2, 0.4}), false},
        {"0.003 rad", a, Turned(a, 0.003), false},
        {"0.0003 rad", a, Turned(a, 0.0003), false},
        {"equal", a, a, false},
        {"opposite, off the axes", a, Vec3{-a.x, -a.y, -a.z}, false},
        {"opposite along z", Vec3{0, 0, 1}, Vec3{0, 0, -1}, true},
    };
    for (const Form& form : Forms) {
        for (const Pair& p : pairs) {
            SCOPED_TRACE(::testing::Message() << form.name << ", " << p.name);
            double m[16];
            form.build(p.a, p.b, m);
            for (int k : form.untouched) EXPECT_EQ(m[k], Sentinel) << "entry " << k;
            // Exact negation holds for both opposite pairs here, since they are built by negating
            // a component by component.
            const bool opposite = p.a.x == -p.b.x && p.a.y == -p.b.y && p.a.z == -p.b.z;
            const bool plain = std::string(form.name) == "RotationBetween";
            // Trace: plain RotationBetween is expected to be non-finite on both opposite pairs.
            // The Stable forms are non-finite only on the z pair, and RotationBetweenF is finite
            // on all pairs.
            if ((opposite && plain) || (p.oppositeAlongZ && !form.finiteForOppositeZ)) {
                EXPECT_FALSE(AllFinite(m));  // kept as it is: no axis is chosen for these
                continue;
            }
            // ASSERT_TRUE returns from the whole test, so any later forms and pairs are skipped.
            ASSERT_TRUE(AllFinite(m));
            const Vec3 r = Apply(m, p.b);
            EXPECT_NEAR(r.x, p.a.x, form.tolerance);
            EXPECT_NEAR(r.y, p.a.y, form.tolerance);
            EXPECT_NEAR(r.z, p.a.z, form.tolerance);
            // A rotation: orthonormal rows.
            const Vec3 r0{m[0], m[1], m[2]}, r1{m[4], m[5], m[6]};
            // Only row 0's length and the orthogonality of rows 0 and 1 are checked, with ten
            // times the mapping tolerance.
            EXPECT_NEAR(r0.x * r0.x + r0.y * r0.y + r0.z * r0.z, 1.0, 10 * form.tolerance);
            EXPECT_NEAR(r0.x * r1.x + r0.y * r1.y + r0.z * r1.z, 0.0, 10 * form.tolerance);
        }
    }
}

TEST(AxisAngleMatrix4, RightHandedAndComplete) {
    const Vec3 z{0, 0, 1};
    Matrix4 m;
    for (double& e : m.m) e = Sentinel;
    // A quarter turn about +z maps x onto y. Unlike RotationBetween, all 16 entries are written:
    // zeros at 3, 7, 11 and 12 to 14, and 1 at 15.
    AxisAngleMatrix4(&z, Pi / 2, &m);
    const Vec3 r = Apply(m.m, Vec3{1, 0, 0});
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(r.y, 1.0);
    EXPECT_DOUBLE_EQ(r.z, 0.0);
    for (int k : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m.m[k], 0.0);
    EXPECT_EQ(m.m[15], 1.0);
    // The axis is taken as given: a doubled axis is not a rotation.
    const Vec3 z2{0, 0, 2};
    AxisAngleMatrix4(&z2, Pi / 2, &m);
    // With z = 2, 1 - (1 - cos)(y² + z²) = 1 - 1·4 = -3.
    EXPECT_NEAR(m.m[0], -3.0, 1e-15);

    const Vec3F zf{0, 0, 1};
    Matrix4F f;
    AxisAngleMatrix4F(&zf, static_cast<float>(Pi / 2), &f);
    // Entry 4, row 1 column 0, is sin(π/2). It is checked to 1e-7 because the float angle is
    // rounded.
    EXPECT_NEAR(f.m[4], 1.0f, 1e-7f);
    EXPECT_EQ(f.m[15], 1.0f);
}

TEST(RotateAboutPivot, TurnsTheOtherWay) {
    // The same quarter turn about +z maps (1,0,0) to (0,-1,0), the opposite sense from
    // AxisAngleMatrix4.
    const Vec3 r = RotateAboutPivot(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Pi / 2, Vec3{1, 0, 0});
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(r.y, -1.0);
    // The offset from the pivot is (1,0,2). It turns to (0,-1,2), and adding the pivot (1,1,5)
    // gives (1,0,7).
    const Vec3 s = RotateAboutPivot(Vec3{1, 1, 5}, Vec3{0, 0, 1}, Pi / 2, Vec3{2, 1, 7});
    EXPECT_NEAR(s.x, 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(s.y, 0.0);
    EXPECT_DOUBLE_EQ(s.z, 7.0);
}

TEST(RotateAboutY, ThroughComplexProduct) {
    Vec3 v{1, 2, 0};
    // The formulas are the product (z + ix)(cos + i sin). For v = (1,2,0), z' = 0 - 1 = -1 and x'
    // = 0 + 0 = 0, while y is untouched.
    RotateAboutY(&v, Pi / 2);  // z' = z cos - x sin, x' = z sin + x cos
    EXPECT_DOUBLE_EQ(v.z, -1.0);
    EXPECT_NEAR(v.x, 0.0, 1e-15);
    EXPECT_EQ(v.y, 2.0);
}

// from is normalised before applying m, because RotationFromTo accepts vectors of any length and
// the check compares unit vectors.
Vec3 MapByFromTo(Vec3 from, Vec3 to) {
    Matrix4 m;
    RotationFromTo(&from, &to, &m);
    return Apply(m.m, Unit(from));
}

TEST(RotationFromTo, MapsFromOntoTo) {
    struct Case {
        const char* name;
        Vec3 from, to;
        double tolerance;
    };
    // A tolerance of 0 in the equal case demands an exact map, even where the dot product of the
    // normalised copies rounds above 1.
    const Case cases[] = {
        {"generic, not unit", {2, 0, 0}, {0, 0, 3}, 1e-15},
        {"equal, dot rounds above 1", {0.37, -2.6, 1.54}, {0.37, -2.6, 1.54}, 0},
        {"opposite along z", {0, 0, 1}, {0, 0, -1}, 1e-15},
        {"opposite along x", {1, 0, 0}, {-1, 0, 0}, 1e-15},
        // acos near -1 turns a dot product one ulp above -1 into an angle 2e-8 short of pi.
        {"opposite, off the axes", {0.3, -1.2, 2}, {-0.3, 1.2, -2}, 1e-7},
        {"opposite, off the axes, scaled", {0.3, -1.2, 2}, {-0.6, 2.4, -4}, 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 r = MapByFromTo(c.from, c.to), u = Unit(c.to);
        EXPECT_NEAR(r.x, u.x, c.tolerance);
        EXPECT_NEAR(r.y, u.y, c.tolerance);
        EXPECT_NEAR(r.z, u.z, c.tolerance);
    }
    const Vec3 v{0.37, -2.6, 1.54};
    Matrix4 m;
    RotationFromTo(&v, &v, &m);
    // k % 5 == 0 picks 0, 5, 10 and 15, so equal vectors must give the identity exactly in every
    // entry.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(m.m[k], k % 5 == 0 ? 1.0 : 0.0) << "entry " << k;
    // Opposite vectors in the xy plane keep the half turn about z.
    const Vec3 x{1, 0, 0}, mx{-1, 0, 0};
    RotationFromTo(&x, &mx, &m);
    // m[5] = -1 and m[10] = 1 flip y and keep z. A half turn about y would instead give m[5] = 1
    // and m[10] = -1.
    EXPECT_NEAR(m.m[5], -1.0, 1e-15);
    EXPECT_NEAR(m.m[10], 1.0, 1e-15);
}

TEST(RotateToward, FractionOfTheAngle) {
    struct Case {
        const char* name;
        Vec3 a, b;
        double t;
        Vec3 expected;
    };
    const Vec3 e = Unit(Vec3{0.37, -2.6, 1.54});
    // "Non-unit, halfway" runs from 3x to 0.5y, a right angle, so t = 0.5 gives 45°, (√0.5, √0.5,
    // 0). Results are unit length whatever the input lengths.
    const Case cases[] = {
        {"equal unit vectors", e, e, 0.5, e},
        {"opposite along z, all the way", {0, 0, 2}, {0, 0, -1}, 1.0, {0, 0, -1}},
        {"non-unit, halfway", {3, 0, 0}, {0, 0.5, 0}, 0.5, {std::sqrt(0.5), std::sqrt(0.5), 0}},
        {"non-unit, all the way", {3, 0, 0}, {0, 0.5, 0}, 1.0, {0, 1, 0}},
        {"opposite in the xy plane, halfway", {1, 0, 0}, {-1, 0, 0}, 0.5, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 out{-9, -9, -9};
        RotateToward(&c.a, &c.b, &out, c.t);
        EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z, 1.0, 1e-12);
        // The case is found by substring of its name. For opposite vectors any perpendicular axis
        // is valid, so only x = 0 and unit length are required.
        if (std::string(c.name).find("opposite in the xy") != std::string::npos) {
            EXPECT_NEAR(out.x, 0.0, 1e-12);  // a quarter turn, to either side
            continue;
        }
        EXPECT_NEAR(out.x, c.expected.x, 1e-12);
        EXPECT_NEAR(out.y, c.expected.y, 1e-12);
        EXPECT_NEAR(out.z, c.expected.z, 1e-12);
    }
    const Vec3 a{0, 0, 5}, b{1, 0, 0};
    Vec3 out{};
    // t = 0 is the one case expected to return a unscaled, keeping z = 5.
    RotateToward(&a, &b, &out, 0.0);
    EXPECT_EQ(out.z, 5.0);  // t = 0 returns a as it is
}

}  // namespace
