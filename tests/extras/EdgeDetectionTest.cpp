// The Laplacian of luma into alpha: flat patches, bright pixels, wide gains.
#include <gtest/gtest.h>

#include "engine/pyramid/PixelAccess.h"
#include "extras/EdgeDetection.h"
#include "extras/TexelAccess.h"
#include "engine/pyramid/ImagePyramid.h"
#include "tests/common/CodePrinting.h"

namespace {

ImagePtr Make(int32_t w, int32_t h, PixelType type) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, false));
}

struct Four {
    int32_t c[4] = {0, 0, 0, 0};
};
Four Read(int32_t x, int32_t y, const ImagePyramid* image, int32_t level = 0) {
    Four f;
    GetTexelChannels(x, y, image, level, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    return f;
}

TEST(EdgeDetection, FlatPatchesGiveZeroAndBrightPixelsCap) {
    struct Case {
        PixelType type;
        int32_t grey;     // of the flat patch
        int32_t bright;   // of the single pixel
        int32_t cap;
    };
    const Case cases[] = {{PixelType::PixelTypeRgba8, 90, 255, 255}, {PixelType::PixelTypeRgba16, 20000, 65535, 32768}};
    for (const Case& c : cases) {
        ImagePtr image = Make(9, 9, c.type);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 9; ++x) SetTexelChannels(x, y, image.get(), 0, c.grey, c.grey, c.grey, 77);
        SetTexelChannels(6, 6, image.get(), 0, c.bright, c.bright, c.bright, 77);
        EdgeToAlphaLevel(image.get(), 0, false);
        EXPECT_EQ(Read(2, 2, image.get()).c[3], 0) << "flat, type " << c.type;
        EXPECT_EQ(Read(6, 6, image.get()).c[3], c.cap) << "the bright pixel, type " << c.type;
        EXPECT_EQ(Read(6, 6, image.get()).c[0], c.bright) << "colour kept";
        // Beside it: three flat neighbours and the bright one, less four flat (89 and 254 for 8 bits).
        EXPECT_EQ(Read(7, 6, image.get()).c[3], c.type == PixelType::PixelTypeRgba8 ? 254 - 89 : 32768);
        EXPECT_EQ(Read(7, 6, image.get()).c[1], c.grey);
    }
}

TEST(EdgeDetection, GainAndRectangle) {
    ImagePtr image = Make(8, 8, PixelType::PixelTypeRgba8);
    SetTexelRgba8(4, 4, image.get(), 0, 10, 10, 10, 200);  // luma (255 * 10) >> 8 = 9
    EdgeToAlpha(image.get(), 0, false, 3, VRect{4, 3, 5, 5});  // row 4, columns 3 and 4
    EXPECT_EQ(Read(4, 4, image.get()).c[3], 4 * 9 * 3);
    EXPECT_EQ(Read(3, 4, image.get()).c[3], 9 * 3);
    EXPECT_EQ(Read(5, 4, image.get()).c[3], 0);  // outside the rectangle: alpha as it was
    EXPECT_EQ(Read(4, 3, image.get()).c[3], 0);
    // Level gain 1 << level.
    EdgeToAlpha(image.get(), 0, false, -1, VRect{-5, -5, 100, 100});  // the sign does not matter
    EXPECT_EQ(Read(4, 4, image.get()).c[3], 36);
    EdgeToAlpha(image.get(), 1, true, 0, VRect{0, 0, 4, 4});  // a flat coarser level
    EXPECT_EQ(Read(2, 2, image.get(), 1).c[3], 0);
}

// At level 19 the gain is 2^19: a luma step of 8192 times it is 2^32, which wraps to 0 in
// 32 bits. It must cap.
TEST(EdgeDetection, TheLevelGainOfTheCoarsestLevelsCapsInsteadOfWrapping) {
    ImagePtr image = Make(1 << 20, 1, PixelType::PixelTypeRgba16);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->lastLevel, 19);
    ASSERT_EQ(image->levelWidth[19], 2);
    SetTexelRgba16(1, 0, image.get(), 19, 8225, 8225, 8225, 0);  // luma (255 * 8225) >> 8 = 8192
    EdgeToAlphaLevel(image.get(), 19, true);
    EXPECT_EQ(Read(0, 0, image.get(), 19).c[3], 32768);
    EXPECT_EQ(Read(1, 0, image.get(), 19).c[3], 32768);

    ImagePtr small = Make(1 << 20, 1, PixelType::PixelTypeRgba8);
    SetTexelRgba8(1, 0, small.get(), 19, 2, 2, 2, 0);  // luma 1
    EdgeToAlphaLevel(small.get(), 19, true);
    EXPECT_EQ(Read(0, 0, small.get(), 19).c[3], 255);
}

TEST(EdgeDetection, OtherPixelTypesAreLeftAlone) {
    ImagePtr gray = Make(8, 8, PixelType::PixelTypeGray8);
    SetTexelU8(4, 4, gray.get(), 0, 200);
    EdgeToAlphaLevel(gray.get(), 0, false);
    EXPECT_EQ(GetTexelU8(4, 4, gray.get(), 0), 200);
    EXPECT_EQ(GetTexelU8(3, 4, gray.get(), 0), 0);
}

TEST(EdgeDetection, GrayLaplacianIntoAnotherImagesAlpha) {
    ImagePtr source = Make(8, 8, PixelType::PixelTypeGray8);
    ImagePtr destination = Make(8, 8, PixelType::PixelTypeRgba8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) SetTexelRgba8(x, y, destination.get(), 0, 1, 2, 3, 99);
    SetTexelU8(2, 2, source.get(), 0, 30);
    LaplacianGray8ToAlpha(nullptr, source.get(), 0, 2, VRect{0, 0, 8, 8}, destination.get());
    const Four centre = Read(2, 2, destination.get());
    EXPECT_EQ(centre.c[3], 240);
    EXPECT_EQ(centre.c[0], 1);
    EXPECT_EQ(Read(3, 2, destination.get()).c[3], 60);
    EXPECT_EQ(Read(6, 6, destination.get()).c[3], 0);
    LaplacianGray8ToAlpha(nullptr, source.get(), 0, 100, VRect{2, 2, 3, 3}, destination.get());
    EXPECT_EQ(Read(2, 2, destination.get()).c[3], 255);
    EXPECT_EQ(Read(3, 2, destination.get()).c[3], 60);  // outside the rectangle

    // A source without pixels reads as 0; a destination without an alpha byte is left alone.
    ImagePyramid bare{};
    ConstructImagePyramid(&bare);
    InitImagePyramid(&bare, 8, 8, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
    FreePyramidTiles(&bare);
    LaplacianGray8ToAlpha(nullptr, &bare, 0, 1, VRect{0, 0, 8, 8}, destination.get());
    EXPECT_EQ(Read(2, 2, destination.get()).c[3], 0);
    ImagePtr gray = Make(8, 8, PixelType::PixelTypeGray8);
    LaplacianGray8ToAlpha(nullptr, source.get(), 0, 1, VRect{0, 0, 8, 8}, gray.get());
    EXPECT_EQ(GetTexelU8(2, 2, gray.get(), 0), 0);
}

}  // namespace
