#include "extras/TexelAccess.h"

#include <cstring>

#include "engine/pyramid/PixelAccess.h"
#include "extras/ScalarRoutines.h"

namespace {

using pixel_access_detail::ClampX;
using pixel_access_detail::ClampY;
using pixel_access_detail::InLevel;
using pixel_access_detail::Load;
using pixel_access_detail::Store;

uint8_t* Texel(const ImagePyramid* image, int32_t x, int32_t y, int32_t level, size_t bytes) {
    return pixel_access_detail::TexelAddress(image, x, y, level, bytes);
}

uint32_t WordOf(float v) {
    uint32_t word;
    std::memcpy(&word, &v, sizeof word);
    return word;
}

constexpr int32_t OneAsFloatWord = 0x3F800000;

// Word access reaches four bytes at a pixel: only images whose pixels are that wide.
bool HoldsWords(const ImagePyramid* image) { return image->bytesPerPixel >= 4; }
bool IsRgba8(const ImagePyramid* image) { return image->pixelType == PixelType::PixelTypeRgba8; }

// The unchecked writer of each type; Set... adds the range check.
void WriteChannels(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t c1, int32_t c2, int32_t c3,
                   int32_t c4) {
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8:
            SetTexelRgba8Unchecked(x, y, image, level, c1, c2, c3, c4);
            return;
        case PixelType::PixelTypeGray8:
            *Texel(image, x, y, level, 1) = static_cast<uint8_t>(c1);
            return;
        case PixelType::PixelTypeRgba16:
            SetTexelRgba16Unchecked(x, y, image, level, c1, c2, c3, c4);
            return;
        case PixelType::PixelTypeGrayFloat:
            Store(Texel(image, x, y, level, 4), static_cast<uint32_t>(c1));
            return;
        case PixelType::PixelTypeRgbaFloat: {
            uint8_t* p = Texel(image, x, y, level, 16);
            Store(p, c1);
            Store(p + 4, c2);
            Store(p + 8, c3);
            Store(p + 12, c4);
            return;
        }
        default:
            Store(Texel(image, x, y, level, 2), static_cast<uint16_t>(c1));
            return;
    }
}

}  // namespace

void GetTexelChannels(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                      int32_t* c3, int32_t* c4) {
    int32_t gray = 0;
    int32_t fullScale = 0;
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8:
            GetTexelRgba8(x, y, image, level, c1, c2, c3, c4);
            return;
        case PixelType::PixelTypeRgba16:
            GetTexelRgba16(x, y, image, level, c1, c2, c3, c4);
            return;
        case PixelType::PixelTypeRgbaFloat: {
            float r, g, b, a;
            GetTexelRgbaFloat(x, y, image, level, &r, &g, &b, &a);
            *c1 = static_cast<int32_t>(WordOf(r));
            *c2 = static_cast<int32_t>(WordOf(g));
            *c3 = static_cast<int32_t>(WordOf(b));
            *c4 = static_cast<int32_t>(WordOf(a));
            return;
        }
        case PixelType::PixelTypeRgb16Signed:
            GetTexelRgb16(x, y, image, level, c1, c2, c3);
            return;
        // Single-channel images: their own sample, read at their own width, as opaque gray.
        case PixelType::PixelTypeGray8:
            gray = GetTexelU8(x, y, image, level);
            fullScale = 255;
            break;
        case PixelType::PixelTypeGray16:
            gray = GetTexelU16(x, y, image, level);
            fullScale = 32768;
            break;
        case PixelType::PixelTypeGrayFloat:
            gray = static_cast<int32_t>(GetTexelU32(x, y, image, level));
            fullScale = OneAsFloatWord;
            break;
        default:  // type 2 and codes that name no type
            *c1 = *c2 = *c3 = *c4 = 0;
            return;
    }
    *c1 = *c2 = *c3 = gray;
    *c4 = fullScale;
}

