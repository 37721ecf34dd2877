// Pixel reads and writes of the colour bleed, row by row and specialised by pixel type. The
// bleed visits every pixel of every level several times, so for the source image's types it
// reads and writes through these inline forms of GetPixelRGBA and SetPixelRGBA, which address
// the row's tiles directly and convert exactly as those do (a stored channel times
// invFullScale; a colour times fullScale, truncated toward zero, its low bits stored). Other
// pixel types go through the generic accessors. Columns passed must lie inside the level;
// callers clamp neighbours themselves.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace colour_bleed_detail {

// Truncation toward zero that saturates, NaN giving 0, as the generic writer converts.
inline int32_t StoredChannel(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// One row of a level, read and written at columns inside the level, through the generic
// accessors.
struct GenericBleedRow {
    ImagePyramid* image;
    int32_t level;
    int32_t y;
    GenericBleedRow(ImagePyramid* image_, int32_t level_, int32_t y_) : image(image_), level(level_), y(y_) {}
    void Read(int32_t x, float c[4]) const { GetPixelRGBA(x, y, image, level, c); }
    void Write(int32_t x, const float c[4]) const { SetPixelRGBA(x, y, image, level, c); }
};

// The rows of the source image's types address their tiles directly.
template <PixelType Type>
struct BleedRow;

template <PixelType Type>
struct TiledRow {
    static constexpr size_t Bytes = static_cast<size_t>(FactsOf(Type).bytesPerPixel);
    ImagePyramid* image;
    const TileEntry* tiles;  // the tile row holding y
    size_t rowOffset;        // pixels from a tile's start to row y
    TiledRow(ImagePyramid* image_, int32_t level, int32_t y)
        : image(image_),
          tiles(image_->tileTable + image_->firstTile[level] + (y >> PyramidTileShift) * image_->tilesPerRow[level]),
          rowOffset(static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) {}
    uint8_t* At(int32_t x) const {
        return static_cast<uint8_t*>(tiles[x >> PyramidTileShift].data) +
               (rowOffset + static_cast<size_t>(x & PyramidTileMask)) * Bytes;
    }
};

template <>
struct BleedRow<PixelType::PixelTypeRgba8> : TiledRow<PixelType::PixelTypeRgba8> {
    using TiledRow::TiledRow;
    void Read(int32_t x, float c[4]) const {
        uint32_t word;
        std::memcpy(&word, At(x), 4);
        const float scale = image->invFullScale;
        c[0] = static_cast<float>(Rgba8Channel(word, 0)) * scale;
        c[1] = static_cast<float>(Rgba8Channel(word, 1)) * scale;
        c[2] = static_cast<float>(Rgba8Channel(word, 2)) * scale;
        c[3] = static_cast<float>(Rgba8Channel(word, 3)) * scale;
    }
    void Write(int32_t x, const float c[4]) const {
        const float scale = image->fullScale;
        const uint32_t word = PackRgba8(StoredChannel(c[0] * scale), StoredChannel(c[1] * scale),
                                        StoredChannel(c[2] * scale), StoredChannel(c[3] * scale));
        std::memcpy(At(x), &word, 4);
    }
};

template <>
struct BleedRow<PixelType::PixelTypeRgba16> : TiledRow<PixelType::PixelTypeRgba16> {
    using TiledRow::TiledRow;
    void Read(int32_t x, float c[4]) const {
        uint16_t s[4];
        std::memcpy(s, At(x), 8);
        const float scale = image->invFullScale;
        for (int32_t ch = 0; ch < 4; ++ch) c[ch] = static_cast<float>(static_cast<int32_t>(s[ch])) * scale;
    }
    void Write(int32_t x, const float c[4]) const {
        const float scale = image->fullScale;
        uint16_t s[4];
        for (int32_t ch = 0; ch < 4; ++ch) s[ch] = static_cast<uint16_t>(StoredChannel(c[ch] * scale));
        std::memcpy(At(x), s, 8);
    }
};

template <>
struct BleedRow<PixelType::PixelTypeRgbaFloat> : TiledRow<PixelType::PixelTypeRgbaFloat> {
    using TiledRow::TiledRow;
    void Read(int32_t x, float c[4]) const { std::memcpy(c, At(x), 16); }
    void Write(int32_t x, const float c[4]) const { std::memcpy(At(x), c, 16); }
};

// The row access of a pixel type: its own for the source image's types, the generic one
// (a single instance of each step) for every other type.
template <typename Traits>
struct BleedRowOf {
    using Row = GenericBleedRow;
};
template <>
struct BleedRowOf<Rgba8Traits> {
    using Row = BleedRow<PixelType::PixelTypeRgba8>;
};
template <>
struct BleedRowOf<Rgba16Traits> {
    using Row = BleedRow<PixelType::PixelTypeRgba16>;
};
template <>
struct BleedRowOf<RgbaFloatTraits> {
    using Row = BleedRow<PixelType::PixelTypeRgbaFloat>;
};

// Runs Step<Row>::Run(image, args...) with the row access of the image's pixel type.
template <template <typename> class Step, typename... Args>
void WithBleedRows(ImagePyramid* image, Args... args) {
    WithPixelType(
        image->pixelType,
        [&](auto traits) { Step<typename BleedRowOf<decltype(traits)>::Row>::Run(image, args...); },
        [&] { Step<GenericBleedRow>::Run(image, args...); });
}

}  // namespace colour_bleed_detail
