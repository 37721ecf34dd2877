// The module's serial line filters: the kernel set-up, the forwarders, the older gray box
// filters against direct window sums, the tile-line transfer and the 8-bit recursive Gaussian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/jobs/TilePlan.h"
#include "extras/KernelFilters.h"
#include "tests/common/CodePrinting.h"
#include "tests/extras/LevelFixtures.h"

namespace {

// A zeroed state, its buffer freed when it goes.
struct StateHolder {
    KernelFilterState state{};
    ~StateHolder() { FreeLineBufferOf(&state); }
};

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

TEST(InitKernelState, BuildsABellOfClampedRadius) {
    struct Case {
        PixelType type;
        int32_t radius;
        int32_t built;
        int32_t peak;
    };
    for (const Case& c : {Case{PixelType::PixelTypeGray8, 500, 300, 1000}, Case{PixelType::PixelTypeGray8, 0, 1, 1000},
                          Case{PixelType::PixelTypeRgba8, 40, 40, 1000}, Case{PixelType::PixelTypeRgba16, 40, 40, 500},
                          Case{PixelType::PixelTypeGray16, 20, 20, 1000}, Case{PixelType::PixelTypeGray16, 300, 300, 66}}) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " radius " << c.radius);
        ImagePtr image = MakeLevelImage(30, 20, c.type);
        StateHolder h;
        InitKernelState(image.get(), c.radius, &h.state, 1);
        EXPECT_EQ(h.state.kernelRadius, c.built);
        EXPECT_EQ(h.state.kernelWeights[c.built], c.peak);
        int32_t sum = 0;
        for (int32_t i = 0; i <= 2 * c.built; ++i) {
            sum += h.state.kernelWeights[i];
            EXPECT_EQ(h.state.kernelWeights[i], h.state.kernelWeights[2 * c.built - i]);
            if (i < c.built) {
                EXPECT_LE(h.state.kernelWeights[i], h.state.kernelWeights[i + 1]);
            }
        }
        EXPECT_EQ(sum, h.state.weightSum);
        // The ends: 2^-3.92 of the peak.
        EXPECT_EQ(h.state.kernelWeights[0], static_cast<int32_t>(0.0660633 * c.peak));
        ASSERT_NE(h.state.line.lineBuffer, nullptr);
        EXPECT_EQ(h.state.line.lineBufferSize, 30 * 128);
        EXPECT_EQ(h.state.line.tableWindow, -1);
    }
}

TEST(InitKernelState, RadiusOneOnAnEightBitImage) {
    ImagePtr image = MakeLevelImage(8, 8, PixelType::PixelTypeGray8);
    StateHolder h;
    InitKernelStateBuilt(image.get(), 1, &h.state);
    EXPECT_EQ(h.state.kernelWeights[0], 66);
    EXPECT_EQ(h.state.kernelWeights[1], 1000);
    EXPECT_EQ(h.state.kernelWeights[2], 66);
    EXPECT_EQ(h.state.weightSum, 1132);
}

TEST(InitKernelState, WithoutBuildOnlySetsUpTheBufferAndFreesTheOldOne) {
    ImagePtr image = MakeLevelImage(16, 40, PixelType::PixelTypeGray8);
    StateHolder h;
    InitKernelState(image.get(), 3, &h.state, 1);
    // A second set-up replaces the buffer; the leak check of the run sees the first one freed.
    InitKernelState(image.get(), 9, &h.state, 0);
    EXPECT_EQ(h.state.kernelRadius, 3);
    EXPECT_EQ(h.state.line.lineBufferSize, 40 * 128);
    InitKernelState(image.get(), 5, &h.state, 1);
    EXPECT_EQ(h.state.kernelRadius, 5);
}

