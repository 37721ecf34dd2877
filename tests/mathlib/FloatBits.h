// Comparisons of floating-point results by their bits, for the places where a result is
// fixed exactly: signed zeros, roundings to float, NaN.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

inline uint64_t BitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline uint32_t BitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Equal bit for bit (so 0.0 and -0.0 differ, and a NaN equals only a NaN of the same bits).
inline ::testing::AssertionResult SameBits(double actual, double expected) {
    if (BitsOf(actual) == BitsOf(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

inline ::testing::AssertionResult SameBits(float actual, float expected) {
    if (BitsOf(actual) == BitsOf(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Within a few units in the last place of each other: the C runtimes' sin, cos, exp, log,
// atan2 and pow are not all correctly rounded, and neither are they alike.
inline ::testing::AssertionResult WithinUlps(double actual, double expected, int ulps = 4) {
    if (actual == expected) return ::testing::AssertionSuccess();
    if (std::isfinite(actual) && std::isfinite(expected) && std::signbit(actual) == std::signbit(expected)) {
        const uint64_t a = BitsOf(actual), e = BitsOf(expected);
        const uint64_t distance = a > e ? a - e : e - a;
        if (distance <= static_cast<uint64_t>(ulps)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " is not within " << ulps
                                         << " ulp of " << expected;
}
