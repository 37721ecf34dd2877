// The curve-table samplers: the entry and weight of a 15-bit position, the clamps of the
// positions and channels, and the hue table's wrap from 360 degrees to 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "extras/CurveSamplers.h"

namespace {

// Four byte curves of 256: curve c holds i + c at i (capped at 255).
std::vector<uint8_t> ByteCurves(bool interleaved) {
    std::vector<uint8_t> t(1024);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(std::min(i + c, 255));
            if (interleaved)
                t[static_cast<size_t>(4 * i + c)] = v;
            else
                t[static_cast<size_t>(256 * c + i)] = v;
        }
    return t;
}

std::vector<int32_t> Identity(int n) {
    std::vector<int32_t> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) t[static_cast<size_t>(i)] = i;
    return t;
}

// With table[i] = i the sample is v itself below the last entry: position v / 128 times 128.
// Taking the entry from v + 1 would give 255 at v = 127 (1.99 entries) and 128 at 128.
TEST(CurveSamplers, NoJumpAtTheLastWeightOfAnEntry) {
    const std::vector<int32_t> ints = Identity(256);
    const std::vector<uint8_t> bytes = ByteCurves(true);
    int32_t previous = -1;
    for (int32_t v = 0; v < 255 * 128; ++v) {
        const int32_t sample = SampleIntCurve(ints.data(), v);
        ASSERT_EQ(sample, v);
        ASSERT_EQ(SampleByteCurve(bytes.data(), v, 0, 1), v);
        ASSERT_GE(sample, previous);
        previous = sample;
    }
    EXPECT_EQ(SampleIntCurve(ints.data(), 126), 126);
    EXPECT_EQ(SampleIntCurve(ints.data(), 127), 127);
    EXPECT_EQ(SampleIntCurve(ints.data(), 128), 128);
}

TEST(CurveSamplers, ByteCurvesInterleavedAndPlanar) {
    const std::vector<uint8_t> interleaved = ByteCurves(true);
    // Interleaved: curve 2 is i + 2.
    EXPECT_EQ(SampleByteCurve(interleaved.data(), 10 * 128 + 64, 2, 1), 12 * 64 + 13 * 64);
    // Not interleaved, curve c is read from byte 4c: channel 1 of entry 10 is table[14].
    std::vector<uint8_t> planar(1024);
    for (int i = 0; i < 1024; ++i) planar[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251);
    EXPECT_EQ(SampleByteCurve(planar.data(), 10 * 128, 1, 0), 14 * 128);
    EXPECT_EQ(SampleByteCurve(planar.data(), 10 * 128 + 32, 3, 0), 22 * 96 + 23 * 32);
}

TEST(CurveSamplers, PositionsAndChannelsAreClamped) {
    const std::vector<uint8_t> bytes = ByteCurves(true);
    EXPECT_EQ(SampleByteCurve(bytes.data(), -500, 0, 1), 0);
    EXPECT_EQ(SampleByteCurve(bytes.data(), 32768, 0, 1), 255 * 128);
    EXPECT_EQ(SampleByteCurve(bytes.data(), INT_MAX, 0, 1), 255 * 128);
    EXPECT_EQ(SampleByteCurve(bytes.data(), 5 * 128, 9, 1), SampleByteCurve(bytes.data(), 5 * 128, 3, 1));
    EXPECT_EQ(SampleByteCurve(bytes.data(), 5 * 128, -2, 0), SampleByteCurve(bytes.data(), 5 * 128, 0, 0));

    const std::vector<int32_t> ints = Identity(256);
    EXPECT_EQ(SampleIntCurve(ints.data(), -1), 0);
    EXPECT_EQ(SampleIntCurve(ints.data(), 255 * 128 + 100), 255 * 128);  // the last entry with itself
    EXPECT_EQ(SampleIntCurve(ints.data(), 65536 + 3 * 128), 3 * 128);  // entries repeat every 512 x 128
}

