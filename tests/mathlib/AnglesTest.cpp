// Angles and spheres: the (0, 2 pi] convention of the positive angle, the octant map, the
// polynomial arctangent and its zero case, bearings, and the sphere mapping with its float
// rounding points and the pole branches that change the caller's vector.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/colour/ColourMaths.h"
#include "mathlib/Angles.h"
#include "tests/mathlib/FloatBits.h"

namespace {

constexpr double Pi = 3.141592653589793;

TEST(PositiveAngleDouble, Quadrants) {
    struct Case {
        double x, y, angle;
    };
    const Case cases[] = {
        {1, 0, 4.71238898038469}, {0, 1, Pi},      {-1, 0, Pi / 2},   {0, -1, 2 * Pi},
        {0, 0, Pi / 2},          {1, -0.0, 4.71238898038469}, {-3, -0.0, Pi / 2},
        {1, 1, 5 * Pi / 4},      {-1, -1, Pi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_TRUE(WithinUlps(PositiveAngleDouble(c.x, c.y), c.angle));
        // The engine's float form follows the same convention.
        EXPECT_NEAR(PositiveAngle(static_cast<float>(c.x), static_cast<float>(c.y)), c.angle, 1e-6);
    }
}

TEST(SignedAngleAt, WrappedDifference) {
    EXPECT_TRUE(WithinUlps(SignedAngleAt(1, 0, 0, 0, 0, 1), Pi / 2));
    EXPECT_TRUE(WithinUlps(SignedAngleAt(0, 1, 0, 0, 1, 0), -Pi / 2));
    EXPECT_EQ(SignedAngleAt(3, 2, 1, 1, 3, 2), 0.0);
    // Across the seam of the positive angle: wrapped, not nearly 2 pi.
    EXPECT_NEAR(SignedAngleAt(0.9, 0, 1, 1, 1.1, 0), 2 * std::atan(0.1), 1e-15);
}

TEST(PseudoAngle, Octants) {
    struct Case {
        float x, y, angle;
    };
    const float Q = 0.7853982f;
    const Case cases[] = {
        {1, 1, Q},        {0, 1, 2 * Q},       {-1, 0, 4 * Q},     {0, -1, 6 * Q},
        {1, 0, 8 * Q},    {0, 0, 0},           {1, 3, (1 - 1.0f / 3 + 1) * Q},
        {-2, -1, (0.5f + 4) * Q},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_TRUE(SameBits(PseudoAngle(c.x, c.y), c.angle));
    }
    EXPECT_NEAR(PseudoAngle(1, 0), 2 * Pi, 1e-6);
}

TEST(FastAtan2, CloseToAtan2) {
    EXPECT_NEAR(FastAtan2(1, 1), 0.78044616, 1e-8);
    EXPECT_EQ(FastAtan2(0, -1), Pi);
    EXPECT_EQ(FastAtan2(0, 0), 0.0);  // 0 / 0 must not reach the polynomial
    EXPECT_TRUE(SameBits(FastAtan2(-0.0, 0), -0.0));
    EXPECT_DOUBLE_EQ(FastAtanCore(1.0), 0.97239411 - 0.19194795);
    for (double a = -3.1; a < 3.14; a += 0.05) {
        SCOPED_TRACE(a);
        EXPECT_NEAR(FastAtan2(2 * std::sin(a), 2 * std::cos(a)), a, 0.005);
    }
}

TEST(Atan2XY, XFirst) {
    EXPECT_DOUBLE_EQ(Atan2XY(0, 1), Pi / 2);
    double s, c;
    SinCos(Pi / 6, &s, &c);
    EXPECT_DOUBLE_EQ(s, 0.5);
    EXPECT_DOUBLE_EQ(c, std::sqrt(3.0) / 2);
}

TEST(InitialBearing, AlongTheEquatorAndToThePole) {
    EXPECT_TRUE(WithinUlps(InitialBearing(0, 0, Pi / 2, 0), Pi / 2));
    EXPECT_TRUE(WithinUlps(InitialBearing(0, 0, -Pi / 2, 0), 3 * Pi / 2));
    EXPECT_EQ(InitialBearing(0.3, 0.2, 0.3, 1.0), 0.0);
    EXPECT_NEAR(InitialBearing(0.3, 0.2, 0.3, -1.0), Pi, 1e-15);
}

TEST(SphereDirFromUV, CentreAndQuarter) {
    const Vec3 c = SphereDirFromUV(0.5, 0.5);
    EXPECT_TRUE(SameBits(c.x, 0.0));
    EXPECT_TRUE(SameBits(c.y, -0.0));
    EXPECT_TRUE(SameBits(c.z, 1.0));
    const Vec3 q = SphereDirFromUV(0.25, 0.25);
    // The sine and cosine of the float angle, rounded to float, times the radius.
    const double r = std::sqrt(0.5);
    const float phi = static_cast<float>(-0.25 * 2 * Pi);
    EXPECT_TRUE(WithinUlps(q.y, std::sin(0.25 * Pi)));
    EXPECT_TRUE(WithinUlps(q.x, static_cast<float>(std::sin(phi)) * r));
    EXPECT_TRUE(WithinUlps(q.z, static_cast<float>(std::cos(phi)) * r));
    EXPECT_NEAR(q.x, -0.7071, 1e-4);
    EXPECT_NEAR(q.z, 0.0, 1e-7);
    Vec3 out{};
    SphereDirFromUVOut(0.25, 0.25, &out);
    EXPECT_TRUE(SameBits(out.x, q.x));
    EXPECT_TRUE(SameBits(out.z, q.z));
    Vec3F f{};
    SphereDirFromUVF(0.25f, 0.25f, &f);
    EXPECT_NEAR(f.x, -0.70710678f, 1e-6f);
    EXPECT_NEAR(f.y, 0.70710678f, 1e-6f);
    EXPECT_NEAR(f.z, 0.0f, 1e-6f);
}

// The sine and cosine are the double functions of the float angle rounded to float: at these
// angles the float functions give one unit in the last place more or less (sinf(-0x1.49bdd8p+1)
// = -0x1.1257ep-1, cosf(-0x1.7d36a2p+0) = 0x1.4e32p-4, sinf(0x1.9083fp-1) = 0x1.68e646p-1).
// On the equator the radius is 1, so the components are the rounded values themselves.
TEST(SphereDirFromUV, SineAndCosineAreRoundedFromDouble) {
    struct Case {
        double u;
        float x, z;  // sin and cos of the float angle (u - 0.5) 2 pi, rounded to float
    };
    const Case cases[] = {{0.09, -0x1.1257e2p-1f, -0x1.b04bc2p-1f}, {0.263, -0x1.fe4bp-1f, 0x1.4e31fep-4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        const Vec3 d = SphereDirFromUV(c.u, 0.5);
        EXPECT_TRUE(SameBits(d.x, static_cast<double>(c.x)));
        EXPECT_TRUE(SameBits(d.y, -0.0));
        EXPECT_TRUE(SameBits(d.z, static_cast<double>(c.z)));
        Vec3 out{};
        SphereDirFromUVOut(c.u, 0.5, &out);
        EXPECT_TRUE(SameBits(out.x, static_cast<double>(c.x)));
        EXPECT_TRUE(SameBits(out.z, static_cast<double>(c.z)));
        Vec3F f{};
        SphereDirFromUVF(static_cast<float>(c.u), 0.5f, &f);
        EXPECT_TRUE(SameBits(f.x, c.x));
        EXPECT_TRUE(SameBits(f.z, c.z));
    }
    // The float form's height: sin((0.251 - 0.5)(-pi)) in float is 0x1.68e648p-1; the radius
    // follows from it, and at u = 0.5 it is all of z.
    Vec3F f{};
    SphereDirFromUVF(0.5f, 0.251f, &f);
    EXPECT_TRUE(SameBits(f.y, 0x1.68e648p-1f));
    EXPECT_TRUE(SameBits(f.x, 0.0f));
    EXPECT_TRUE(SameBits(f.z, std::sqrt(1.0f - 0x1.68e648p-1f * 0x1.68e648p-1f)));
}

TEST(SphereUVFromDir, PolesAndCentre) {
    Vec3 up{0, 1.2, 0};
    double u = -1, v = -1;
    SphereUVFromDir(&up, &u, &v);
    EXPECT_EQ(up.y, 1.0);
    EXPECT_EQ(u, 0.5);
    EXPECT_EQ(v, 0.0);
    Vec3 down{0, -1.5, 0};
    SphereUVFromDir(&down, &u, &v);
    EXPECT_EQ(down.y, -1.0);
    EXPECT_EQ(v, 1.0);
    Vec3 front{0, 0, 1};
    SphereUVFromDir(&front, &u, &v);
    EXPECT_EQ(u, 0.5);
    EXPECT_EQ(v, 0.5);
}

TEST(SphereMapping, RoundTrips) {
    const Vec3 d = SphereDirFromLonLat(1.0, 0.3);
    EXPECT_NEAR(d.y, -std::sin(0.3), 1e-15);
    const Vec2 ll = SphereLonLatFromDir(d.x, d.y, d.z);
    EXPECT_NEAR(ll.x, 1.0, 2e-7);
    EXPECT_NEAR(ll.y, 0.3, 2e-7);
    for (double u : {0.1, 0.4, 0.75}) {
        for (double v : {0.05, 0.3, 0.5, 0.95}) {
            SCOPED_TRACE(::testing::Message() << u << ", " << v);
            Vec3 dir = SphereDirFromUV(u, v);
            EXPECT_NEAR(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z, 1.0, 1e-7);
            double bu, bv;
            SphereUVFromDir(&dir, &bu, &bv);
            EXPECT_NEAR(bu, u, 1e-7);
            EXPECT_NEAR(bv, v, 1e-7);
        }
    }
}

TEST(PolarFromXY, EngineAngleAndFloatLength) {
    float angle = -1, length = -1;
    PolarFromXY(3.0f, 4.0f, &angle, &length);
    EXPECT_TRUE(SameBits(angle, PositiveAngle(3.0f, 4.0f)));
    EXPECT_EQ(length, 5.0f);
    PolarFromXY(0.0f, -2.0f, &angle, &length);
    EXPECT_NEAR(angle, 2 * Pi, 1e-6);
    EXPECT_EQ(length, 2.0f);
}

}  // namespace
