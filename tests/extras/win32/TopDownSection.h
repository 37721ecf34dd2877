// A top-down 32-bit DIB section for the tests of the Windows drawing routines: one word a
// pixel, blue, green and red from the low byte up.
#pragma once

#include <windows.h>

#include <cstdint>

// The section of `width` x `height` pixels, made compatible with `dc` (the screen's when null);
// its pixels in `*pixels`, row 0 first. Null when it cannot be made.
inline HBITMAP MakeTopDownSection(HDC dc, int width, int height, uint32_t** pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<uint32_t*>(bits);
    return bitmap;
}
