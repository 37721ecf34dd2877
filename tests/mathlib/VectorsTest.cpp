// Vectors: the zero-vector conventions, signs of zeros and NaN, the argument orders that are
// easy to swap, and the rounding sequences that tell the float normalisers apart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathlib/Vectors.h"
#include "tests/mathlib/FloatBits.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Pi = 3.141592653589793;

// EXPECT_DOUBLE_EQ allows a few units of rounding, for results that pass through a square root or
// a division.
void ExpectVec3Near(Vec3 actual, Vec3 expected) {
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.z, expected.z);
}

// Comparing bits makes 0.0 and -0.0 differ, so sign-of-zero rules are checked exactly.
void ExpectVec3Bits(Vec3 actual, Vec3 expected) {
    EXPECT_TRUE(SameBits(actual.x, expected.x));
    EXPECT_TRUE(SameBits(actual.y, expected.y));
    EXPECT_TRUE(SameBits(actual.z, expected.z));
}

TEST(Vectors2, ComponentwiseRoutines) {
    // The fraction is x − floor(x), so a negative input still lands in [0, 1): −1.25 − (−2) =
    // 0.75.
    const Vec2 fract = Fract2(-1.25, 2.5);
    EXPECT_EQ(fract.x, 0.75);
    EXPECT_EQ(fract.y, 0.5);
    const Vec2 floors = Floor2(-1.25, 2.5);
    EXPECT_EQ(floors.x, -2.0);
    EXPECT_EQ(floors.y, 2.0);
    const Vec2 squares = SquareComponents2(-3.0, 0.5);
    EXPECT_EQ(squares.x, 9.0);
    EXPECT_EQ(squares.y, 0.25);
}

TEST(Vectors2, SignOfZerosAndNaNIsZero) {
    struct Case {
        double v, expected;
    };
    // Both zeros and NaN give +0.0, while magnitudes as small as 1e-300 still give ±1.
    const Case cases[] = {{-0.0, 0.0}, {NaN, 0.0}, {0.0, 0.0}, {1e-300, 1.0}, {-1e-300, -1.0}, {-7.0, -1.0}};
    for (const Case& c : cases) {
        // The value is tried in more than one component slot, so a swapped or dropped component
        // shows up.
        EXPECT_TRUE(SameBits(Sign2(c.v, 0.0).x, c.expected)) << c.v;
        EXPECT_TRUE(SameBits(Sign2(0.0, c.v).y, c.expected)) << c.v;
        EXPECT_TRUE(SameBits(Sign3(c.v, 0.0, 0.0).x, c.expected)) << c.v;
        EXPECT_TRUE(SameBits(Sign3(0.0, 0.0, c.v).z, c.expected)) << c.v;
    }
}

TEST(Vectors2, SumsInterpolationAndMeasures) {
    const Vec2 a{1.0, 2.0}, b{5.0, -6.0}, c{0.5, 0.25};
    const Vec2 sum = Vec2Add3(a, b, c);
    EXPECT_EQ(sum.x, 6.5);
    EXPECT_EQ(sum.y, -3.75);
    // (b + a) + c: 1e16 + 1 is lost before -1e16 comes in.
    EXPECT_EQ(Vec2Add3(Vec2{1.0, 0.0}, Vec2{1e16, 0.0}, Vec2{-1e16, 0.0}).x, 0.0);
    // The result is a − b − c: x = 1 − 5 − 0.5 = −4.5 and y = 2 + 6 − 0.25 = 7.75.
    const Vec2 diff = Vec2Sub3(a, b, c);
    EXPECT_EQ(diff.x, -4.5);
    EXPECT_EQ(diff.y, 7.75);
    // The interpolation is a + t(b − a): (1 + 0.25·4, 2 + 0.25·(−8)) = (2, 0).
    const Vec2 lerp = Lerp2(a, b, 0.25);
    EXPECT_EQ(lerp.x, 2.0);
    EXPECT_EQ(lerp.y, 0.0);
    const Vec2 mid = Midpoint2(a, b);
    EXPECT_EQ(mid.x, 3.0);
    EXPECT_EQ(mid.y, -2.0);
    // The result is 2·a + 0.5·b = (2 + 2.5, 4 − 3).
    const Vec2 weighted = Vec2WeightedSum(a, b, 2.0, 0.5);
    EXPECT_EQ(weighted.x, 4.5);
    EXPECT_EQ(weighted.y, 1.0);
    EXPECT_EQ(Distance2(1.0, 2.0, 4.0, 6.0), 5.0);
    EXPECT_EQ(Length2(-3.0, 4.0), 5.0);
    EXPECT_EQ(Dot2(1.0, 2.0, 3.0, -4.0), -5.0);
    const Vec2 copy = Vec2Assign(&b);
    EXPECT_EQ(copy.x, 5.0);
    EXPECT_EQ(MakeVec2(7.0, 8.0).y, 8.0);
}

