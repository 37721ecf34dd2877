// The colour Sobel field: summed over red, green and blue, stored at the window's lower-right
// pixel, and only where the window's outer pixels are opaque enough.
#include <gtest/gtest.h>

#include <cmath>

#include "editions/e/FillAnalysis.h"
#include "extras/ColourSobelField.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

struct SobelFixture : ::testing::Test {
    static constexpr int32_t W = 7;
    static constexpr int32_t H = 6;
    ImagePtr layer{CreateImagePyramid(W, H, PixelType::PixelTypeRgbaFloat, TapEdgeMode::TapEdgeClamp, false)};
    ImagePtr m = MakeFloat(W, H), gx = MakeFloat(W, H), gy = MakeFloat(W, H);

    // Red rises by 0.1 a column, green by 0.05 a row, blue is a diagonal; all opaque.
    static float Red(int32_t x, int32_t) { return 0.1f * x; }
    static float Green(int32_t, int32_t y) { return 0.05f * y; }
    static float Blue(int32_t x, int32_t y) { return 0.02f * (x + y); }
    void SetUp() override {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) SetTexelRgbaFloat(x, y, layer.get(), 0, Red(x, y), Green(x, y), Blue(x, y), 1.0f);
        // Stale values, all to be cleared.
        for (ImagePyramid* p : {m.get(), gx.get(), gy.get()}) FillLevel(p, 0, [](int32_t, int32_t) { return 9.0f; });
    }
    void Run() { ColourSobelField(layer.get(), m.get(), gx.get(), gy.get()); }
};

TEST_F(SobelFixture, WindowsEndingAtAPixelAreStoredThereAndTheFirstTwoRowsAndColumnsStayZero) {
    Run();
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            if (x < 2 || y < 2) {
                EXPECT_EQ(GetFloat(x, y, m.get(), 0), 0.0f) << x << "," << y;
                EXPECT_EQ(GetFloat(x, y, gx.get(), 0), 0.0f) << x << "," << y;
                EXPECT_EQ(GetFloat(x, y, gy.get(), 0), 0.0f) << x << "," << y;
                continue;
            }
            // A linear ramp of slope s along an axis gives 8 s along it: red 0.8 and blue 0.16
            // across, green 0.4 and blue 0.16 down.
            EXPECT_EQ(GetFloat(x, y, m.get(), 0), 1.0f);
            EXPECT_NEAR(GetFloat(x, y, gx.get(), 0), 0.96f, 1e-5f) << x << "," << y;
            EXPECT_NEAR(GetFloat(x, y, gy.get(), 0), 0.56f, 1e-5f) << x << "," << y;
        }
    }
}

TEST_F(SobelFixture, AnEdgeIsReportedAtTheLowerRightOfItsWindow) {
    // A vertical step in red between columns 3 and 4 (on a flat layer): the windows ending at
    // columns 4 and 5 see it, centred one pixel up and left of where they are stored.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) SetTexelRgbaFloat(x, y, layer.get(), 0, x >= 4 ? 1.0f : 0.0f, 0, 0, 1.0f);
    Run();
    for (int32_t x = 2; x < W; ++x) EXPECT_FLOAT_EQ(GetFloat(x, 3, gx.get(), 0), (x == 4 || x == 5) ? 4.0f : 0.0f) << x;
}

TEST_F(SobelFixture, OneOuterAlphaBelowTheThresholdLeavesItsWindowsAtZero) {
    const float justBelow = std::nextafter(static_cast<float>(AlphaThresholdOpaque), 0.0f);
    // (3, 3) is an outer pixel of the windows ending at (3..5, 3..5) but the centre of the one
    // ending at (4, 4), whose alpha is not tested.
    SetTexelRgbaFloat(3, 3, layer.get(), 0, 0.3f, 0.15f, 0.12f, justBelow);
    Run();
    for (int32_t y = 2; y < H; ++y) {
        for (int32_t x = 2; x < W; ++x) {
            const bool outer = x >= 3 && x <= 5 && y >= 3 && y <= 5 && !(x == 4 && y == 4);
            EXPECT_EQ(GetFloat(x, y, m.get(), 0), outer ? 0.0f : 1.0f) << x << "," << y;
            if (outer) {
                EXPECT_EQ(GetFloat(x, y, gx.get(), 0), 0.0f);
                EXPECT_EQ(GetFloat(x, y, gy.get(), 0), 0.0f);
            }
        }
    }
    // At the threshold itself (the float nearest it lies above it) the window counts.
    SetTexelRgbaFloat(3, 3, layer.get(), 0, 0.3f, 0.15f, 0.12f, static_cast<float>(AlphaThresholdOpaque));
    Run();
    EXPECT_EQ(GetFloat(3, 3, m.get(), 0), 1.0f);
}

}  // namespace
