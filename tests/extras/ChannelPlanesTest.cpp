// A colour channel's gradient planes and a plane rescaled into a channel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/pyramid/PixelAccess.h"
#include "extras/ChannelPlanes.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

constexpr int32_t Width = 6;
constexpr int32_t Height = 4;

ImagePtr MakeRgbaFloat(int32_t w, int32_t h) {
    return ImagePtr(CreateImagePyramid(w, h, PixelType::PixelTypeRgbaFloat, TapEdgeMode::TapEdgeClamp, false));
}

// Every pixel red 0.1, green 0.2, blue by the function, alpha 0.9.
ImagePtr MakeImage(float (*blue)(int32_t, int32_t)) {
    ImagePtr image = MakeRgbaFloat(Width, Height);
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            const float colour[4] = {0.1f, 0.2f, blue(x, y), 0.9f};
            SetPixelRGBA(x, y, image.get(), 0, colour);
        }
    }
    return image;
}

float Channel(const ImagePyramid* image, int32_t x, int32_t y, int32_t channel) {
    float colour[4];
    GetPixelRGBA(x, y, image, 0, colour);
    return colour[channel];
}

TEST(ChannelPlanes, GradientsOfAHorizontalRampIncludeTheLastInnerColumn) {
    ImagePtr image = MakeImage([](int32_t x, int32_t) { return 0.25f * static_cast<float>(x); });
    ImagePtr gx = MakeFramed(Width, Height);
    ImagePtr gy = MakeFramed(Width, Height);
    float min = -1, max = -1;
    ChannelGradientPlanes(image.get(), gx.get(), gy.get(), 0, 2, &min, &max);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 1.25f);
    // Frame included: periodic sides of a constant inner area are the constant.
    for (float value : ReadLevel(gx.get(), 0)) ASSERT_EQ(value, 0.25f);
    for (float value : ReadLevel(gy.get(), 0)) ASSERT_EQ(value, 0.0f);
}

TEST(ChannelPlanes, GradientsOfAVerticalRampInTheClampedChannel) {
    ImagePtr image = MakeRgbaFloat(Width, Height);
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            const float colour[4] = {0.5f, 0.5f, 0.5f, static_cast<float>(y * y) * 0.0625f};
            SetPixelRGBA(x, y, image.get(), 0, colour);
        }
    }
    ImagePtr gx = MakeFramed(Width, Height);
    ImagePtr gy = MakeFramed(Width, Height);
    ChannelGradientPlanes(image.get(), gx.get(), gy.get(), 0, 9, nullptr, nullptr);  // 9 reads alpha
    // Alpha 0, 1/16, 4/16, 9/16 down the rows: differences 1/16, 3/16, 5/16, and the last
    // inner row repeats 5/16.
    const float rows[Height] = {0.0625f, 0.1875f, 0.3125f, 0.3125f};
    for (int32_t y = 1; y <= Height; ++y) {
        for (int32_t x = 1; x <= Width; ++x) {
            EXPECT_EQ(GetFloat(x, y, gy.get(), 0), rows[y - 1]) << x << "," << y;
            EXPECT_EQ(GetFloat(x, y, gx.get(), 0), 0.0f) << x << "," << y;
        }
    }
    // The frame wraps: row 0 takes the last inner row, row Height + 1 the first.
    EXPECT_EQ(GetFloat(3, 0, gy.get(), 0), 0.3125f);
    EXPECT_EQ(GetFloat(3, Height + 1, gy.get(), 0), 0.0625f);
}

TEST(ChannelPlanes, ConstantPlaneWritesLowWithoutACheckerboard) {
    ImagePtr plane = MakeFramed(Width, Height);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 7.0f; });
    ImagePtr image = MakeImage([](int32_t, int32_t) { return 0.5f; });
    PlaneToChannel(plane.get(), 0, 1, image.get(), 0.8f, 0.3f);
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            EXPECT_EQ(Channel(image.get(), x, y, 1), 0.3f) << x << "," << y;
            EXPECT_EQ(Channel(image.get(), x, y, 0), 0.1f);
            EXPECT_EQ(Channel(image.get(), x, y, 2), 0.5f);
            EXPECT_EQ(Channel(image.get(), x, y, 3), 0.9f);
        }
    }
}