TEST(Vectors2, RotationMatrixRowsTurnCounterClockwise) {
    double m[4];
    RotationMatrix2(m, Pi / 2.0);
    // (1, 0) turned a quarter to (0, 1).
    EXPECT_NEAR(m[0] * 1.0 + m[1] * 0.0, 0.0, 1e-15);
    EXPECT_NEAR(m[2] * 1.0 + m[3] * 0.0, 1.0, 1e-15);
    // These hold for a rotation by +angle: equal diagonal entries and opposite off-diagonal
    // entries.
    EXPECT_EQ(m[1], -m[2]);
    EXPECT_EQ(m[0], m[3]);
}

TEST(Vectors3, NegationFlipsTheSignBit) {
    // Subtracting from zero would turn 0.0 into +0.0. Negation must instead give −0.0.
    ExpectVec3Bits(Negate3(Vec3{0.0, -0.0, 2.0}), Vec3{-0.0, 0.0, -2.0});
}

TEST(Vectors3, InterpolationAndArgumentOrders) {
    const Vec3 a{1.0, -2.0, 3.0}, b{5.0, 2.0, -1.0};
    // Lerp3T takes t first. Both orders must produce the same bits: a + 0.25(b − a) = (2, −1, 2).
    ExpectVec3Bits(Lerp3T(0.25, a, b), Lerp3(a, b, 0.25));
    ExpectVec3Bits(Lerp3(a, b, 0.25), Vec3{2.0, -1.0, 2.0});
    // Each component uses its own t: x at t 0 keeps a, y at 0.5 is the midpoint 0, and z at 1
    // reaches b.
    ExpectVec3Bits(Lerp3PerComponent(a, b, Vec3{0.0, 0.5, 1.0}), Vec3{1.0, 0.0, -1.0});
    ExpectVec3Bits(Vec3Delta(a, b), Vec3{4.0, 4.0, -4.0});  // b - a
    ExpectVec3Bits(Midpoint3(a, b), Vec3{3.0, 0.0, 1.0});
    // The grouping is the same as in the 2D sum: (b + a) + c, so the 1 is absorbed by 1e16 and
    // lost.
    ExpectVec3Bits(Vec3Add3(Vec3{1.0, 0, 0}, Vec3{1e16, 0, 0}, Vec3{-1e16, 0, 0}), Vec3{0.0, 0.0, 0.0});
    ExpectVec3Bits(Vec3Splat(-0.5), Vec3{-0.5, -0.5, -0.5});
    ExpectVec3Bits(Cross3(Vec3{1, 0, 0}, Vec3{0, 1, 0}), Vec3{0, 0, 1});
    ExpectVec3Bits(Cross3(Vec3{0, 1, 0}, Vec3{1, 0, 0}), Vec3{0, 0, -1});
    // The cross product is (3·7 − 4·6, 4·5 − 2·7, 2·6 − 3·5) = (−3, 6, −3).
    ExpectVec3Bits(Cross3(Vec3{2, 3, 4}, Vec3{5, 6, 7}), Vec3{-3, 6, -3});
}

TEST(Vectors3, PowersAndReflections) {
    // The power is taken per component: 4^0.5, 2^3 and 2^−1.
    ExpectVec3Bits(Pow3(Vec3{4.0, 2.0, 2.0}, Vec3{0.5, 3.0, -1.0}), Vec3{2.0, 8.0, 0.5});
    ExpectVec3Bits(Pow3Scalar(Vec3{4.0, 9.0, 0.25}, 0.5), Vec3{2.0, 3.0, 0.5});
    // The normal is used as given, not normalised: a normal of length 2 reflects four times as far.
    ExpectVec3Bits(Reflect3(Vec3{1.0, -1.0, 0.0}, Vec3{0.0, 1.0, 0.0}), Vec3{1.0, 1.0, 0.0});
    // The reflection is v − 2(v·n)n. Here v·n = −2, so v − (0, −8, 0) = (1, 7, 0).
    ExpectVec3Bits(Reflect3(Vec3{1.0, -1.0, 0.0}, Vec3{0.0, 2.0, 0.0}), Vec3{1.0, 7.0, 0.0});
    const Vec3F v{0.1f, -0.3f, 0.7f}, n{0.0f, 0.6f, 0.8f};
    // The float version must match, bit for bit, the double reflection of the same values widened
    // from float.
    ExpectVec3Bits(Reflect3F(&v, &n), Reflect3(Vec3{0.1f, -0.3f, 0.7f}, Vec3{0.0f, 0.6f, 0.8f}));
}

