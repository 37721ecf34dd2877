// The compositor's entry point: copy, and codes without a mode of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/colour/BlendCompositor.h"

namespace {

// Copy writes the colour's four floats to out unchanged. The check uses memcmp, so signed values,
// values above 1 and denormals must match bit for bit, and the input array must come back
// untouched.
TEST(BlendPixel, CopyHandsOnTheColourBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float colours[][4] = {
        {1.5f, -0.25f, 70000.0f, 0.3f},     // beyond full scale either way, alpha kept
        {0.1f, 0.2f, 0.3f, 1.2f},           // alpha above 1 is not capped here
        {1e-40f, 0.999999f, 0.5f, 0.0f},    // no quantisation, denormals included
    };
    const float base[4] = {nan, nan, nan, nan};  // never read
    for (const auto& colour : colours) {
        float in[4];
        std::memcpy(in, colour, sizeof in);
        // Out starts at -9, so any channel that copy failed to write would show up as a mismatch.
        float out[4] = {-9, -9, -9, -9};
        BlendPixel(in, base, out, BlendMode::BlendModeCopy);
        EXPECT_EQ(0, std::memcmp(out, colour, sizeof out));
        EXPECT_EQ(0, std::memcmp(in, colour, sizeof in)) << "the colour stays as it was";
    }
}

// Codes 1 to 69 name their modes; every other code becomes the quantising mode, as it acts.
TEST(BlendPixel, RawCodesConvertToTheModeTheyActAs) {
    // Each pair is a raw code and the enum value expected from ToBlendMode. 0 maps to itself, and
    // negative codes, 70 and above, and both int32 extremes all map to 0.
    const std::pair<int32_t, int32_t> codes[] = {{1, 1},  {2, 2},  {14, 14}, {63, 63},  {69, 69},       {0, 0},
                                                 {-1, 0}, {70, 0}, {71, 0},  {1000, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const auto& [code, mode] : codes) EXPECT_EQ(static_cast<int32_t>(ToBlendMode(code)), mode) << code;
}

TEST(BlendPixel, CodesWithoutAModeQuantiseTheColourTowardZero) {
    const float colour[4] = {0.3f, 0.7f, 1.5f, 0.4f};
    const float negative[4] = {-0.3f, 1.0f, 0.0f, 0.9f};
    const float base[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    // Every code in this list converts to mode 0. Mode 0 scales each colour channel by 32768,
    // truncates, and divides back. For example, 1.5 gives 49152 exactly, so it comes back
    // unchanged.
    for (int32_t mode : {0, -1, -7, 70, 1000, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(mode);
        float in[4] = {colour[0], colour[1], colour[2], colour[3]};
        float out[4];
        BlendPixel(in, base, out, ToBlendMode(mode));
        EXPECT_EQ(9830.0f / 32768.0f, out[0]);   // 0.3 * 32768 = 9830.4
        EXPECT_EQ(22937.0f / 32768.0f, out[1]);  // 22937.6: truncated, not rounded
        EXPECT_EQ(1.5f, out[2]);
        EXPECT_EQ(0.4f, out[3]) << "alpha is the colour's, unquantised";
        EXPECT_EQ(0.3f, in[0]);

        // -0.3 scales to -9830.4 and truncates to -9830. The base's channels differ from every
        // expected value here, so these checks also show that mode 0 takes nothing from the base.
        float in2[4] = {negative[0], negative[1], negative[2], negative[3]};
        BlendPixel(in2, base, out, ToBlendMode(mode));
        EXPECT_EQ(-9830.0f / 32768.0f, out[0]) << "toward zero, not toward minus infinity";
        EXPECT_EQ(1.0f, out[1]);
        EXPECT_EQ(0.0f, out[2]);
        EXPECT_EQ(0.9f, out[3]);
    }
}

TEST(BlendPixel, QuantisingAChannelBeyondTheIntegerRangeSaturates) {
    float colour[4] = {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    const float base[4] = {0, 0, 0, 0};
    float out[4];
    // The huge channels saturate to ±65536 as plain floats, not divided back by 32768, and NaN
    // comes out as 0.
    BlendPixel(colour, base, out, ToBlendMode(0));
    EXPECT_EQ(65536.0f, out[0]);
    EXPECT_EQ(-65536.0f, out[1]);
    EXPECT_EQ(0.0f, out[2]);
}

TEST(BlendPixel, OutMayBeTheColourItself) {
    float colour[4] = {0.3f, 0.6f, 0.9f, 0.5f};
    const float base[4] = {0, 0, 0, 0};
    // Code 70 becomes mode 0, so with out aliasing the colour, red truncates in place while alpha
    // stays 0.5.
    BlendPixel(colour, base, colour, ToBlendMode(70));
    EXPECT_EQ(9830.0f / 32768.0f, colour[0]);
    EXPECT_EQ(0.5f, colour[3]);
}

}  // namespace
