#include "extras/LevelFills.h"

#include <algorithm>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/TexelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel && level < PyramidMaxLevels;
}

bool HasLevelOfType(const ImagePyramid* image, int32_t level, PixelType pixelType) {
    return HasLevel(image, level) && image->pixelType == pixelType;
}

bool Is16BitGray(const ImagePyramid* image) {
    return image->pixelType == PixelType::PixelTypeGray16 || image->pixelType == PixelType::PixelTypeGray16Raw;
}

// Calls set(k) for k from first to last inclusive, limited to [0, limit]: the checked writes
// would skip the rest.
template <typename Set>
void ForSpan(int32_t first, int32_t last, int32_t limit, Set set) {
    if (last < first) return;
    const int32_t from = std::max(first, 0);
    const int32_t to = std::min(last, limit);
    for (int32_t k = from; k <= to; ++k) set(k);
}

template <typename Set>
void ForEachTileWord(ImagePyramid* image, int32_t level, size_t bytes, Set set) {
    for (int32_t t = image->firstTile[level]; t <= image->lastTile[level]; ++t) {
        if (t < 0 || t >= image->tileCount) continue;
        TileEntry& tile = image->tileTable[t];
        if (!tile.data || tile.rows < 1) continue;
        set(static_cast<uint8_t*>(tile.data), static_cast<size_t>(tile.rows) * PyramidTileSize * bytes);
    }
}

}  // namespace

void FillRowSpanRgba16(int32_t y, int32_t x0, int32_t x1, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                       ImagePyramid* image) {
    if (!HasLevelOfType(image, 0, PixelType::PixelTypeRgba16)) return;
    if (y < 0 || y > image->levelMaxY[0]) return;
    ForSpan(x0, x1, image->levelMaxX[0],
            [&](int32_t x) { SetTexelRgba16(x, y, image, 0, red, green, blue, alpha); });
}

void FillColumnSpanRgba16(int32_t x, int32_t y0, int32_t y1, int32_t red, int32_t green, int32_t blue,
                          int32_t alpha, ImagePyramid* image) {
    if (!HasLevelOfType(image, 0, PixelType::PixelTypeRgba16)) return;
    if (x < 0 || x > image->levelMaxX[0]) return;
    ForSpan(y0, y1, image->levelMaxY[0],
            [&](int32_t y) { SetTexelRgba16(x, y, image, 0, red, green, blue, alpha); });
}

void FillRowSpanRgba8(int32_t y, int32_t x0, int32_t x1, uint32_t packed, ImagePyramid* image) {
    if (!HasLevelOfType(image, 0, PixelType::PixelTypeRgba8)) return;
    if (y < 0 || y > image->levelMaxY[0]) return;
    ForSpan(x0, x1, image->levelMaxX[0], [&](int32_t x) { SetTexelU32(x, y, image, 0, packed); });
}

void FillColumnSpanRgba8(int32_t x, int32_t y0, int32_t y1, uint32_t packed, ImagePyramid* image) {
    if (!HasLevelOfType(image, 0, PixelType::PixelTypeRgba8)) return;
    if (x < 0 || x > image->levelMaxX[0]) return;
    ForSpan(y0, y1, image->levelMaxY[0], [&](int32_t y) { SetTexelU32(x, y, image, 0, packed); });
}

void FillPackedWords(int32_t red, int32_t green, int32_t blue, int32_t alpha, uint32_t* words, int32_t count) {
    FillWords(PackRgba8(red, green, blue, alpha), words, count);
}

void FillWords(uint32_t value, uint32_t* words, int32_t count) {
    if (!words || count < 1) return;
    std::fill(words, words + count, value);
}

void FillLevelChannels(ImagePyramid* image, int32_t level, int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
    if (!HasLevel(image, level)) return;
    if (image->pixelType == PixelType::PixelTypeRgba8) {
        FillRgba8LevelTiles(image, level, c1, c2, c3, c4);
        return;
    }
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetTexelChannels(x, y, image, level, c1, c2, c3, c4);
}

void FillRgba8LevelTiles(ImagePyramid* image, int32_t level, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha) {
    if (!HasLevelOfType(image, level, PixelType::PixelTypeRgba8)) return;
    const uint32_t word = PackRgba8(red, green, blue, alpha);
    ForEachTileWord(image, level, 4, [&](uint8_t* data, size_t bytes) {
        for (size_t k = 0; k < bytes; k += 4) std::memcpy(data + k, &word, 4);
    });
}

void FillGray8LevelTiles(ImagePyramid* image, int32_t level, uint8_t value) {
    if (!HasLevelOfType(image, level, PixelType::PixelTypeGray8)) return;
    ForEachTileWord(image, level, 1, [&](uint8_t* data, size_t bytes) { std::memset(data, value, bytes); });
}

void FillLevelU16(ImagePyramid* image, int32_t level, int32_t value) {
    if (!HasLevel(image, level) || !Is16BitGray(image)) return;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetTexelU16(x, y, image, level, value);
}