TEST(Vectors3, ZeroVectorConventions) {
    const Vec3 zero{0.0, 0.0, 0.0};
    // A zero vector stays zero instead of producing NaN, and so do two equal points. Scaling to
    // length −2 puts negative zeros in every component.
    ExpectVec3Bits(Normalize3(zero), zero);
    ExpectVec3Bits(UnitVectorBetween3(Vec3{1, 2, 3}, Vec3{1, 2, 3}), zero);
    ExpectVec3Bits(Vec3WithLength(zero, -2.0), Vec3{-0.0, -0.0, -0.0});
    // The in-place double normaliser replaces a zero squared length, including one that
    // underflowed, with the unit z axis.
    for (Vec3 v : {Vec3{0.0, 0.0, 0.0}, Vec3{0.0, 0.0, -0.0}, Vec3{1e-200, 0.0, 0.0}}) {
        NormalizeInPlace3(&v);  // 1e-200 squared underflows to an exact zero
        ExpectVec3Bits(v, Vec3{0.0, 0.0, 1.0});
    }
    // The float in-place normalisers follow the same rule, and the −0.0 in y comes back as +0.0.
    for (auto normalise : {NormalizeInPlace3F, NormalizeInPlace3FWide}) {
        Vec3F f{0.0f, -0.0f, 0.0f};
        normalise(&f);
        EXPECT_TRUE(SameBits(f.x, 0.0f) && SameBits(f.y, 0.0f) && SameBits(f.z, 1.0f));
    }
    // The raw normalisers have no zero check, so a zero input gives NaN.
    Vec3F raw{0.0f, 0.0f, 0.0f};
    NormalizeRaw3F(&raw);
    EXPECT_TRUE(std::isnan(raw.x));
    float raw2[2] = {0.0f, 0.0f};
    NormalizeRaw2F(raw2);
    EXPECT_TRUE(std::isnan(raw2[0]) && std::isnan(raw2[1]));
}

TEST(Vectors3, NormalisersGiveUnitVectors) {
    // For (3, 4, 12) the length is 13.
    Vec3 v{3.0, 4.0, 12.0};
    NormalizeInPlace3(&v);
    ExpectVec3Near(v, Vec3{3.0 / 13.0, 4.0 / 13.0, 12.0 / 13.0});
    ExpectVec3Near(Normalize3(Vec3{3.0, 4.0, 12.0}), Vec3{3.0 / 13.0, 4.0 / 13.0, 12.0 / 13.0});
    // (0, −3, 4) has length 5, so scaling it to length 10 doubles it.
    ExpectVec3Near(Vec3WithLength(Vec3{0.0, -3.0, 4.0}, 10.0), Vec3{0.0, -6.0, 8.0});
    // The result is the direction of b − a = (0, 3, 4), divided by 5.
    ExpectVec3Near(UnitVectorBetween3(Vec3{1, 1, 1}, Vec3{1, 4, 5}), Vec3{0.0, 0.6, 0.8});
    Vec3F f{0.0f, 3.0f, 4.0f};
    NormalizeRaw3F(&f);
    EXPECT_TRUE(SameBits(f.y, 0.6f) && SameBits(f.z, 0.8f));
    float f2[2] = {-3.0f, 4.0f};
    NormalizeRaw2F(f2);
    EXPECT_TRUE(SameBits(f2[0], -0.6f) && SameBits(f2[1], 0.8f));
    Vec3 nan{NaN, 1.0, 0.0};
    NormalizeInPlace3(&nan);  // a NaN squared length is not zero
    EXPECT_TRUE(std::isnan(nan.y));
}

// (1, 1, 2): sqrt(6) rounded to float and then inverted in float lands one step away from
// 1/sqrt(6) rounded once. A single shared normaliser fails one of these rows.
TEST(Vectors3, FloatNormalisersKeepTheirOwnRounding) {
    struct Case {
        void (*normalise)(Vec3F*);
        float x, z;
    };
    // In every row y equals x and z is twice x. The first row's values sit one step below those of
    // the other two rows.
    const Case cases[] = {
        {NormalizeInPlace3F, 0x1.a20bd6p-2f, 0x1.a20bd6p-1f},
        {NormalizeInPlace3FWide, 0x1.a20bd8p-2f, 0x1.a20bd8p-1f},
        {NormalizeRaw3F, 0x1.a20bd8p-2f, 0x1.a20bd8p-1f},
    };
    // Each normaliser starts from a fresh (1, 1, 2), because the call overwrites v.
    for (const Case& c : cases) {
        Vec3F v{1.0f, 1.0f, 2.0f};
        c.normalise(&v);
        EXPECT_TRUE(SameBits(v.x, c.x));
        EXPECT_TRUE(SameBits(v.y, c.x));
        EXPECT_TRUE(SameBits(v.z, c.z));
    }
}

}  // namespace
