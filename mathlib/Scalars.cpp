#include "mathlib/Scalars.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/jobs/TilePlan.h"

namespace {

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The magic-constant seed: 0x5f375a86 - (i >> 1) with i the bits as a signed integer and an
// arithmetic shift. Formed unsigned, so -0.0f (i = INT32_MIN) does not overflow.
float InvSqrtSeed(float x) {
    const uint32_t i = FloatBits(x);
    const uint32_t shifted = (i >> 1) | (i & 0x80000000u);
    return FloatFromBits(0x5f375a86u - shifted);
}

// Whether the float seed of x is meaningful: x rounds to a positive, normal, finite float.
bool SeedHolds(double x) {
    if (!(x > 0.0)) return false;
    const float xf = static_cast<float>(x);
    return std::fpclassify(xf) == FP_NORMAL;
}

double NewtonInvSqrtDouble(double x) {
    double y = static_cast<double>(InvSqrtSeed(static_cast<float>(x)));
    const double half = 0.5 * x;
    for (int step = 0; step < 3; ++step) y = y * (1.5 - half * y * y);
    return y;
}

// Truncation toward zero that saturates, NaN giving 0. The limits lie far beyond int32, so
// the bucket sums below cannot overflow and are clamped once at the end.
int64_t TruncSaturated(float v) {
    constexpr float limit = 1099511627776.0f;  // 2^40
    if (std::isnan(v)) return 0;
    if (v >= limit) return static_cast<int64_t>(limit);
    if (v <= -limit) return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(v);
}

int32_t ClampToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The whole part of bucket boundary k: float(width) * float(k) / float(n), truncated, and
// one lower when the product is negative.
int64_t BucketBoundary(int64_t k, int32_t lo, int32_t hi, int32_t n) {
    const float width = static_cast<float>(static_cast<int64_t>(hi) - lo + 1);
    const float v = width * static_cast<float>(k) / static_cast<float>(n < 1 ? 1 : n);
    return v >= 0.0f ? TruncSaturated(v) : TruncSaturated(v - 1.0f);
}

}  // namespace

float InvSqrtExact(float x) {
    return static_cast<float>(1.0 / std::sqrt(static_cast<double>(x)));
}

float FastInvSqrt(float x) {
    float y = InvSqrtSeed(x);
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

double FastInvSqrtDouble(double x) {
    // The seed comes from the float rounding of x; where that is not a normal float the
    // Newton steps start too far away to converge.
    if (!SeedHolds(x)) return 1.0 / std::sqrt(x);
    return NewtonInvSqrtDouble(x);
}

double FastSqrtDouble(double x) {
    if (x == 0.0) return 0.0;
    if (!SeedHolds(x)) return std::sqrt(x);
    return NewtonInvSqrtDouble(x) * x;
}

int32_t IntSqrtBisect(int32_t n, int32_t guess) {
    if (n < 0) return 0;
    // 46341^2 exceeds every int32, so the bound never needs to be larger.
    int64_t hi = static_cast<int64_t>(n < 46340 ? n : 46340) + 1;
    int64_t lo = 0;
    int64_t g = guess < 0 ? 0 : (guess > hi ? hi : guess);
    int64_t prev;
    do {
        prev = g;
        if (g * g > n) hi = g;
        if (g * g < n) lo = g;
        g = (hi + lo) >> 1;
    } while (g != prev);
    return static_cast<int32_t>(g);
}

int32_t BucketFirst(int32_t i, int32_t lo, int32_t hi, int32_t n) {
    return ClampToInt32(BucketBoundary(i, lo, hi, n) + lo);
}

int32_t BucketLast(int32_t i, int32_t lo, int32_t hi, int32_t n) {
    return ClampToInt32(BucketBoundary(static_cast<int64_t>(i) + 1, lo, hi, n) - 1 + lo);
}

float IndexFraction(int32_t i, int32_t n) {
    const int32_t clamped = i < 0 ? 0 : (i > n ? n : i);
    return static_cast<float>(clamped) / static_cast<float>(n < 1 ? 1 : n);
}

bool IsSingleWorkerPlanMode(int32_t code) {
    TilePlanMode mode;
    return ToTilePlanMode(code, mode) && UsesOneWorker(mode);
}

double SmoothStep(double e0, double e1, double x) {
    double t = (x - e0) / (e1 - e0);
    if (t < 0.0) return 0.0;
    if (t > 1.0) t = 1.0;
    return (3.0 - 2.0 * t) * (t * t);
}

double MaxAbs2(double a, double b) {
    const double A = std::fabs(a);
    const double B = std::fabs(b);
    return A <= B ? B : A;
}

double SafeHypot(double a, double b) {
    const double A = std::fabs(a);
    const double B = std::fabs(b);
    // The ratio below would be inf/inf.
    if (std::isinf(A) || std::isinf(B)) return std::numeric_limits<double>::infinity();
    if (A == 0.0) return B;
    if (B == 0.0) return A;
    if (A > B) {
        const double r = B / A;
        return A * std::sqrt(1.0 + r * r);
    }
    const double r = A / B;
    return B * std::sqrt(1.0 + r * r);
}

double ReturnArgument(double x) {
    return x;
}