TEST(AllocLineBuffer, LeavesNeitherKernelNorTableBuilt) {
    ImagePtr image = MakeLevelImage(12, 3, PixelType::PixelTypeGray8);
    for (int32_t x = 0; x < 12; ++x) SetTexelU8(x, 1, image.get(), 0, x * 20);
    const std::vector<uint8_t> before = LevelBytes(image.get(), 0);
    StateHolder h;
    InitKernelStateBuilt(image.get(), 2, &h.state);
    AllocLineBuffer(image.get(), &h.state);
    EXPECT_EQ(h.state.kernelRadius, KernelNotBuilt);
    EXPECT_EQ(h.state.line.tableWindow, LineFilterNoTable);
    ASSERT_NE(h.state.line.lineBuffer, nullptr);
    FilterRowByState(image.get(), 1, &h.state, 0, 12, 0);
    FilterColumnByState(image.get(), 3, &h.state, 0, 3, 0);
    EXPECT_EQ(LevelBytes(image.get(), 0), before);
}

TEST(FilterRowByState, FiltersWithTheKernelRadius) {
    ImagePtr image = MakeLevelImage(12, 3, PixelType::PixelTypeGray8);
    ImagePtr reference = MakeLevelImage(12, 3, PixelType::PixelTypeGray8);
    for (int32_t x = 0; x < 12; ++x) SetTexelU8(x, 1, image.get(), 0, (x * 37) & 255);
    CopyLevel0Bytes(image.get(), reference.get());
    StateHolder h;
    InitKernelStateBuilt(image.get(), 2, &h.state);
    FilterRowByState(image.get(), 1, &h.state, 0, 12, 0);
    FilterRowOf(reference.get(), 1, &h.state, 0, 12, 0, 2, 2);
    EXPECT_EQ(LevelBytes(image.get(), 0), LevelBytes(reference.get(), 0));
    const std::vector<uint8_t> filtered = LevelBytes(reference.get(), 0);
    FilterColumnOf(reference.get(), 4, &h.state, 0, 3, 0, 1, 0);
    EXPECT_NE(LevelBytes(reference.get(), 0), filtered);
}

