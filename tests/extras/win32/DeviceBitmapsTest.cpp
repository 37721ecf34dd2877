// A pyramid's level 0 as a device-dependent bitmap: the pixels read back from the system
// equal the pyramid's, whether or not the 24-bit rows needed padding.
#include <gtest/gtest.h>

#include <windows.h>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/win32/DeviceBitmaps.h"
#include "tests/extras/win32/DecoderFixtures.h"

namespace {

TEST(PyramidToBitmap24, ThePixelsReadBackEqualThePyramids) {
    for (int32_t width : {3, 4, 5}) {
        SCOPED_TRACE(width);
        const int32_t height = 3;
        ImagePyramid* image = CreateImagePyramid(width, height, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false);
        ASSERT_NE(image, nullptr);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) SetTexelRgba8(x, y, image, 0, 40 * x + 1, 70 * y + 2, 200 - 9 * x * y, 0);
        HBITMAP bitmap = PyramidToBitmap24(image);
        ASSERT_NE(bitmap, nullptr);
        const Rows24 rows = ReadBack24(bitmap);
        ASSERT_EQ(rows.width, width);
        ASSERT_EQ(rows.height, height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                int32_t r, g, b, a;
                GetTexelRgba8(x, y, image, 0, &r, &g, &b, &a);
                EXPECT_EQ(rows.Pixel(x, y)[0], b) << x << ", " << y;
                EXPECT_EQ(rows.Pixel(x, y)[1], g) << x << ", " << y;
                EXPECT_EQ(rows.Pixel(x, y)[2], r) << x << ", " << y;
            }
        }
        DeleteObject(bitmap);
        DestroyImagePyramid(&image);
    }
}

TEST(PyramidToBitmap24, GivesNothingForImagesWithoutEightBitColour) {
    EXPECT_EQ(PyramidToBitmap24(nullptr), nullptr);
    ImagePyramid* gray = CreateImagePyramid(4, 4, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
    ASSERT_NE(gray, nullptr);
    EXPECT_EQ(PyramidToBitmap24(gray), nullptr);
    DestroyImagePyramid(&gray);
}

}  // namespace