TEST(CurveSamplers, IntegerCurvesNeverGoBelowZeroOrOverflow) {
    std::vector<int32_t> t(256, -5);
    t[1] = 3;
    EXPECT_EQ(SampleIntCurve(t.data(), 64), 0);  // 64 x -5 + 64 x 3 < 0
    std::vector<int32_t> big(256, INT_MAX);
    EXPECT_EQ(SampleIntCurve(big.data(), 1000), INT_MAX);
    std::vector<int32_t> big4096(4096, INT_MAX / 2);
    EXPECT_EQ(SampleIntCurve4096(big4096.data(), 77), INT_MAX);
}

TEST(CurveSamplers, TheLongCurve) {
    const std::vector<int32_t> t = Identity(4096);
    EXPECT_EQ(SampleIntCurve4096(t.data(), -300), SampleIntCurve4096(t.data(), 0));
    EXPECT_EQ(SampleIntCurve4096(t.data(), 0), 0);
    EXPECT_EQ(SampleIntCurve4096(t.data(), 127), 127);
    EXPECT_EQ(SampleIntCurve4096(t.data(), 3000 * 128 + 5), 3000 * 128 + 5);
    EXPECT_EQ(SampleIntCurve4096(t.data(), 4095 * 128 + 50), 4095 * 128);
    EXPECT_EQ(SampleIntCurve4096(t.data(), INT_MAX), 4095 * 128);
}

std::vector<uint8_t> HueTable() {
    std::vector<uint8_t> t(HueTableEntries);
    for (int i = 0; i < HueTableEntries; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 200);
    t[360] = 250;
    return t;
}

TEST(SampleHueTable, MixesADegreeWithTheNext) {
    const std::vector<uint8_t> t = HueTable();
    EXPECT_EQ(SampleHueTable(t.data(), 10 * 128, 0, 0), 10 * 128);
    EXPECT_EQ(SampleHueTable(t.data(), 10 * 128 + 32, 0, 0), 10 * 96 + 11 * 32);
    // 360 degrees is followed by degree 1: entries 360 and 1 mixed.
    EXPECT_EQ(SampleHueTable(t.data(), 360 * 128 + 64, 0, 0), 250 * 64 + 1 * 64);
    EXPECT_EQ(SampleHueTable(t.data(), 359 * 128 + 64, 0, 0), 159 * 64 + 250 * 64);
    // Exact: the entry of the degree.
    EXPECT_EQ(SampleHueTable(t.data(), 37, 99, 1), 37);
    EXPECT_EQ(SampleHueTable(t.data(), 360, 0, 1), 250);
}

// Positions past the table (or before it) read inside its 361 entries in both modes: exact
// positions are clamped to 0..360, interpolated ones taken as the same hue a turn earlier.
TEST(SampleHueTable, PositionsFarPastTheTableStayInside) {
    const std::vector<uint8_t> t = HueTable();
    EXPECT_EQ(SampleHueTable(t.data(), 361 * 128, 0, 1), 250);
    EXPECT_EQ(SampleHueTable(t.data(), INT_MAX, 0, 1), 250);
    EXPECT_EQ(SampleHueTable(t.data(), -4, 0, 1), 0);
    EXPECT_EQ(SampleHueTable(t.data(), 361 * 128, 0, 0), SampleHueTable(t.data(), 1 * 128, 0, 0));
    EXPECT_EQ(SampleHueTable(t.data(), 720 * 128 + 10 * 128 + 3, 0, 0), SampleHueTable(t.data(), 10 * 128 + 3, 0, 0));
    EXPECT_EQ(SampleHueTable(t.data(), -128, 0, 0), SampleHueTable(t.data(), 359 * 128, 0, 0));
    for (int32_t v : {INT_MAX, INT_MIN, -1, 361 * 128 - 1}) {
        const int32_t s = SampleHueTable(t.data(), v, 0, 0);
        EXPECT_GE(s, 0) << v;
        EXPECT_LE(s, 255 * 128) << v;
    }
}

}  // namespace
