// Complex numbers: values at one point against the functions evaluated exactly, the values
// and special cases the library fixes, and identities that catch a slip in a formula without
// restating it. The same tables run against glibc natively and against the Windows C
// runtime under Wine, with the same tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mathlib/Complex.h"
#include "tests/mathlib/FloatBits.h"

namespace {

// Probes the infinity rules: TimesI and TimesMinusI of Inf + 0i, and the real part of the log of
// zero.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Pi = 3.141592653589793;
// The one point every table is evaluated at; |Z|^2 = 0.09 + 0.49 = 0.58, so for instance the
// reciprocal is (0.3 + 0.7i) / 0.58 = 0.5172... + 1.2069...i, as in the first table.
constexpr Complex Z{0.3, -0.7};

// Each part is checked on its own so a failure names the part; WithinUlps passes equal values
// first, so 0.0 and -0.0 count as the same here, and nonzero parts of opposite sign always fail.
void ExpectComplexUlps(Complex actual, Complex expected, int ulps) {
    EXPECT_TRUE(WithinUlps(actual.re, expected.re, ulps)) << "real part";
    EXPECT_TRUE(WithinUlps(actual.im, expected.im, ulps)) << "imaginary part";
}

// Absolute tolerance, for results whose true value is zero or near it (the imaginary part of sin^2
// + cos^2, a root's small part), where a distance in units in the last place would be enormous.
void ExpectComplexNear(Complex actual, Complex expected, double tolerance) {
    EXPECT_NEAR(actual.re, expected.re, tolerance);
    EXPECT_NEAR(actual.im, expected.im, tolerance);
}

// Bit for bit, for the signed zeros and infinities the library fixes exactly.
void ExpectComplexBits(Complex actual, Complex expected) {
    EXPECT_TRUE(SameBits(actual.re, expected.re)) << "real part";
    EXPECT_TRUE(SameBits(actual.im, expected.im)) << "imaginary part";
}

// One function of one complex argument with its expected value at Z; the name only feeds
// SCOPED_TRACE.
struct UnaryCase {
    const char* name;
    Complex (*fn)(Complex);
    Complex expected;
};

// The functions at 0.3 - 0.7i, evaluated exactly (to 17 digits) from the same double inputs.
// The routines' forms lose a little to cancellation here and there, never more than a few
// units in the last place.
TEST(Complex, EveryFunctionAtOnePointAgreesWithItsExactValue) {
    // Squares and cubes can be checked by hand: Z^2 = 0.09 - 0.49 + 2(0.3)(-0.7)i = -0.40 - 0.42i,
    // and Z^3 = (-0.40 - 0.42i)(0.3 - 0.7i) = -0.414 + 0.154i.
    const UnaryCase cases[] = {
        {"ComplexSqrt", ComplexSqrt, {0.72855243825904212, -0.4804046786753803}},
        {"ComplexExp", ComplexExp, {1.0324289629116616, -0.8696029191140401}},
        {"ComplexLog", ComplexLog, {-0.27236358772083608, -1.1659045405098132}},
        {"ComplexCos", ComplexCos, {1.1991087510987431, 0.22417681233754292}},
        {"ComplexSin", ComplexSin, {0.37092780393896435, -0.72470269042328541}},
        {"ComplexTan", ComplexTan, {0.18971709151908692, -0.63983593026317997}},
        {"ComplexSec", ComplexSec, {0.80578927513439337, -0.15064461079938572}},
        {"ComplexCsc", ComplexCsc, {0.55965328811633306, 1.0934263737988287}},
        {"ComplexCot", ComplexCot, {0.4259643163574611, 1.4365984236484849}},
        {"ComplexCosh", ComplexCosh, {0.79951899559903479, -0.19617735916146121}},
        {"ComplexSinh", ComplexSinh, {0.23290996731262683, -0.6734255599525789}},
        {"ComplexTanh", ComplexTanh, {0.46970516596755813, -0.72703718624352}},
        {"ComplexSech", ComplexSech, {1.1797254049993487, 0.28946831252590306}},
        {"ComplexCsch", ComplexCsch, {0.45871080008532988, 1.3262960832806396}},
        {"ComplexAtanh", ComplexAtanh, {0.19988189602962927, -0.63966976615851473}},
        {"ComplexAcos", ComplexAcos, {1.3250643206938169, 0.6703367429877897}},
        {"ComplexAsin", ComplexAsin, {0.24573200610107972, -0.6703367429877897}},
        {"ComplexAcsch", ComplexAcsch, {0.87904945100919952, 1.025179259706058}},
        {"ComplexLogZRootProduct", ComplexLogZRootProduct, {0.46085004557193723, -0.33713934407091863}},
        {"ComplexLogOnePlusRoot", ComplexLogOnePlusRoot, {0.60668586328836344, -0.14072528080375515}},
        {"ComplexSquare", ComplexSquare, {-0.39999999999999994, -0.41999999999999996}},
        {"ComplexCube", ComplexCube, {-0.41399999999999993, 0.15399999999999996}},
        {"ComplexReciprocal", ComplexReciprocal, {0.51724137931034487, 1.206896551724138}},
        {"ComplexCayley", ComplexCayley, {-2.3333333333333335, -3.3333333333333328}},
        {"ComplexInverseCayley", ComplexInverseCayley, {1.4285714285714285, 0.42857142857142866}},
        {"ComplexInverseCayleyOfNegative", ComplexInverseCayleyOfNegative, {-0.64220183486238531, 0.19266055045871564}},
    };
    for (const UnaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Six units in the last place in each part, enough for the cancellation these forms see at
        // Z.
        ExpectComplexUlps(c.fn(Z), c.expected, 6);
    }
}

// These four are fixed to the last digits the formulas give in double.
TEST(Complex, FixedValuesOfTheInverseFunctions) {
    // These digits are a few units from the exact ones above (the Acos real part ends ...169 there
    // and ...17 here); with both tables a result must sit near the exact value and within 4 units
    // of these double digits.
    const UnaryCase cases[] = {
        {"ComplexAcos", ComplexAcos, {1.325064320693817, 0.6703367429877892}},
        {"ComplexAtanh", ComplexAtanh, {0.19988189602962933, -0.6396697661585147}},
        {"ComplexLogZRootProduct", ComplexLogZRootProduct, {0.46085004557193726, -0.33713934407091856}},
        {"ComplexLogOnePlusRoot", ComplexLogOnePlusRoot, {0.6066858632883635, -0.14072528080375518}},
    };
    for (const UnaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectComplexUlps(c.fn(Z), c.expected, 4);
    }
}

TEST(Complex, TwoArgumentRoutines) {
    const Complex w{-1.2, 0.4};
    // By hand: (0.3 - 0.7i)(-1.2 + 0.4i) = -0.36 + 0.28 + (0.12 + 0.84)i = -0.08 + 0.96i; times
    // 0.5 + 2i that gives -1.96 + 0.32i, the Multiply3 value on the next line.
    ExpectComplexUlps(ComplexMultiply(Z, w), {-0.079999999999999976, 0.95999999999999992}, 4);
    ExpectComplexUlps(ComplexMultiply3(Z, w, {0.5, 2.0}), {-1.9599999999999998, 0.32000000000000001}, 8);
    // Z times the conjugate of w is -0.64 + 0.72i and |w|^2 = 1.6, so the quotient is -0.4 +
    // 0.45i.
    ExpectComplexUlps(ComplexDivide(Z, w), {-0.4, 0.44999999999999997}, 4);
    ExpectComplexUlps(ComplexPow(Z, w), {0.61226568930938347, 2.1239678760814669}, 8);
    ExpectComplexUlps(ComplexPowReal(Z, 2.5), {-0.49319094034727652, -0.11383015259864557}, 8);
    ExpectComplexUlps(ComplexDiskSubtract(Z, w), {1.013715710723192, -0.22568578553615965}, 8);
    ExpectComplexUlps(ComplexDiskAdd(Z, w), {-0.83333333333333337, 0.83333333333333333}, 8);
    // Both branches of the division, a large and a small imaginary part.
    ExpectComplexUlps(ComplexDivide({7.0, -4.0}, {1.0, 2.0}), {-0.2, -3.6}, 2);
    // (7 - 4i)(2 - i) / 5 = (10 - 15i) / 5 = 2 - 3i; the line before is (7 - 4i)(1 - 2i) / 5 = (-1
    // - 18i) / 5.
    ExpectComplexUlps(ComplexDivide({7.0, -4.0}, {2.0, 1.0}), {2.0, -3.0}, 2);
}

TEST(Complex, SignsAndExactParts) {
    // Conjugating and negating flip the sign of a zero part too, so the results carry -0.0 and are
    // compared by bits.
    ExpectComplexBits(ComplexConjugate({1.5, 0.0}), {1.5, -0.0});
    ExpectComplexBits(ComplexNegate({0.0, -2.0}), {-0.0, 2.0});
    ExpectComplexBits(ComplexOne(), {1.0, 0.0});
    // (3 - 5i)(-i) = -5 - 3i and (3 - 5i)i = 5 + 3i involve no rounding, so both are exact.
    ExpectComplexBits(ComplexTimesMinusI({3.0, -5.0}), {-5.0, -3.0});
    ExpectComplexBits(ComplexTimesI({3.0, -5.0}), {5.0, 3.0});
    // The cosine of the double Pi / 3 comes out one unit above 0.5, so the check allows 2 units.
    ExpectComplexUlps(ComplexFromAngle(Pi / 3.0), {0.5000000000000001, 0.8660254037844386}, 2);
}

TEST(Complex, SquareRootsOnTheNegativeAxisAndAtZero) {
    // On the negative real axis the root lies on the positive imaginary axis: sqrt(-4 + 0i) = +0 +
    // 2i.
    ExpectComplexBits(ComplexSqrt({-4.0, 0.0}), {0.0, 2.0});
    ExpectComplexBits(ComplexSqrt({-4.0, -0.0}), {-0.0, 2.0});  // -0 is not below 0
    ExpectComplexBits(ComplexSqrt({0.0, 0.0}), {0.0, 0.0});
    // Both zeros tested, whatever their signs, give +0 + 0i.
    ExpectComplexBits(ComplexSqrt({-0.0, -0.0}), {0.0, 0.0});
    ExpectComplexBits(ComplexSqrt({4.0, 0.0}), {2.0, 0.0});
    // (1 - 2i)^2 = 1 - 4i - 4 = -3 - 4i, so an input below the real axis gets the root below it.
    ExpectComplexUlps(ComplexSqrt({-3.0, -4.0}), {1.0, -2.0}, 1);
}

TEST(Complex, InfinitiesZerosAndDivisionByZero) {
    const Complex timesI = ComplexTimesI({Inf, 0.0});
    // For TimesI of an infinity only a NaN in some part is required, while TimesMinusI must give
    // exactly 0 - Inf i: the two routines are held to different results.
    EXPECT_TRUE(std::isnan(timesI.re) || std::isnan(timesI.im));
    ExpectComplexBits(ComplexTimesMinusI({Inf, 0.0}), {0.0, -Inf});
    // A zero base gives +0 + 0i for every exponent tried here, 0 and negative ones included, and
    // for either sign of the base's real zero.
    for (const Complex zero : {Complex{0.0, 0.0}, Complex{-0.0, 0.0}}) {
        ExpectComplexBits(ComplexPow(zero, {-1.0, 0.5}), {0.0, 0.0});
        ExpectComplexBits(ComplexPow(zero, {0.0, 0.0}), {0.0, 0.0});
        ExpectComplexBits(ComplexPowReal(zero, 0.0), {0.0, 0.0});
        ExpectComplexBits(ComplexPowReal(zero, -2.0), {0.0, 0.0});
    }
    // Only the real part is fixed; the imaginary part of the log of zero is not checked.
    EXPECT_EQ(ComplexLog({0.0, 0.0}).re, -Inf);
    const Complex quotient = ComplexDivide(Z, {0.0, 0.0});
    // Dividing by zero gives NaN in both parts, while the reciprocal of zero below need only have
    // one part not finite.
    EXPECT_TRUE(std::isnan(quotient.re) && std::isnan(quotient.im));
    const Complex reciprocal = ComplexReciprocal({0.0, 0.0});
    EXPECT_FALSE(std::isfinite(reciprocal.re) && std::isfinite(reciprocal.im));
}

// The sides of the cuts on the real axis are the formulas' own, not the C library's.
TEST(Complex, BranchCutSidesOfTheInverseFunctions) {
    // The imaginary parts are plus and minus ln(2 + sqrt 3) = 1.31695...; acos(2) + asin(2) still
    // adds to pi / 2, so the two cut sides agree with each other.
    ExpectComplexUlps(ComplexAcos({2.0, 0.0}), {0.0, 1.3169578969248166}, 4);
    ExpectComplexUlps(ComplexAsin({2.0, 0.0}), {Pi / 2.0, -1.3169578969248166}, 4);
}

TEST(Complex, RootsOfMinusTwo) {
    Complex roots[3];
    // The modulus is 2^(1/3) = 1.25992 and the roots come at angles pi/3, pi and 5pi/3, so root 0
    // is 1.25992(cos pi/3 + i sin pi/3) = 0.62996 + 1.09112i and root 1 is the real root.
    ComplexRoots({-2.0, 0.0}, 3, roots);
    ExpectComplexNear(roots[0], {0.62996, 1.09112}, 1e-5);
    ExpectComplexNear(roots[1], {-1.25992, 0.0}, 1e-5);
    ExpectComplexNear(roots[2], {0.62996, -1.09112}, 1e-5);
}

TEST(Complex, EveryRootRaisedToTheNthGivesZBack) {
    struct Case {
        Complex z;
        int n;
    };
    // Counts 1 to 5 fit the 8-entry array below; with n = 1 the only root is z itself and the step
    // check is skipped.
    const Case cases[] = {{{-1.0, 0.5}, 3}, {{0.0, -8.0}, 3}, {{5.0, 0.0}, 4}, {{-0.3, -2.0}, 5}, {{2.0, 3.0}, 1}};
    for (const Case& c : cases) {
        Complex roots[8];
        ComplexRoots(c.z, c.n, roots);
        for (int k = 0; k < c.n; ++k) {
            Complex power = ComplexOne();
            // z is rebuilt by n plain multiplications from one, so the check does not lean on the
            // library's power routine.
            for (int j = 0; j < c.n; ++j) power = ComplexMultiply(power, roots[k]);
            SCOPED_TRACE(testing::Message() << "root " << k << " of " << c.n);
            ExpectComplexNear(power, c.z, 1e-13);
            // The roots lie a full step apart.
            const double step = 2.0 * Pi / c.n;
            // Root k over root k - 1 must be e^(2 pi i / n): the roots come in order of increasing
            // angle, one step apart, with no gap or repeat.
            if (k > 0) {
                const Complex ratio = ComplexDivide(roots[k], roots[k - 1]);
                ExpectComplexNear(ratio, {std::cos(step), std::sin(step)}, 1e-13);
            }
        }
    }
}

TEST(Complex, RootsOfZeroAndNoRootsForACountBelowOne) {
    Complex roots[4];
    ComplexRoots({0.0, 0.0}, 4, roots);
    // Every root of zero is zero; == also accepts -0.0 parts.
    for (const Complex& r : roots) EXPECT_TRUE(r.re == 0.0 && r.im == 0.0);
    for (int n : {0, -3}) {
        // A count of zero or less writes no entry, which the untouched 7 + 7i sentinels show bit
        // for bit.
        Complex sentinel[2] = {{7.0, 7.0}, {7.0, 7.0}};
        ComplexRoots({-1.0, 0.5}, n, sentinel);
        ExpectComplexBits(sentinel[0], {7.0, 7.0});
        ExpectComplexBits(sentinel[1], {7.0, 7.0});
    }
}

TEST(Complex, Identities) {
    const Complex points[] = {{0.3, -0.7}, {-1.5, 0.2}, {2.0, 1.0}, {0.0, -0.4}};
    for (const Complex z : points) {
        SCOPED_TRACE(testing::Message() << z.re << " " << z.im);
        const Complex s = ComplexSin(z), c = ComplexCos(z);
        const Complex s2 = ComplexSquare(s), c2 = ComplexSquare(c);
        // Each identity composes two or more functions, so a wrong sign or term in one formula
        // leaves a residue; the tolerances are absolute because the expected parts include zeros.
        ExpectComplexNear({s2.re + c2.re, s2.im + c2.im}, {1.0, 0.0}, 1e-14);
        const Complex ch = ComplexCosh(z), sh = ComplexSinh(z);
        const Complex ch2 = ComplexSquare(ch), sh2 = ComplexSquare(sh);
        ExpectComplexNear({ch2.re - sh2.re, ch2.im - sh2.im}, {1.0, 0.0}, 1e-14);
        ExpectComplexNear(ComplexInverseCayley(ComplexCayley(z)), z, 1e-14);
        // InverseCayleyOfNegative must agree with InverseCayley applied to -z.
        ExpectComplexNear(ComplexInverseCayleyOfNegative(z), ComplexInverseCayley(ComplexNegate(z)), 1e-14);
        ExpectComplexNear(ComplexExp(ComplexLog(z)), z, 1e-15);
        ExpectComplexNear(ComplexCube(z), ComplexMultiply3(z, z, z), 1e-14);
        ExpectComplexNear(ComplexMultiply(ComplexTan(z), ComplexCot(z)), {1.0, 0.0}, 1e-14);
        ExpectComplexNear(ComplexMultiply(ComplexSec(z), c), {1.0, 0.0}, 1e-14);
        ExpectComplexNear(ComplexMultiply(ComplexCsc(z), s), {1.0, 0.0}, 1e-14);
        ExpectComplexNear(ComplexMultiply(ComplexSech(z), ch), {1.0, 0.0}, 1e-14);
        ExpectComplexNear(ComplexMultiply(ComplexCsch(z), sh), {1.0, 0.0}, 1e-14);
        ExpectComplexNear(ComplexSin(ComplexAsin(z)), z, 1e-14);
        ExpectComplexNear(ComplexCos(ComplexAcos(z)), z, 1e-14);
        ExpectComplexNear(ComplexTanh(ComplexAtanh(z)), z, 1e-14);
        // sinh undoes acsch only up to a reciprocal: the result is 1/z, not z.
        ExpectComplexNear(ComplexSinh(ComplexAcsch(z)), ComplexReciprocal(z), 1e-13);
    }
    // The disk maps undo each other.
    const Complex a{0.3, -0.4}, b{-0.5, 0.25};
    // DiskAdd with b undoes DiskSubtract with b, for a and b inside the unit circle (|a| = 0.5,
    // |b| about 0.56).
    ExpectComplexNear(ComplexDiskAdd(ComplexDiskSubtract(a, b), b), a, 1e-15);
}

}  // namespace
