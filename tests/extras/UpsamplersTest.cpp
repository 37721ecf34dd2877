// The 2x interpolators: constants survive every parity, the weights of an impulse, the
// linear and periodic forms.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/pyramid/PixelAccess.h"
#include "extras/TexelAccess.h"
#include "extras/Upsamplers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "tests/common/CodePrinting.h"

namespace {

ImagePtr Make(int32_t w, int32_t h, PixelType type) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, false));
}

void FillLevel(ImagePyramid* image, int32_t level, int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetTexelChannels(x, y, image, level, c1, c2, c3, c4);
}

TEST(Upsamplers, ConstantLevelsStayConstantAtEveryParity) {
    struct Case {
        PixelType type;
        int32_t c[4];
    };
    const Case cases[] = {{PixelType::PixelTypeRgba8, {10, 200, 255, 7}},
                          {PixelType::PixelTypeRgba16, {65535, 32768, 3, 0}},
                          {PixelType::PixelTypeGray8, {201, 201, 201, 255}},
                          {PixelType::PixelTypeGray16, {40000, 40000, 40000, 32768}}};
    for (const Case& c : cases) {
        ImagePtr image = Make(16, 12, c.type);
        FillLevel(image.get(), 1, c.c[0], c.c[1], c.c[2], c.c[3]);
        for (int32_t y : {0, 1, 6, 7, 22, 23}) {
            for (int32_t x : {0, 1, 8, 9, 30, 31}) {
                int32_t out[4];
                UpsampleChannels(x, y, image.get(), 1, &out[0], &out[1], &out[2], &out[3]);
                for (int i = 0; i < 4; ++i) ASSERT_EQ(out[i], c.c[i]) << "type " << c.type << " at " << x << "," << y;
            }
        }
    }
    // One value by type: 16-bit values and words alike.
    ImagePtr gray = Make(16, 12, PixelType::PixelTypeGray16);
    FillLevel(gray.get(), 1, 65535, 0, 0, 0);
    ImagePtr plane = Make(16, 12, PixelType::PixelTypeGrayFloat);
    uint32_t word;
    const float value = 0.8f;
    std::memcpy(&word, &value, 4);
    FillLevel(plane.get(), 1, static_cast<int32_t>(word), 0, 0, 0);
    for (int32_t y : {2, 3}) {
        for (int32_t x : {4, 5}) {
            EXPECT_EQ(UpsampleValue(x, y, gray.get(), 1), 65535u);
            EXPECT_EQ(UpsampleValue(x, y, plane.get(), 1), word);
        }
    }
}

TEST(Upsamplers, WeightsOfAnImpulse) {
    ImagePtr image = Make(16, 16, PixelType::PixelTypeGray16);
    SetTexelU16(3, 3, image.get(), 0, 32400);
    struct Case {
        int32_t x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {6, 6, 32400 * 256 / 324},  // centre of the 3 x 3 kernel
        {8, 6, 32400 * 16 / 324},   // edge neighbour
        {8, 8, 32400 / 324},        // corner
        {7, 6, 32400 * 16 / 36},    // odd x: between columns 3 and 4
        {5, 8, 32400 / 36},         // odd x, row above the impulse's
        {6, 7, 32400 * 16 / 36},    // odd y
        {7, 7, 32400 / 4},          // both odd: mean of four
        {5, 5, 32400 / 4},
        {10, 10, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpsampleValue(c.x, c.y, image.get(), 0), c.expected) << c.x << "," << c.y;
        int32_t out[4];
        UpsampleChannels(c.x, c.y, image.get(), 0, &out[0], &out[1], &out[2], &out[3]);
        EXPECT_EQ(static_cast<uint32_t>(out[0]), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(out[3], 32768);
    }
}

TEST(Upsamplers, LinearAndPeriodicRgba8) {
    ImagePtr image = Make(4, 4, PixelType::PixelTypeRgba8);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) SetTexelRgba8(x, y, image.get(), 0, 10 + 20 * x, 100 + 40 * y, 0, 255);
    struct Case {
        int32_t x, y;
        bool periodic;
        int32_t red, green;
    };
    const Case cases[] = {
        {2, 2, false, 30, 140},   // the texel itself
        {3, 2, false, 40, 140},   // with its right neighbour
        {2, 3, false, 30, 160},   // with the row below
        {3, 3, false, 40, 160},
        {7, 7, false, 70, 220},   // the clamped edge repeats
        {7, 7, true, 40, 160},    // around the edges: column 0 and row 0
        {7, 2, true, 40, 140},
        {3, 3, true, 40, 160},
    };
    for (const Case& c : cases) {
        int32_t out[4];
        if (c.periodic) {
            UpsampleRgba8Wrap(c.x, c.y, image.get(), 0, &out[0], &out[1], &out[2], &out[3]);
        } else {
            UpsampleRgba8Linear(c.x, c.y, image.get(), 0, &out[0], &out[1], &out[2], &out[3]);
        }
        EXPECT_EQ(out[0], c.red) << c.x << "," << c.y << (c.periodic ? " periodic" : "");
        EXPECT_EQ(out[1], c.green) << c.x << "," << c.y << (c.periodic ? " periodic" : "");
        EXPECT_EQ(out[3], 255);
    }
    // Narrower pixels hold no RGBA word: zeros, nothing read past them.
    ImagePtr gray = Make(512, 512, PixelType::PixelTypeGray8);
    int32_t out[4] = {9, 9, 9, 9};
    UpsampleRgba8Linear(1023, 1023, gray.get(), 0, &out[0], &out[1], &out[2], &out[3]);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0);
}

TEST(Upsamplers, PeriodicGray8) {
    ImagePtr image = Make(4, 4, PixelType::PixelTypeGray8);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) SetTexelU8(x, y, image.get(), 0, 10 * x + 100 * (y == 0 ? 1 : 0));
    EXPECT_EQ(UpsampleGray8Wrap(2, 2, image.get(), 0), 10);
    EXPECT_EQ(UpsampleGray8Wrap(3, 2, image.get(), 0), 15);
    EXPECT_EQ(UpsampleGray8Wrap(7, 2, image.get(), 0), 15);   // (30 + 0) >> 1
    EXPECT_EQ(UpsampleGray8Wrap(7, 7, image.get(), 0), 65);   // (15 + (130 + 100) >> 1) >> 1
    EXPECT_EQ(UpsampleGray8Wrap(6, 7, image.get(), 0), 80);   // (30 + 130) >> 1
}

}  // namespace
