#include "extras/win32/DeviceBitmaps.h"

#include <cstdint>
#include <cstdlib>

#include "engine/pyramid/ImagePyramid.h"
#include "extras/BitmapRows.h"

HBITMAP PyramidToBitmap24(const ImagePyramid* image) {
    if (!image || !image->tileTable || image->pixelType != PixelType::PixelTypeRgba8) return nullptr;
    const int32_t width = image->levelWidth[0];
    const int32_t height = image->levelHeight[0];
    Bgr24Layout layout;
    if (!ComputeBgr24Layout(width, -height, &layout) || layout.size == 0) return nullptr;

    BITMAPINFO info = {};  // one colour entry, zeroed
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = 0;
    info.bmiHeader.biXPelsPerMeter = 10;
    info.bmiHeader.biYPelsPerMeter = 10;

    // Zero-filled, so that the padding the conversion skips is the same in every bitmap.
    auto* rows = static_cast<uint8_t*>(std::calloc(layout.size, 1));
    if (!rows) return nullptr;
    PyramidToBgr24(image, 0, rows, static_cast<int32_t>(layout.padding));
    HBITMAP bitmap = nullptr;
    if (HDC screen = GetDC(nullptr)) {
        bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, rows, &info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
    }
    std::free(rows);
    return bitmap;
}
