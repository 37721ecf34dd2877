// Scalar routines: the fast roots against their fixed results and the C library's values,
// the integer square root over a whole range, the bucket boundaries, and the guarded edges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "mathlib/Scalars.h"
#include "tests/mathlib/FloatBits.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(FastRoots, FixedResultsOfTheNewtonSteps) {
    // The bits are pinned: FastSqrtDouble(2) ends in ...0763, not the correctly rounded ...0951,
    // so any change to the steps or their order shows here. Both zeros must give +0.
    EXPECT_TRUE(SameBits(FastSqrtDouble(2.0), 1.4142135623730763));
    EXPECT_TRUE(SameBits(FastInvSqrtDouble(1.0), 0.9999999999723789));
    EXPECT_TRUE(SameBits(FastInvSqrt(1.0f), 0.99999565f));
    EXPECT_TRUE(SameBits(FastSqrtDouble(0.0), 0.0));
    EXPECT_TRUE(SameBits(FastSqrtDouble(-0.0), 0.0));
    EXPECT_TRUE(SameBits(InvSqrtExact(4.0f), 0.5f));
    // InvSqrtExact(3) must equal the double result rounded once to float.
    EXPECT_TRUE(SameBits(InvSqrtExact(3.0f), static_cast<float>(1.0 / std::sqrt(3.0))));
}

TEST(FastRoots, CloseToTheTrueRootsAcrossTheFloatRange) {
    // The inputs run from 1e-37 to 3e38, inside float's normal range, where the seed is
    // meaningful. The ratio to the exact root must be within 1e-10 for doubles and 1e-5 for
    // floats.
    for (double x : {1e-37, 3e-20, 0.01, 0.5, 7.0, 12345.678, 1e20, 3e38}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(FastInvSqrtDouble(x) * std::sqrt(x), 1.0, 1e-10);
        EXPECT_NEAR(FastSqrtDouble(x) / std::sqrt(x), 1.0, 1e-10);
        const float xf = static_cast<float>(x);
        EXPECT_NEAR(FastInvSqrt(xf) * std::sqrt(static_cast<double>(xf)), 1.0, 1e-5);
    }
}

