// Scalar routines of the 32-bit module's maths library: exact and fast inverse square roots,
// an integer square root, index buckets, a smooth step, a hypotenuse that does not overflow,
// and the plan modes whose jobs run on a single worker. Free functions without state.
#pragma once

#include <cstdint>

// 1/sqrt(x) in double, rounded to float.
float InvSqrtExact(float x);
// The classic bit-trick seed and two Newton steps, all in float.
float FastInvSqrt(float x);
// Seeded from x rounded to float, three Newton steps in double. Outside the normal float
// range (and for x <= 0, infinities, NaN) the C library's 1/sqrt(x).
double FastInvSqrtDouble(double x);
// x times FastInvSqrtDouble(x); exactly 0.0 for x == 0, the C library's sqrt where the fast
// form does not hold.
double FastSqrtDouble(double x);
// floor(sqrt(n)) by bisection from a guess, 0 for negative n.
int32_t IntSqrtBisect(int32_t n, int32_t guess);
// First and last value of bucket i when lo..hi is cut into n buckets (n below 1 counts as 1).
int32_t BucketFirst(int32_t i, int32_t lo, int32_t hi, int32_t n);
int32_t BucketLast(int32_t i, int32_t lo, int32_t hi, int32_t n);
// i clamped to 0..n, over max(n, 1), in float.
float IndexFraction(int32_t i, int32_t n);
// Whether a tile plan of this mode runs its jobs on a single worker.
bool IsSingleWorkerPlanMode(int32_t code);
// t^2 (3 - 2t) with t = (x - e0) / (e1 - e0) clamped to 0..1.
double SmoothStep(double e0, double e1, double x);
// The larger of |a| and |b|.
double MaxAbs2(double a, double b);
// sqrt(a^2 + b^2) without overflow in the squares; +inf when either argument is infinite.
double SafeHypot(double a, double b);
double ReturnArgument(double x);
