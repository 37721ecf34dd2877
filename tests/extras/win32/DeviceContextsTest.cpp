// The device-context routines on memory contexts (no display needed).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "extras/win32/DeviceContexts.h"
#include "tests/extras/win32/TopDownSection.h"

namespace {

// A top-down 32-bit DIB section and the memory context it is selected into.
struct Section {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;

    Section(int w, int h) : width(w) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = MakeTopDownSection(dc, w, h, &pixels);
        previous = SelectObject(dc, bitmap);
    }
    ~Section() {
        if (dc) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap) DeleteObject(bitmap);
    }
    uint32_t& At(int x, int y) { return pixels[y * width + x]; }
};

TEST(DeviceContexts, StretchCarriesTheCornersAndRestoresTheContext) {
    Section source(2, 2), destination(4, 4);
    ASSERT_TRUE(source.pixels && destination.pixels);
    source.At(0, 0) = 0x00FF0000u;  // red (0x00RRGGBB in a DIB)
    source.At(1, 0) = 0x0000FF00u;
    source.At(0, 1) = 0x000000FFu;
    source.At(1, 1) = 0x00FFFFFFu;
    SetStretchBltMode(destination.dc, COLORONCOLOR);
    SetBrushOrgEx(destination.dc, 3, 5, nullptr);

    StretchRect16(source.dc, destination.dc, MakeRect16(0, 0, 2, 2), MakeRect16(0, 0, 4, 4), SRCCOPY);
    GdiFlush();

    EXPECT_EQ(destination.At(0, 0) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(destination.At(3, 0) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(destination.At(0, 3) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(destination.At(3, 3) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(GetStretchBltMode(destination.dc), COLORONCOLOR);
    POINT origin{};
    GetBrushOrgEx(destination.dc, &origin);
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 5);
}

TEST(DeviceContexts, StretchWithoutBothContextsDoesNothing) {
    Section source(2, 2), destination(4, 4);
    ASSERT_TRUE(source.pixels && destination.pixels);
    source.At(0, 0) = 0x00FF0000u;
    SetStretchBltMode(destination.dc, COLORONCOLOR);
    StretchRect16(nullptr, destination.dc, MakeRect16(0, 0, 2, 2), MakeRect16(0, 0, 4, 4), SRCCOPY);
    StretchRect16(source.dc, nullptr, MakeRect16(0, 0, 2, 2), MakeRect16(0, 0, 4, 4), SRCCOPY);
    GdiFlush();
    EXPECT_EQ(destination.At(0, 0), 0u);
    EXPECT_EQ(GetStretchBltMode(destination.dc), COLORONCOLOR);
}

TEST(DeviceContexts, CurrentBitmapIsTheSelectedOne) {
    Section section(3, 3);
    ASSERT_NE(section.bitmap, nullptr);
    EXPECT_EQ(GetCurrentBitmap(section.dc), section.bitmap);
}

TEST(DeviceContexts, ReleaseSelectsBackDeletesTheReplacedBitmapAndTheContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    ASSERT_NE(previous, nullptr);

    ReleaseMemoryDC(dc, previous);
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the replaced bitmap is deleted";
    EXPECT_EQ(GetObjectType(dc), 0u) << "the context is deleted";
    EXPECT_EQ(GetObjectType(previous), static_cast<DWORD>(OBJ_BITMAP)) << "the object selected back lives on";

    ReleaseMemoryDC(nullptr, previous);  // nothing
    EXPECT_EQ(GetObjectType(previous), static_cast<DWORD>(OBJ_BITMAP));
}

TEST(DeviceContexts, ReleaseWithoutAPreviousObjectOnlyDeletesTheContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 8, 8);
    SelectObject(dc, bitmap);
    ReleaseMemoryDC(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));  // still ours to delete
    DeleteObject(bitmap);
}

}  // namespace
