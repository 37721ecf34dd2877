// The 32-bit module's distance to the opaque region: its framed opacity mask and the distance
// build into the fill-image slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "editions/e/FillAnalysis.h"
#include "extras/DistanceToOpaque.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/engine/fields/PlaneFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

// An 8-bit RGBA layer, opaque where `opaque` says so and fully transparent elsewhere.
ImagePtr MakeLayer(int32_t w, int32_t h, const std::function<bool(int32_t, int32_t)>& opaque) {
    ImagePtr layer(CreateImagePyramid(w, h, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetTexelRgba8(x, y, layer.get(), 0, 90, 120, 30, opaque(x, y) ? 255 : 0);
    return layer;
}

using DistanceToOpaque = FillSlotsFixture;

TEST(FramedOpacityMask, OpaqueAboveTheThresholdInDoubleElseTheOutsideValue) {
    // Float alphas on both sides of the threshold: the float nearest it lies above it in double.
    const float atThreshold = static_cast<float>(AlphaThresholdOpaque);
    const float below = std::nextafter(atThreshold, 0.0f);
    const float alphas[4] = {below, atThreshold, 1.0f, 0.0f};
    ImagePtr layer(CreateImagePyramid(4, 1, PixelType::PixelTypeRgbaFloat, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t x = 0; x < 4; ++x) SetTexelRgbaFloat(x, 0, layer.get(), 0, 0.5f, 0.5f, 0.5f, alphas[x]);
    ImagePtr plane = MakeFramed(4, 1);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 7.0f; });
    BuildFramedOpacityMask(layer.get(), plane.get(), -3.0f, 0);
    const float expected[4] = {-3.0f, 1.0f, 1.0f, -3.0f};
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(GetFloat(x + 1, 1, plane.get(), 0), expected[x]) << x;
    // The frame is cleared, not left as it was.
    for (int32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(GetFloat(x, 0, plane.get(), 0), 0.0f);
        EXPECT_EQ(GetFloat(x, 2, plane.get(), 0), 0.0f);
    }
    EXPECT_EQ(GetFloat(0, 1, plane.get(), 0), 0.0f);
    EXPECT_EQ(GetFloat(5, 1, plane.get(), 0), 0.0f);
}

TEST_F(DistanceToOpaque, OneAtOpaquePixelsAndOnePlusTheDistanceElsewhere) {
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<std::pair<int32_t, int32_t>> centres;  // discs of radius 3
    };
    const Case cases[] = {
        {"disc in the middle", 24, 20, {{12, 10}}},
        {"disc on the top-left corner", 24, 20, {{0, 0}}},
        {"disc on the bottom-right corner", 17, 23, {{16, 22}}},
        {"two discs", 30, 14, {{4, 7}, {26, 3}}},
    };
    for (const Case& c : cases) {
        auto opaque = [&](int32_t x, int32_t y) {
            for (const auto& p : c.centres)
                if ((x - p.first) * (x - p.first) + (y - p.second) * (y - p.second) <= 9) return true;
            return false;
        };
        ImagePtr layer = MakeLayer(c.w, c.h, opaque);
        ImagePyramid* plane = BuildDistanceToOpaque(layer.get());
        ASSERT_NE(plane, nullptr) << c.name;
        EXPECT_EQ(block.fillFieldX, plane) << c.name;
        EXPECT_EQ(block.fillFieldY, nullptr) << c.name;
        ASSERT_EQ(plane->levelWidth[0], c.w + 2) << c.name;
        ASSERT_EQ(plane->levelHeight[0], c.h + 2) << c.name;
        // Plane pixel (X, Y) stands for layer position (X - 1, Y - 1), the frame included.
        for (int32_t y = -1; y <= c.h; ++y) {
            for (int32_t x = -1; x <= c.w; ++x) {
                const float v = GetFloat(x + 1, y + 1, plane, 0);
                const bool inside = x >= 0 && y >= 0 && x < c.w && y < c.h;
                if (inside && opaque(x, y)) {
                    ASSERT_EQ(v, 1.0f) << c.name << " at " << x << "," << y;
                    continue;
                }
                double nearest = 1e30;
                for (int32_t j = 0; j < c.h; ++j)
                    for (int32_t i = 0; i < c.w; ++i)
                        if (opaque(i, j)) nearest = std::min(nearest, std::hypot(double(i - x), double(j - y)));
                // The sweeps' four-neighbour updates miss oblique distances, by at most 0.3 under
                // (in the steps of the disc's outline) and some per cent over; a seeding frame
                // would pull the values near the border down to 1 or below.
                ASSERT_GE(v, 1.0 + nearest - 0.3) << c.name << " at " << x << "," << y;
                ASSERT_LE(v, 1.0 + nearest * 1.1 + 0.3) << c.name << " at " << x << "," << y;
                ASSERT_GT(v, 1.7f) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DistanceToOpaque, ALayerWithoutOpaquePixelsKeepsTheUnsetValue) {
    ImagePtr layer = MakeLayer(9, 7, [](int32_t, int32_t) { return false; });
    ImagePyramid* plane = BuildDistanceToOpaque(layer.get());
    ASSERT_NE(plane, nullptr);
    for (float v : ReadLevel(plane, 0)) ASSERT_EQ(v, DistanceUnset);
}

TEST_F(DistanceToOpaque, FreesWhatTheSlotsHeldAndCanRunAgain) {
    // The leak check of the sanitizer build sees any plane that was dropped without freeing.
    block.fillFieldX = CreateFramedPlane(5, 5);
    block.fillFieldY = CreateFramedPlane(5, 5);
    ImagePtr layer = MakeLayer(8, 6, [](int32_t x, int32_t y) { return x < 2 && y < 2; });
    ImagePyramid* first = BuildDistanceToOpaque(layer.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(block.fillFieldY, nullptr);
    ImagePyramid* second = BuildDistanceToOpaque(layer.get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(block.fillFieldX, second);
    EXPECT_EQ(GetFloat(1, 1, second, 0), 1.0f);
    EXPECT_EQ(GetFloat(4, 1, second, 0), 3.0f);  // layer (3, 0), two pixels right of the block
}

TEST(DistanceToOpaqueWithoutBlock, DoesNothing) {
    parameterBlock = nullptr;
    ImagePtr layer = MakeLayer(4, 4, [](int32_t, int32_t) { return true; });
    EXPECT_EQ(BuildDistanceToOpaque(layer.get()), nullptr);
}

}  // namespace
