// A second resampling weight table, a truncated Gaussian in the Lanczos table's layout, and
// the choice between the two kernels.
#pragma once

#include <cstdint>

#include "engine/sampling/LanczosTable.h"

// Kernel kinds of BuildKernelTable.
constexpr int32_t KernelKindLanczos = 0;
constexpr int32_t KernelKindGaussian = 1;

// w(s) = 2^(-4 s^2) - 2^-16 over five taps, s held to [-2, 2] (so w is 0 at the ends),
// normalised per phase. Its phases lie half a texel from the Lanczos table's (t = p/128 - 2.5).
void BuildGaussianKernelTable(LanczosTable* table);
// The Lanczos or the Gaussian table by kind; any other kind leaves the table alone.
void BuildKernelTable(LanczosTable* table, int32_t kind);
