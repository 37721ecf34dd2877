// The Gaussian weight table and the choice of kernel.
#include <gtest/gtest.h>

#include <cstring>

#include "extras/KernelTables.h"

namespace {

TEST(KernelTables, GaussianCheckValues) {
    LanczosTable table;
    BuildGaussianKernelTable(&table);
    const float phase0[5] = {0.0000f, 0.0019f, 0.4981f, 0.4981f, 0.0019f};
    const float phase64[5] = {0.0000f, 0.0555f, 0.8889f, 0.0555f, 0.0000f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(table.weights[k][0], phase0[k], 1e-4f) << k;
        EXPECT_NEAR(table.weights[k][64], phase64[k], 1e-4f) << k;
        EXPECT_EQ(table.weightsFloat[k][64], table.weights[k][64]);
    }
    // w is 0 at the ends of [-2, 2].
    EXPECT_EQ(table.weights[0][0], 0.0f);
    // The bell is symmetric about its centre: phase 64 puts the centre on set 2.
    EXPECT_NEAR(table.weights[1][64], table.weights[3][64], 1e-6f);
}

// The five weights are summed in double before the reciprocal. A float sum gives phase 17 a
// W4 of 0x1.33dp-11 and W2 of 0x1.5821dep-1, and phase 81, whose last tap lies at s = 2 where w
// is 0, a W4 of -2^-23 instead of 0.
TEST(KernelTables, GaussianWeightsNormalisedByADoubleSum) {
    LanczosTable table;
    BuildGaussianKernelTable(&table);
    const float phase17[5] = {0.0f, 0x1.666648p-8f, 0x1.5821ep-1f, 0x1.4988c6p-2f, 0x1.33cp-11f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(table.weights[k][17], phase17[k]) << k;
        EXPECT_EQ(table.weightsFloat[k][17], phase17[k]) << k;
    }
    EXPECT_EQ(table.weights[4][81], 0.0f);
    EXPECT_EQ(table.weightsFloat[4][81], 0.0f);
}

// Worked by hand. Phase 0 puts the taps at s = -2 (held), -1.5, -0.5, 0.5 and 1.5, so in units
// of 2^-16 w = (0, 127, 32767, 32767, 127) and W_k = w_k / 65788: W1 x 2048 = 3.95 and W2 x 2048
// = 1020.05, truncated to 3 and 1020, and the last row takes the rest, 2048 - 2043 = 5 (not the
// 3 of its own weight); x 32768 they are 63.26 and 16320.74, the rest 65. Phase 64 puts them at
// -2, -1, 0, 1, 2: w = (0, 4095, 65535, 4095, 0) / 65536, W_k = w_k / 73725, so 113.75 and
// 1820.49 give (0, 113, 1820, 113, 2), and 1820.07 and 29127.85 give (0, 1820, 29127, 1820, 1).
TEST(KernelTables, GaussianFixedPointRowsSumExactly) {
    LanczosTable table;
    BuildGaussianKernelTable(&table);
    struct Phase {
        int p;
        int32_t rows8[5], rows16[5];
    };
    const Phase phases[] = {{0, {0, 3, 1020, 1020, 5}, {0, 63, 16320, 16320, 65}},
                            {64, {0, 113, 1820, 113, 2}, {0, 1820, 29127, 1820, 1}}};
    for (const Phase& ph : phases) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(table.weights8[k][ph.p], ph.rows8[k]) << ph.p << " " << k;
            EXPECT_EQ(table.weights16[k][ph.p], ph.rows16[k]) << ph.p << " " << k;
        }
    }
    // In every phase the integer rows sum exactly to 2048 and 32768, and the float rows to 1
    // within float rounding.
    for (int p = 0; p < LanczosPhases; ++p) {
        int32_t sum8 = 0, sum16 = 0;
        float sumFloat = 0.0f;
        for (int k = 0; k < 5; ++k) {
            sum8 += table.weights8[k][p];
            sum16 += table.weights16[k][p];
            sumFloat += table.weightsFloat[k][p];
            ASSERT_GE(table.weights8[k][p], 0) << p;  // a bell has no negative lobes
            ASSERT_GE(table.weights16[k][p], 0) << p;
        }
        ASSERT_EQ(sum8, 2048) << p;
        ASSERT_EQ(sum16, 32768) << p;
        ASSERT_NEAR(sumFloat, 1.0f, 1e-6f) << p;
    }
}

TEST(KernelTables, KindChoosesTheTable) {
    LanczosTable lanczos, gaussian, table;
    BuildLanczosTable(&lanczos);
    BuildGaussianKernelTable(&gaussian);
    std::memset(&table, 0x5A, sizeof table);
    BuildKernelTable(&table, 2);
    LanczosTable untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    EXPECT_EQ(std::memcmp(&table, &untouched, sizeof table), 0);
    BuildKernelTable(&table, -1);
    EXPECT_EQ(std::memcmp(&table, &untouched, sizeof table), 0);
    BuildKernelTable(&table, KernelKindGaussian);
    EXPECT_EQ(std::memcmp(&table, &gaussian, sizeof table), 0);
    BuildKernelTable(&table, KernelKindLanczos);
    EXPECT_EQ(std::memcmp(&table, &lanczos, sizeof table), 0);
}

}  // namespace
