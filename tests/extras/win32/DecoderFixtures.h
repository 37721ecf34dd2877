// The fixture pictures the Windows tests of the image decoder and the drawing routines carry
// as resources of their own (DecoderFixtures.rc), and what the tests know of them.
#pragma once

#define TW_FIXTURE_TINY 301  // 3 x 2
#define TW_FIXTURE_WIDE 302  // 100 x 50: a gradient above a one-pixel checkerboard
#define TW_FIXTURE_JPEG 303  // the modules' JPEG picture, 136 x 48

#ifndef RC_INVOKED
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The tiny picture's pixels, rows top-down, as red, green, blue.
constexpr uint8_t TinyPixels[2][3][3] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
    {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}},
};

// The size of a bitmap; 0 x 0 when it is not one.
struct BitmapSize {
    LONG width = 0, height = 0;
};
inline BitmapSize SizeOf(HBITMAP bitmap) {
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return {};
    return {info.bmWidth, std::labs(info.bmHeight)};
}

// A bitmap's pixels read back at 24 bits, top-down rows padded to 4 bytes.
struct Rows24 {
    LONG width = 0, height = 0;
    std::vector<uint8_t> bytes;
    const uint8_t* Pixel(LONG x, LONG y) const { return &bytes[y * (((width * 3) + 3) & ~3) + x * 3]; }
};
inline Rows24 ReadBack24(HBITMAP bitmap) {
    Rows24 rows;
    const BitmapSize size = SizeOf(bitmap);
    if (size.width == 0) return rows;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = -size.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint8_t> bytes(static_cast<size_t>(((size.width * 3) + 3) & ~3) * size.height);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, size.height, bytes.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != size.height) return rows;
    rows.width = size.width;
    rows.height = size.height;
    rows.bytes = std::move(bytes);
    return rows;
}

#ifdef TW_F_MODULE_NAME
// Edition F's module of the same build: <build>\modules\, two folders above <build>\tests\gtest\.
inline std::string EditionFModulePath() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path = self;
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of('\\'));
    return path + "\\modules\\" TW_F_MODULE_NAME;
}
#endif

// The bytes of one of the test program's own resources.
inline std::string ResourceBytes(int id, const char* type) {
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC info = FindResourceA(self, MAKEINTRESOURCEA(id), type);
    HGLOBAL data = info ? LoadResource(self, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(self, info)) : std::string();
}
#endif
