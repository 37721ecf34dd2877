// Fast reads of one level of an image, for loops that read many pixels of the same level: the
// level's tile table and bounds are taken once, and a read goes straight to the typed pixel,
// without the generic getters' switch over pixel types. Every read gives exactly what the
// corresponding getter of PixelAccess.h gives (same clamping, same arithmetic in the same
// order); the readers only save the work around it.
//
// A reader holds pointers into the image: it stays valid while the image's storage does.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace level_reader_detail {

// A whole-numbered float as a tap coordinate. Far-away positions are brought within 2^30,
// which the clamping reads treat alike, so that a neighbour tap cannot overflow.
inline int32_t TapCoordinate(float whole) {
    constexpr float limit = 1073741824.0f;
    if (!(whole == whole)) return 0;
    if (whole >= limit) return static_cast<int32_t>(limit);
    if (whole <= -limit) return -static_cast<int32_t>(limit);
    return static_cast<int32_t>(whole);
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace level_reader_detail

// The level's pixels of type T (uint8_t for Gray8, float for GrayFloat ...), one channel each.
// Reads need storage: a reader made without an image, or of one without storage, must not be
// read.
template <typename T>
class LevelReader {
public:
    LevelReader() = default;
    LevelReader(const ImagePyramid* image, int32_t level) {
        if (!image || !image->tileTable) return;
        tiles_ = image->tileTable + image->firstTile[level];
        tilesPerRow_ = image->tilesPerRow[level];
        maxX_ = image->levelMaxX[level];
        maxY_ = image->levelMaxY[level];
    }

    int32_t MaxX() const { return maxX_; }
    int32_t MaxY() const { return maxY_; }

    // The row from pixel (x, y) to the end of its tile (at most PyramidTileSize - (x & mask)
    // pixels, and not past the level's last column). Needs (x, y) inside the level.
    const T* Row(int32_t x, int32_t y) const {
        const TileEntry& tile = tiles_[(y >> PyramidTileShift) * tilesPerRow_ + (x >> PyramidTileShift)];
        return static_cast<const T*>(tile.data) + ((static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) +
                                                   static_cast<size_t>(x & PyramidTileMask));
    }

    // Pixel (x, y), coordinates clamped into the level.
    T At(int32_t x, int32_t y) const {
        x = x < 0 ? 0 : (x > maxX_ ? maxX_ : x);
        y = y < 0 ? 0 : (y > maxY_ ? maxY_ : y);
        return pixel_access_detail::Load<T>(reinterpret_cast<const uint8_t*>(Row(x, y)));
    }

private:
    const TileEntry* tiles_ = nullptr;
    int32_t tilesPerRow_ = 0;
    int32_t maxX_ = -1;
    int32_t maxY_ = -1;
};

// The four taps of a bilinear read at a position in texel units, and its fractions.
struct BilinearTaps {
    int32_t x;
    int32_t y;
    float fx;
    float fy;

    BilinearTaps(float px, float py) {
        const float floorX = std::floor(px);
        const float floorY = std::floor(py);
        x = level_reader_detail::TapCoordinate(floorX);
        y = level_reader_detail::TapCoordinate(floorY);
        fx = px - floorX;
        fy = py - floorY;
    }
};

// A single-channel float level, read as SampleFloatBilinear reads it.
class FloatLevelReader : public LevelReader<float> {
public:
    FloatLevelReader(const ImagePyramid* image, int32_t level) : LevelReader<float>(image, level) {}

    // The level at (x, y) in texel units, taps clamped into the level.
    float Bilinear(float x, float y) const { return Bilinear(BilinearTaps(x, y)); }

    [[gnu::always_inline]] float Bilinear(const BilinearTaps& taps) const {
        // All four taps inside the level and in one tile: one address, neighbours by offset.
        if (static_cast<uint32_t>(taps.x) < static_cast<uint32_t>(MaxX()) &&
            static_cast<uint32_t>(taps.y) < static_cast<uint32_t>(MaxY()) &&
            (taps.x & PyramidTileMask) != PyramidTileMask && (taps.y & PyramidTileMask) != PyramidTileMask) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(Row(taps.x, taps.y));
            constexpr size_t below = PyramidTileSize * sizeof(float);
            return Blend(pixel_access_detail::Load<float>(p), pixel_access_detail::Load<float>(p + sizeof(float)),
                         pixel_access_detail::Load<float>(p + below),
                         pixel_access_detail::Load<float>(p + below + sizeof(float)), taps);
        }
        return BilinearAtEdge(taps);
    }

private:
    static float Blend(float a, float b, float c, float d, const BilinearTaps& taps) {
        using level_reader_detail::Lerp;
        const float top = Lerp(a, b, taps.fx);
        const float bottom = Lerp(c, d, taps.fx);
        return Lerp(top, bottom, taps.fy);
    }

    // Taps across a tile's edge or clamped at the level's.
    float BilinearAtEdge(const BilinearTaps& taps) const {
        return Blend(At(taps.x, taps.y), At(taps.x + 1, taps.y), At(taps.x, taps.y + 1), At(taps.x + 1, taps.y + 1),
                     taps);
    }
};

// Whether a single-channel mask is set (reads above one half through GetPixelValue) at pixel
// (x, y), coordinates clamped into the level. A byte mask is read straight from its level, its
// bytes told apart by a table of what GetPixelValue makes of each; any other mask through
// GetPixelValue.
class MaskReader {
public:
    MaskReader(const ImagePyramid* mask, int32_t level)
        : mask_(mask), level_(level), direct_(mask && mask->tileTable && mask->pixelType == PixelType::PixelTypeGray8) {
        if (direct_) bytes_ = LevelReader<uint8_t>(mask, level);
    }

    bool IsSet(int32_t x, int32_t y) const {
        if (direct_) return set_[bytes_.At(x, y)];
        return GetPixelValue(x, y, mask_, level_) > 0.5f;
    }

private:
    struct ByteTable {
        bool set[256];
        ByteTable() {
            for (int32_t i = 0; i < 256; ++i) set[i] = Gray8Value(i) > 0.5f;
        }
    };
    static const bool* SetBytes() {
        static const ByteTable table;
        return table.set;
    }

    const ImagePyramid* mask_;
    int32_t level_;
    bool direct_;
    LevelReader<uint8_t> bytes_;
    const bool* set_ = SetBytes();
};