void SetTexelChannels(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t c1, int32_t c2, int32_t c3,
                      int32_t c4) {
    if (!image->tileTable || !InLevel(image, x, y, level)) return;
    WriteChannels(x, y, image, level, c1, c2, c3, c4);
}

void SetTexelChannelsUnchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t c1, int32_t c2,
                               int32_t c3, int32_t c4) {
    WriteChannels(x, y, image, level, c1, c2, c3, c4);
}

// ---- Words

void GetTexelWord(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, uint32_t* word) {
    *word = GetTexelWordClamped(x, y, image, level);
}

uint32_t GetTexelWordClamped(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    if (!HoldsWords(image)) return 0;
    return Load<uint32_t>(Texel(image, ClampX(image, x, level), ClampY(image, y, level), level, 4));
}

uint32_t GetTexelWordUnchecked(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    if (!HoldsWords(image)) return 0;
    return Load<uint32_t>(Texel(image, x, y, level, 4));
}

uint32_t SetTexelWord(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t word) {
    if (HoldsWords(image) && InLevel(image, x, y, level)) Store(Texel(image, x, y, level, 4), word);
    return word;
}

void SetTexelWordUnchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t word) {
    if (HoldsWords(image)) Store(Texel(image, x, y, level, 4), word);
}

// ---- Typed writes

void SetTexelRgbaFloatChecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float red, float green,
                              float blue, float alpha) {
    if (image->bytesPerPixel < 16) return;  // four floats fit only a type-9 pixel
    SetTexelRgbaFloat(x, y, image, level, red, green, blue, alpha);
}

void SetTexelValueByType(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t value) {
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8:
        case PixelType::PixelTypeRgba8:
            SetTexelU8(x, y, image, level, static_cast<int32_t>(value));
            return;
        case PixelType::PixelTypeGrayFloat:
        case PixelType::PixelTypeRgbaFloat:
            SetTexelU32(x, y, image, level, value);
            return;
        default:
            SetTexelU16(x, y, image, level, static_cast<int32_t>(value));
            return;
    }
}

void SetTexelAtNormalised(float u, float v, ImagePyramid* image, int32_t level, int32_t red, int32_t green,
                          int32_t blue, int32_t alpha) {
    if (!HoldsWords(image)) return;
    const int32_t x = TruncSaturated(u * image->levelScaleX[level] - 0.5f);
    const int32_t y = TruncSaturated(v * image->levelScaleY[level] - 0.5f);
    SetTexelRgba8(x, y, image, level, red, green, blue, alpha);
}

void* TexelAddress(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    if (!image->tileTable) return nullptr;
    return Texel(image, ClampX(image, x, level), ClampY(image, y, level), level,
                 static_cast<size_t>(image->bytesPerPixel));
}

int32_t TileIndexOf(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    const int32_t cx = ClampX(image, x, level);
    const int32_t cy = ClampY(image, y, level);
    return image->firstTile[level] + (cy >> PyramidTileShift) * image->tilesPerRow[level] + (cx >> PyramidTileShift);
}

int32_t PyramidTileEdge() { return PyramidTileSize; }

// ---- Alpha

void SetAlphaByte(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t value) {
    if (!IsRgba8(image) || !image->tileTable || !InLevel(image, x, y, level)) return;
    uint8_t* p = Texel(image, x, y, level, 4);
    Store(p, (Load<uint32_t>(p) & 0xFFFFFF00u) | static_cast<uint32_t>(value & 0xFF));
}

void SetAlphaOpaque(int32_t x, int32_t y, ImagePyramid* image, int32_t level) { SetAlphaByte(x, y, image, level, 255); }

void ScaleAlpha(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t factor) {
    if (!IsRgba8(image) || !image->tileTable) return;
    uint8_t* p = Texel(image, ClampX(image, x, level), ClampY(image, y, level), level, 4);
    const uint32_t word = Load<uint32_t>(p);
    const int64_t alpha = (int64_t{word & 0xFFu} * factor) >> 8;
    Store(p, (word & 0xFFFFFF00u) | static_cast<uint32_t>(alpha & 0xFF));
}