// Where the float seed means nothing the Newton steps diverge; there the C library answers.
TEST(FastRoots, OutsideTheFloatRangeAndForNonPositiveInput) {
    struct Case {
        double x, sqrtExpected, invExpected;
    };
    // 1e39 lies above FLT_MAX and 1e-40 below the smallest normal float; 1e-300, 1e100 and Inf lie
    // far outside. Each must be within 2 ulps of the library value, with Inf giving Inf and 0.
    const Case cases[] = {
        {1e100, 1e50, 1e-50},
        {1e39, std::sqrt(1e39), 3.1622776601683794e-20},
        {1e-40, 1e-20, 1e20},
        {1e-300, 1e-150, 1e150},
        {Inf, Inf, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(WithinUlps(FastSqrtDouble(c.x), c.sqrtExpected, 2));
        EXPECT_TRUE(WithinUlps(FastInvSqrtDouble(c.x), c.invExpected, 2));
    }
    // Negative input and NaN give NaN, while an inverse root of +0 gives +Inf.
    EXPECT_TRUE(std::isnan(FastSqrtDouble(-1.0)));
    EXPECT_TRUE(std::isnan(FastInvSqrtDouble(-1.0)));
    EXPECT_TRUE(std::isnan(FastSqrtDouble(NaN)));  // a NaN does not take the zero shortcut
    EXPECT_EQ(FastInvSqrtDouble(0.0), Inf);
}

TEST(FastRoots, NegativeZeroSeedIsFormedWithoutOverflow) {
    // The bits of -0.0f are INT32_MIN as a signed integer, where the seed's subtraction would
    // overflow; the sanitizer run would stop here. half is -0, so both steps scale by 1.5.
    EXPECT_TRUE(SameBits(FastInvSqrt(-0.0f), -0x1.6eb50cp-65f * 1.5f * 1.5f));
}

TEST(IntSqrtBisect, FloorOfTheRootFromAnyGuess) {
    struct Case {
        int32_t n, guess, expected;
    };
    // 46340² = 2147395600 still fits in int32, while 46341² = 2147488281 exceeds INT32_MAX. So
    // that square and one below it pin the top boundary, and negative n gives 0.
    const Case cases[] = {
        {16, 0, 4}, {15, 0, 3}, {99, 50, 9}, {1, 0, 1}, {0, 0, 0}, {-5, 3, 0}, {2147483647, 0, 46340},
        {2147483647, 2147483647, 46340}, {2147395600, 1, 46340}, {2147395599, 0, 46339},
        {100, -7, 10}, {100, 1000, 10},  // guesses outside 0..n
    };
    for (const Case& c : cases) EXPECT_EQ(IntSqrtBisect(c.n, c.guess), c.expected) << c.n << " from " << c.guess;
}

TEST(IntSqrtBisect, EveryValueUpToTwentyThousand) {
    for (int32_t n = 0; n <= 20000; ++n) {
        // For n ≤ 20000 the truncated std::sqrt is the exact floor. Perfect squares are exact in
        // double and sqrt is correctly rounded.
        const int32_t root = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
        // ASSERT stops at the first failure instead of flooding up to 60003 messages.
        for (int32_t guess : {0, n / 2, n}) ASSERT_EQ(IntSqrtBisect(n, guess), root) << n << " from " << guess;
    }
}

TEST(Buckets, CutTheRangeWithoutGapsOrOverlaps) {
    struct Case {
        int32_t lo, hi, n;
        std::vector<std::pair<int32_t, int32_t>> buckets;
    };
    // The expected firsts fit lo + trunc(i·(hi - lo + 1)/n). For example 10 + trunc(1·10/4) = 12,
    // and each last is the next first minus one, so 0..9 in three splits 3, 3, 4.
    const Case cases[] = {
        {0, 9, 3, {{0, 2}, {3, 5}, {6, 9}}},
        {10, 19, 4, {{10, 11}, {12, 14}, {15, 16}, {17, 19}}},
        {-5, 4, 2, {{-5, -1}, {0, 4}}},
        {0, 9, 0, {{0, 9}}},  // no buckets count as one
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < static_cast<int32_t>(c.buckets.size()); ++i) {
            EXPECT_EQ(BucketFirst(i, c.lo, c.hi, c.n), c.buckets[i].first) << c.lo << ".." << c.hi << " bucket " << i;
            EXPECT_EQ(BucketLast(i, c.lo, c.hi, c.n), c.buckets[i].second) << c.lo << ".." << c.hi << " bucket " << i;
        }
    }
    // Every width from 1 to 120 against up to 30 buckets, including more buckets than values, must
    // start at lo, end at hi and leave no gap between neighbours.
    for (int32_t width = 1; width <= 120; ++width) {
        for (int32_t n = 1; n <= 30; ++n) {
            ASSERT_EQ(BucketFirst(0, 7, 7 + width - 1, n), 7);
            ASSERT_EQ(BucketLast(n - 1, 7, 7 + width - 1, n), 7 + width - 1);
            for (int32_t i = 1; i < n; ++i) ASSERT_EQ(BucketFirst(i, 7, 7 + width - 1, n), BucketLast(i - 1, 7, 7 + width - 1, n) + 1);
        }
    }
}

TEST(Buckets, NegativeIndexSubtractsOneBeforeTruncating) {
    EXPECT_EQ(BucketFirst(-1, 0, 9, 0), -11);  // v = -10 exactly: a floor would give -10
    EXPECT_EQ(BucketFirst(-1, 0, 9, 4), -3);   // v = -2.5: trunc(-3.5)
}

TEST(Buckets, ExtremeRangesSaturateInsteadOfOverflowing) {
    // The width of the full int32 range, 2^32, does not fit in int32. The expected results clamp
    // to the range ends, even for indices hi and lo, whose v lies far outside it.
    const int32_t lo = std::numeric_limits<int32_t>::min();
    const int32_t hi = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(BucketFirst(0, lo, hi, 1), lo);
    EXPECT_EQ(BucketLast(0, lo, hi, 1), hi);
    EXPECT_EQ(BucketFirst(hi, 0, hi, 1), hi);
    EXPECT_EQ(BucketLast(hi, 0, hi, 1), hi);
    EXPECT_EQ(BucketFirst(lo, 0, hi, 1), lo);
}