TEST(BoxFilterLineGray16Old, MeansTheSegmentFromItsFirstPixel) {
    const std::vector<uint16_t> line = {900, 5, 40000, 7, 12, 30000, 3, 3, 600, 1};
    ImagePtr image = MakeLevelImage(64, 4, PixelType::PixelTypeGray16);
    struct Case {
        int32_t start;
        int32_t end;
        int32_t r1;
        int32_t r2;
    };
    for (const Case& c : {Case{0, 10, 1, 2}, Case{3, 9, 2, 1}, Case{5, 10, 0, 4}, Case{7, 8, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " radii " << c.r1 << ", " << c.r2);
        StateHolder h;
        InitKernelStateBuilt(image.get(), 1, &h.state);
        // The input is the segment itself.
        BoxFilterLineGray16Old(line.data() + c.start, nullptr, nullptr, &h.state, c.start, c.end, 0, c.r1, c.r2);
        const auto* out = static_cast<const uint16_t*>(h.state.line.lineBuffer);
        const int64_t n = c.r1 + c.r2 + 1;
        for (int32_t i = c.start; i < c.end; ++i) {
            int64_t sum = 0;
            for (int32_t j = i - c.r1; j <= i + c.r2; ++j) sum += line[Clamp(j, c.start, c.end - 1)];
            EXPECT_EQ(out[i - c.start], sum / n) << "pixel " << i;
        }
    }
}

TEST(BoxFilterColumnGray8Direct, GivesTheDirectBoxSumFromAnyFirstRow) {
    constexpr int32_t Height = 40;
    auto value = [](int32_t y) { return (y * y * 7 + 3) & 255; };
    struct Case {
        int32_t y0;
        int32_t y1;
        int32_t r1;
        int32_t r2;
    };
    for (const Case& c : {Case{0, 40, 2, 3}, Case{5, 30, 3, 1}, Case{17, 40, 4, 4}, Case{-6, 12, 1, 0}}) {
        SCOPED_TRACE(::testing::Message() << "rows " << c.y0 << ".." << c.y1);
        ImagePtr image = MakeLevelImage(3, Height, PixelType::PixelTypeGray8);
        for (int32_t y = 0; y < Height; ++y) SetTexelU8(1, y, image.get(), 0, value(y));
        StateHolder h;
        InitKernelStateBuilt(image.get(), 1, &h.state);
        BoxFilterColumnGray8Direct(image.get(), 1, &h.state, c.y0, c.y1, 0, c.r1, c.r2);
        const int64_t n = c.r1 + c.r2 + 1;
        for (int32_t y = 0; y < Height; ++y) {
            int64_t expected = value(y);
            if (y >= c.y0 && y < c.y1) {
                int64_t sum = 0;
                for (int32_t j = y - c.r1; j <= y + c.r2; ++j) sum += value(static_cast<int32_t>(Clamp(j, 0, Height - 1)));
                expected = sum / n;
            }
            EXPECT_EQ(GetTexelU8(1, y, image.get(), 0), expected) << "row " << y;
        }
    }
}

TEST(BoxFilterColumnGray8Direct, NeedsABuiltKernel) {
    ImagePtr image = MakeLevelImage(3, 10, PixelType::PixelTypeGray8);
    for (int32_t y = 0; y < 10; ++y) SetTexelU8(0, y, image.get(), 0, y * 25);
    const std::vector<uint8_t> before = LevelBytes(image.get(), 0);
    StateHolder h;
    InitKernelState(image.get(), 2, &h.state, 0);
    BoxFilterColumnGray8Direct(image.get(), 0, &h.state, 0, 10, 0, 1, 1);
    EXPECT_EQ(LevelBytes(image.get(), 0), before);
}

TEST(BoxFilterColumnFloatDirect, GivesTheBoxMeanOfTheClampedWindow) {
    constexpr int32_t Height = 30;
    auto value = [](int32_t y) { return static_cast<float>((y * 13) % 11) * 0.5f; };
    for (int32_t y0 : {0, 4, 21}) {
        SCOPED_TRACE(y0);
        ImagePtr image = MakeLevelImage(2, Height, PixelType::PixelTypeGrayFloat);
        for (int32_t y = 0; y < Height; ++y) SetFloat(0, y, image.get(), 0, value(y));
        StateHolder h;
        InitKernelState(image.get(), 1, &h.state, 0);
        BoxFilterColumnFloatDirect(image.get(), 0, &h.state, y0, Height, 0, 2, 3);
        for (int32_t y = 0; y < Height; ++y) {
            float expected = value(y);
            if (y >= y0) {
                double sum = 0;
                for (int32_t j = y - 2; j <= y + 3; ++j) sum += value(static_cast<int32_t>(Clamp(j, 0, Height - 1)));
                expected = static_cast<float>(sum / 6);
            }
            EXPECT_NEAR(GetFloat(0, y, image.get(), 0), expected, 1e-5) << "row " << y;
        }
    }
}

TEST(CopyTileLine, MovesPixelsOfTheTypeWidthAlongRowsAndColumns) {
    struct Case {
        PixelType type;
        size_t bytes;
    };
    for (const Case& c : {Case{PixelType::PixelTypeGray8, 1}, Case{PixelType::PixelTypeGray16, 2}, Case{PixelType::PixelTypeRgba8, 4},
                          Case{PixelType::PixelTypeGrayFloat, 4}, Case{PixelType::PixelTypeRgba16, 8}, Case{PixelType::PixelTypeRgb16Signed, 0},
                          Case{PixelType::PixelTypeRgbaFloat, 0}}) {
        SCOPED_TRACE(c.type);
        ImagePtr image = MakeLevelImage(4, 4, c.type);
        std::vector<uint8_t> tile(4 * PyramidTileSize * 8, 0);
        std::vector<uint8_t> line(64);
        for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i + 1);
        CopyTileColumn(tile.data(), line.data(), 1, image.get(), 0, 0, 2, 5);
        for (size_t k = 0; k < 3; ++k)
            for (size_t b = 0; b < c.bytes; ++b)
                EXPECT_EQ(tile[k * PyramidTileSize * c.bytes + b], line[k * c.bytes + b]);
        // Nothing between the column's pixels, nothing past the third.
        size_t written = 0;
        for (uint8_t v : tile) written += v != 0;
        EXPECT_EQ(written, 3 * c.bytes);

        std::vector<uint8_t> back(64, 0);
        CopyTileRow(tile.data(), back.data(), 0, image.get(), 0, 0, 0, 1);
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.bytes, line.begin()));
        EXPECT_TRUE(std::all_of(back.begin() + c.bytes, back.end(), [](uint8_t v) { return v == 0; }));
    }
}

