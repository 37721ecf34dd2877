#include "extras/KernelTables.h"

#include <algorithm>
#include <cmath>

void BuildGaussianKernelTable(LanczosTable* table) {
    for (int32_t p = 0; p < LanczosPhases; ++p) {
        const float t = static_cast<float>(static_cast<double>(p) / 128.0 - 2.0) - 0.5f;
        float w[LanczosWeightSets];
        for (int32_t j = 0; j < LanczosWeightSets; ++j) {
            const float s = std::clamp(t + static_cast<float>(j), -2.0f, 2.0f);
            const float exponent = -4.0f * (s * s);
            w[j] = static_cast<float>(std::pow(2.0, static_cast<double>(exponent))) - 1.0f / 65536.0f;
        }
        // The weights summed in double, not float: a float sum moves W4 by an ulp or two.
        const double inv = 1.0 / (static_cast<double>(w[4]) + (((static_cast<double>(w[1]) + w[0]) + w[2]) + w[3]));
        float weight[LanczosWeightSets];
        for (int32_t k = 0; k < 4; ++k) weight[k] = static_cast<float>(inv * static_cast<double>(w[k]));
        weight[4] = 1.0f - (((weight[1] + weight[0]) + weight[2]) + weight[3]);

        // The fixed-point rows: four truncated, the last taking up the rest.
        int32_t sum8 = 0, sum16 = 0;
        for (int32_t k = 0; k < 4; ++k) {
            table->weights8[k][p] = static_cast<int32_t>(weight[k] * 2048.0f);
            table->weights16[k][p] = static_cast<int32_t>(weight[k] * 32768.0f);
            sum8 += table->weights8[k][p];
            sum16 += table->weights16[k][p];
        }
        table->weights8[4][p] = 2048 - sum8;
        table->weights16[4][p] = 32768 - sum16;
        for (int32_t k = 0; k < LanczosWeightSets; ++k) {
            table->weights[k][p] = weight[k];
            table->weightsFloat[k][p] = weight[k];
        }
    }
}

void BuildKernelTable(LanczosTable* table, int32_t kind) {
    if (kind == KernelKindLanczos) {
        BuildLanczosTable(table);
    } else if (kind == KernelKindGaussian) {
        BuildGaussianKernelTable(table);
    }
}
