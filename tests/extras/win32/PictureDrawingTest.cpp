// Bitmaps blitted into a memory context: copied at their own size, nothing without a context
// or a bitmap.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "extras/win32/PictureDrawing.h"
#include "tests/extras/win32/TopDownSection.h"

namespace {

// A top-down 32-bit section filled with one colour (blue, green, red bytes of the word).
HBITMAP Section(int width, int height, uint32_t colour, uint32_t** bits) {
    HBITMAP bitmap = MakeTopDownSection(nullptr, width, height, bits);
    for (int i = 0; bitmap && i < width * height; ++i) (*bits)[i] = colour;
    return bitmap;
}

TEST(BlitBitmap, CopiesTheWholeBitmapAtItsOwnSize) {
    uint32_t* target = nullptr;
    uint32_t* picture = nullptr;
    HBITMAP canvas = Section(10, 10, 0xFFFFFF, &target);
    HBITMAP bitmap = Section(3, 2, 0x123456, &picture);
    ASSERT_TRUE(canvas && bitmap);
    HDC context = CreateCompatibleDC(nullptr);
    ASSERT_NE(context, nullptr);
    HGDIOBJ previous = SelectObject(context, canvas);

    EXPECT_EQ(BlitBitmap(nullptr, 4, 5, bitmap, SRCCOPY), 0);
    EXPECT_EQ(BlitBitmap(context, 4, 5, nullptr, SRCCOPY), 0);
    GdiFlush();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(target[i] & 0xFFFFFF, 0xFFFFFFu) << "nothing drawn yet, pixel " << i;

    EXPECT_NE(BlitBitmap(context, 4, 5, bitmap, SRCCOPY), 0);
    GdiFlush();
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            EXPECT_EQ(target[y * 10 + x] & 0xFFFFFF, inside ? 0x123456u : 0xFFFFFFu) << x << ", " << y;
        }
    }
    SelectObject(context, previous);
    DeleteDC(context);
    DeleteObject(bitmap);
    DeleteObject(canvas);
}

}  // namespace