// One packed RGBA8 line through the 8-bit Gaussian.
std::vector<uint32_t> Gaussian8(std::vector<uint32_t> line, float sigma) {
    JobParams params;
    InitJobParams(&params, nullptr);
    params.region = VRect{0, 10, 1, 10 + static_cast<int32_t>(line.size())};
    params.sigma = sigma;
    RecursiveGaussianLineRgba8(line.data(), params);
    return line;
}

uint32_t Pack(int32_t r, int32_t g, int32_t b, int32_t a) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 |
           static_cast<uint32_t>(a);
}

TEST(RecursiveGaussianLineRgba8, KeepsFlatLinesWithinOneLevel) {
    for (int32_t value : {1, 100, 255}) {
        for (float sigma : {3.0f, 10.0f}) {
            SCOPED_TRACE(::testing::Message() << "value " << value << " sigma " << sigma);
            const std::vector<uint32_t> out = Gaussian8(std::vector<uint32_t>(200, Pack(value, value, value, 7)), sigma);
            for (uint32_t p : out) {
                EXPECT_EQ(p & 255u, 255u);
                for (int shift : {24, 16, 8}) {
                    const int32_t c = static_cast<int32_t>((p >> shift) & 255u);
                    EXPECT_GE(c, value - 1);
                    EXPECT_LE(c, value);
                }
            }
        }
    }
}

TEST(RecursiveGaussianLineRgba8, AHardEdgeStaysInItsChannel) {
    // Each channel steps once; an overshoot past 255 or below 0 must not reach the next one.
    std::vector<uint32_t> line;
    for (int32_t i = 0; i < 120; ++i) {
        const bool high = i >= 60;
        line.push_back(Pack(high ? 255 : 0, high ? 0 : 255, high ? 255 : 0, 0));
    }
    for (float sigma : {1.0f, 3.0f, 10.0f}) {
        SCOPED_TRACE(sigma);
        const std::vector<uint32_t> out = Gaussian8(line, sigma);
        for (size_t i = 0; i < out.size(); ++i) {
            const int32_t r = static_cast<int32_t>(out[i] >> 24);
            const int32_t g = static_cast<int32_t>((out[i] >> 16) & 255u);
            const int32_t b = static_cast<int32_t>((out[i] >> 8) & 255u);
            // Red and blue carry the same step, green its mirror.
            EXPECT_EQ(r, b) << "pixel " << i;
            EXPECT_LE(std::abs(r + g - 255), 2) << "pixel " << i;
            if (i < 20) {
                EXPECT_LE(r, 1);
            }
            if (i >= 100) {
                EXPECT_GE(r, 254);
            }
        }
    }
}

TEST(RecursiveGaussianLineRgba8, SmoothsAStep) {
    std::vector<uint32_t> line(60, Pack(0, 0, 0, 255));
    for (size_t i = 30; i < 60; ++i) line[i] = Pack(200, 0, 0, 255);
    const std::vector<uint32_t> out = Gaussian8(line, 3.0f);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_GE(out[i] >> 24, out[i - 1] >> 24) << "pixel " << i;
    EXPECT_GT(out[29] >> 24, 50u);
    EXPECT_LT(out[30] >> 24, 150u);
}

TEST(BoxBlurSerial, BlursRowsThenColumnsInsideTheLevel) {
    ImagePtr image = MakeLevelImage(10, 8, PixelType::PixelTypeGray8);
    ImagePtr reference = MakeLevelImage(10, 8, PixelType::PixelTypeGray8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) SetTexelU8(x, y, image.get(), 0, (x * 31 + y * 17) & 255);
    CopyLevel0Bytes(image.get(), reference.get());
    StateHolder h;
    BoxBlurSerial(image.get(), 2, VRect{-4, 1, 6, 50}, 0, &h.state);
    EXPECT_EQ(h.state.line.lineBuffer, nullptr);  // freed after the blur
    LineFilterState line{};
    AllocLineBuffer(reference.get(), &line);
    for (int32_t y = 0; y < 6; ++y) FilterRow(reference.get(), y, &line, 1, 10, 0, 2, 2);
    for (int32_t x = 1; x < 10; ++x) FilterColumn(reference.get(), x, &line, 0, 6, 0, 2, 2);
    FreeLineBuffer(&line);
    EXPECT_EQ(LevelBytes(image.get(), 0), LevelBytes(reference.get(), 0));
}

