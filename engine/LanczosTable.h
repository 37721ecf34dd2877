// The resampling weights every image carries: a Lanczos-2 window averaged over a box one
// pixel wide, tabulated for 128 sub-pixel phases in float and in two fixed-point forms.
#pragma once

#include <cstdint>

constexpr int32_t LanczosPhases = 128;
constexpr int32_t LanczosWeightSets = 5;  // taps at offsets +2 .. -2 from the tap centre

struct LanczosTable {
    float weights[LanczosWeightSets][LanczosPhases];         // plain float weights
    int32_t weights8[LanczosWeightSets][LanczosPhases];      // 11-bit fixed point, each phase sums to 2048
    int32_t weights16[LanczosWeightSets][LanczosPhases];     // 15-bit fixed point, each phase sums to 32768
    float weightsFloat[LanczosWeightSets][LanczosPhases];    // float weights of the float kernels
};
static_assert(sizeof(LanczosTable) == 20 * LanczosPhases * 4, "twenty rows of 128 four-byte entries");