TEST(ChannelPlanes, PlaneIsStretchedOntoLowToHighAndClamped) {
    ImagePtr plane = MakeFramed(Width, Height);
    // Inner values 0 .. 5 along x; the frame reaches -5 and 10, so the range is [-5, 10].
    FillLevel(plane.get(), 0, [](int32_t x, int32_t) { return static_cast<float>(x - 1); });
    SetFloat(0, 0, plane.get(), 0, -5.0f);
    SetFloat(Width + 1, Height + 1, plane.get(), 0, 10.0f);
    ImagePtr image = MakeImage([](int32_t, int32_t) { return 0.5f; });
    PlaneToChannel(plane.get(), 0, -3, image.get(), 2.5f, -0.5f);  // -3 writes red
    // v = (value + 5) * 0.2 - 0.5, clamped to [0, 1]: 0.5, 0.7, 0.9, then 1.
    const float expected[Width] = {0.5f, 0.7f, 0.9f, 1.0f, 1.0f, 1.0f};
    for (int32_t x = 0; x < Width; ++x) {
        EXPECT_FLOAT_EQ(Channel(image.get(), x, 2, 0), expected[x]) << x;
        EXPECT_EQ(Channel(image.get(), x, 2, 2), 0.5f);
    }
    // high below low turns it over, and the lower side clamps at 0.
    PlaneToChannel(plane.get(), 0, 0, image.get(), -1.0f, 1.0f);
    EXPECT_EQ(Channel(image.get(), 5, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(Channel(image.get(), 0, 0, 0), 1.0f - 2.0f * 5.0f / 15.0f);
}

TEST(ChannelPlanes, NanBecomesTheCheckerboardByParity) {
    ImagePtr plane = MakeFramed(Width, Height);
    FillLevel(plane.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x + y); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int32_t x;
        int32_t y;
        float value;
    } rows[] = {{0, 0, 0.75f}, {1, 0, 0.25f}, {2, 3, 0.25f}, {3, 3, 0.75f}};
    for (const auto& row : rows) SetFloat(row.x + 1, row.y + 1, plane.get(), 0, nan);
    ImagePtr image = MakeImage([](int32_t, int32_t) { return 0.5f; });
    PlaneToChannel(plane.get(), 0, 3, image.get(), 1.0f, 0.0f);
    for (const auto& row : rows) EXPECT_EQ(Channel(image.get(), row.x, row.y, 3), row.value) << row.x << "," << row.y;
    for (int32_t y = 0; y < Height; ++y) {
        for (int32_t x = 0; x < Width; ++x) {
            const float a = Channel(image.get(), x, y, 3);
            EXPECT_TRUE(a >= 0.0f && a <= 1.0f) << x << "," << y;
        }
    }
}

TEST(ChannelPlanes, NothingWithoutPixels) {
    ImagePtr plane = MakeFramed(Width, Height);
    ImagePtr image = MakeImage([](int32_t, int32_t) { return 0.5f; });
    ImagePtr notFloat =
        ImagePtr(CreateImagePyramid(Width + 2, Height + 2, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false));
    PlaneToChannel(nullptr, 0, 2, image.get(), 1.0f, 0.0f);
    PlaneToChannel(notFloat.get(), 0, 2, image.get(), 1.0f, 0.0f);
    PlaneToChannel(plane.get(), plane->lastLevel + 1, 2, image.get(), 1.0f, 0.0f);
    EXPECT_EQ(Channel(image.get(), 1, 1, 2), 0.5f);
    float min = -1;
    ChannelGradientPlanes(nullptr, plane.get(), plane.get(), 0, 0, &min, nullptr);
    EXPECT_EQ(min, -1.0f);
    ChannelGradientPlanes(image.get(), nullptr, nullptr, 0, 0, &min, nullptr);  // no planes: the range only
    EXPECT_EQ(min, 0.1f);
}

}  // namespace
