// The bias curve p(v) = v + 4v^2 - 16v^3 + 20v^4 - 8v^5, which keeps 0, 0.5 and 1 and bends the
// values between toward the middle, and its tabulated inverse.
#pragma once

#include <cstdint>

constexpr int32_t BiasInverseEntries = 257;

// Entry i is the v in [0, 1] with p(v) = i / 256, to six decimals.
extern float BiasInverseTable[BiasInverseEntries];

// inverse 0: p(v), on v itself (no reduction to [0, 1]). Otherwise the inverse by lookup
// without interpolation: entry trunc(256 v) for v in [0, 1), entry 256 (1.0) for v = 1; v is
// clamped to [0, 1] first (NaN as 0).
float BiasCurve(float v, uint8_t inverse);