TEST(IndexFraction, ClampsTheIndexIntoTheRange) {
    struct Case {
        int32_t i, n;
        float expected;
    };
    // i is clamped to 0..n before dividing, so 7/4 gives 1 and -3/4 gives 0. n = 0 gives 0 rather
    // than 0/0, and 1/3 must match the float quotient bit for bit.
    const Case cases[] = {{5, 0, 0.0f}, {7, 4, 1.0f}, {-3, 4, 0.0f}, {1, 4, 0.25f}, {1, 3, 1.0f / 3.0f}};
    for (const Case& c : cases) EXPECT_TRUE(SameBits(IndexFraction(c.i, c.n), c.expected)) << c.i << "/" << c.n;
}

TEST(IsSingleWorkerPlanMode, ModesOneTwoAndSeven) {
    // Raw codes: the routine converts them itself.
    const std::pair<int32_t, bool> cases[] = {
        {0, false}, {1, true},  {2, true}, {3, false}, {4, false},
        {5, false}, {6, false}, {7, true}, {8, false}, {-1, false},
    };
    // Only 1, 2 and 7 give true; -1 and 8, beyond the listed codes, give false.
    for (const auto& [mode, single] : cases) EXPECT_EQ(IsSingleWorkerPlanMode(mode), single) << mode;
}

TEST(SmoothStep, ClampsAndFollowsTheStepsForAnEmptyInterval) {
    // Below the interval the result must be +0 bit for bit. Inside it, 0..4 at x = 1 gives t =
    // 0.25 and 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625.
    EXPECT_TRUE(SameBits(SmoothStep(1.0, 3.0, 0.5), 0.0));
    EXPECT_EQ(SmoothStep(1.0, 3.0, 5.0), 1.0);
    EXPECT_EQ(SmoothStep(1.0, 3.0, 2.0), 0.5);
    EXPECT_DOUBLE_EQ(SmoothStep(0.0, 4.0, 1.0), 0.15625);
    EXPECT_EQ(SmoothStep(2.0, 2.0, 3.0), 1.0);  // an infinite quotient
    // (1 - 2)/0 is -Inf, which clamps to +0.
    EXPECT_TRUE(SameBits(SmoothStep(2.0, 2.0, 1.0), 0.0));
    EXPECT_TRUE(std::isnan(SmoothStep(2.0, 2.0, 2.0)));  // 0/0, kept
}

TEST(SafeHypot, ExactZerosLargeValuesAndInfinities) {
    struct Case {
        double a, b, expected;
    };
    // Squaring 1e300 would overflow and squaring 1e-300 would underflow, yet both must give √2
    // times the value within 2 ulps. Any infinite argument gives +Inf.
    const Case cases[] = {
        {0.0, -3.0, 3.0},      {-4.0, 0.0, 4.0},   {3.0, 4.0, 5.0},  {-4.0, 3.0, 5.0},
        {1e300, 1e300, 1.4142135623730951e300}, {1e-300, 1e-300, 1.4142135623730951e-300},
        {Inf, Inf, Inf},    {-Inf, 2.0, Inf}, {0.0, -Inf, Inf}, {-Inf, -Inf, Inf},
    };
    for (const Case& c : cases) EXPECT_TRUE(WithinUlps(SafeHypot(c.a, c.b), c.expected, 2)) << c.a << ", " << c.b;
    // A NaN beside a finite value gives NaN.
    EXPECT_TRUE(std::isnan(SafeHypot(NaN, 1.0)));
}

TEST(MaxAbs2, LargerMagnitude) {
    EXPECT_EQ(MaxAbs2(-3.0, 2.0), 3.0);
    EXPECT_EQ(MaxAbs2(2.0, -3.0), 3.0);
    // Equal magnitudes of opposite-signed zeros must give +0, not -0.
    EXPECT_TRUE(SameBits(MaxAbs2(-0.0, 0.0), 0.0));
    EXPECT_EQ(ReturnArgument(-2.5), -2.5);
}

}  // namespace
