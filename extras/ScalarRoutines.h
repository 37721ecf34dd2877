// Scalar routines of the 32-bit module: float exponents and fast logarithms, conversions of
// 1.0-unit values to bytes, powers of two, and the saturating float-to-integer conversion the
// extras' samplers use for positions.
#pragma once

#include <cstdint>

// The unbiased exponent of a float given by its bits: ((bits >> 23) AND 255) - 127.
int32_t FloatExponent(uint32_t bits);
// log2(n): from a table for 0..20 (0 and 1 give 0), in double above; negative n gives 0.
float IntLog2(int32_t n);
// A quick log2 from the float's exponent and a quadratic in its mantissa; 0 for x <= 1.
float FastLog2(float x);
// trunc(v * 255) held to 0..255.
uint8_t FloatToByte(float v);
// v held to [0, 65535], then trunc(sqrt(v) * 255) held to 0..255.
uint8_t FloatToByteSqrt(float v);
// The smallest power of two at least n, from 1 up; 0 when it would pass 2^30.
int32_t NextPowerOfTwo(int32_t n);
// trunc(v) as an int32: NaN gives 0, values beyond the range its limits.
int32_t TruncSaturated(float v);
