// The scalar routines: exponents, logarithms, byte conversions, powers of two.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "extras/ScalarRoutines.h"

namespace {

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(ScalarRoutines, FloatExponentIsTheUnbiasedField) {
    EXPECT_EQ(FloatExponent(Bits(1.0f)), 0);
    EXPECT_EQ(FloatExponent(Bits(7.9f)), 2);
    EXPECT_EQ(FloatExponent(Bits(8.0f)), 3);
    EXPECT_EQ(FloatExponent(Bits(0.3f)), -2);
    EXPECT_EQ(FloatExponent(Bits(-8.0f)), 3);  // the sign bit is not part of it
}

TEST(ScalarRoutines, IntLog2FromTheTableAndBeyond) {
    EXPECT_EQ(IntLog2(0), 0.0f);
    EXPECT_EQ(IntLog2(1), 0.0f);
    EXPECT_EQ(IntLog2(-5), 0.0f);
    EXPECT_EQ(IntLog2(8), 3.0f);
    EXPECT_EQ(IntLog2(16), 4.0f);
    for (int32_t n = 2; n <= 40; ++n) EXPECT_FLOAT_EQ(IntLog2(n), static_cast<float>(std::log2(n))) << n;
    EXPECT_EQ(IntLog2(21), static_cast<float>(std::log2(21.0)));
    EXPECT_FLOAT_EQ(IntLog2(1 << 30), 30.0f);
}

TEST(ScalarRoutines, FastLog2) {
    EXPECT_NEAR(FastLog2(2.0f), 1.0f, 1e-5f);
    EXPECT_EQ(FastLog2(1.0f), 0.0f);
    EXPECT_EQ(FastLog2(0.5f), 0.0f);
    EXPECT_EQ(FastLog2(-3.0f), 0.0f);
    EXPECT_EQ(FastLog2(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Within a few hundredths of log2 across the mantissa.
    for (float x : {1.5f, 3.0f, 5.0f, 7.9f, 100.0f, 1e6f}) EXPECT_NEAR(FastLog2(x), std::log2(x), 0.02f) << x;
}

TEST(ScalarRoutines, ByteConversionsSaturate) {
    struct Case {
        float v;
        int byte, sqrtByte;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0, 0},     {0.5f, 127, 180},  {1.0f, 255, 255}, {0.999f, 254, 254}, {2.0f, 255, 255},
        {-0.5f, 0, 0},    {nan, 0, 0},       {inf, 255, 255},  {-inf, 0, 0},       {0.25f, 63, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToByte(c.v), c.byte) << c.v;
        EXPECT_EQ(FloatToByteSqrt(c.v), c.sqrtByte) << c.v;
    }
}

TEST(ScalarRoutines, NextPowerOfTwo) {
    const std::pair<int32_t, int32_t> cases[] = {{1000, 1024}, {0, 1},          {1, 1},          {-7, 1},
                                                 {2, 2},       {3, 4},          {1024, 1024},    {1 << 30, 1 << 30},
                                                 {(1 << 30) + 1, 0}, {INT32_MAX, 0}};
    for (const auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c.first), c.second) << c.first;
}

TEST(ScalarRoutines, TruncSaturated) {
    EXPECT_EQ(TruncSaturated(-2.7f), -2);
    EXPECT_EQ(TruncSaturated(2.7f), 2);
    EXPECT_EQ(TruncSaturated(3e9f), INT32_MAX);
    EXPECT_EQ(TruncSaturated(-3e9f), INT32_MIN);
    EXPECT_EQ(TruncSaturated(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