TEST(BoxBlurSplit, RadiusOneIsOnePassOfRadiusOne) {
    ImagePtr image = MakeLevelImage(9, 9, PixelType::PixelTypeGray8);
    ImagePtr reference = MakeLevelImage(9, 9, PixelType::PixelTypeGray8);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) SetTexelU8(x, y, image.get(), 0, (x * x * 13 + y * 40) & 255);
    CopyLevel0Bytes(image.get(), reference.get());
    StateHolder a;
    BoxBlurSplit(image.get(), 1, VRect{0, 0, 9, 9}, 0, &a.state);
    StateHolder b;
    BoxBlurSerial(reference.get(), 1, VRect{0, 0, 9, 9}, 0, &b.state);
    EXPECT_EQ(LevelBytes(image.get(), 0), LevelBytes(reference.get(), 0));
    // Radius 5: passes of 3 and 2.
    BoxBlurSplit(image.get(), 5, VRect{0, 0, 9, 9}, 0, &a.state);
    BoxBlurSerial(reference.get(), 3, VRect{0, 0, 9, 9}, 0, &b.state);
    BoxBlurSerial(reference.get(), 2, VRect{0, 0, 9, 9}, 0, &b.state);
    EXPECT_EQ(LevelBytes(image.get(), 0), LevelBytes(reference.get(), 0));
}

TEST(KernelFilterRow, IsTheWeightedMeanOfTheClampedWindow) {
    ImagePtr image = MakeLevelImage(12, 3, PixelType::PixelTypeRgba8);
    auto red = [](int32_t x) { return (x * 45 + 10) & 255; };
    for (int32_t x = 0; x < 12; ++x) SetTexelRgba8(x, 1, image.get(), 0, red(x), 100, 255 - x, 200);
    StateHolder h;
    InitKernelStateBuilt(image.get(), 2, &h.state);
    KernelFilterRow(image.get(), 1, &h.state, 3, 12, 0);
    for (int32_t x = 0; x < 12; ++x) {
        int32_t r, g, b, a;
        GetTexelRgba8(x, 1, image.get(), 0, &r, &g, &b, &a);
        int64_t expected = red(x);
        if (x >= 3) {
            int64_t sum = 0;
            for (int32_t j = -2; j <= 2; ++j) sum += red(std::clamp(x + j, 0, 11)) * h.state.kernelWeights[j + 2];
            expected = sum / h.state.weightSum;
        }
        EXPECT_EQ(r, expected) << x;
        EXPECT_EQ(g, 100);
        EXPECT_EQ(a, 200);
    }
}

TEST(KernelFilterRow, BeforeAKernelIsBuiltDoesNothing) {
    ImagePtr image = MakeLevelImage(6, 6, PixelType::PixelTypeRgba8);
    for (int32_t x = 0; x < 6; ++x) SetTexelRgba8(x, 2, image.get(), 0, x * 40, 0, 0, 255);
    const std::vector<uint8_t> before = LevelBytes(image.get(), 0);
    StateHolder fresh;
    KernelFilterRow(image.get(), 2, &fresh.state, 0, 6, 0);  // no buffer, no weights
    StateHolder unbuilt;
    InitKernelState(image.get(), 3, &unbuilt.state, 0);  // a buffer, but the weights sum to 0
    KernelFilterRow(image.get(), 2, &unbuilt.state, 0, 6, 0);
    KernelFilterColumn(image.get(), 1, &unbuilt.state, 0, 6, 0);
    AllocLineBuffer(image.get(), &unbuilt.state);
    KernelFilterRow(image.get(), 2, &unbuilt.state, 0, 6, 0);
    EXPECT_EQ(LevelBytes(image.get(), 0), before);
}

}  // namespace
