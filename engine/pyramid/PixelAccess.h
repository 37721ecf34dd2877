// Single-pixel reads and writes of an ImagePyramid level, through its tile table.
//
// Variants differ only in their guards: getters clamp coordinates into the level, setters
// ignore a write outside it (negative coordinates included), `Unchecked` variants trust the
// caller, and the plain U8/U16/U32/Float accessors first test that the image has pixel
// storage (reading 0, writing nothing without). The level is never validated: every
// accessor needs 0 <= level <= lastLevel. Called per pixel and per tap from the host's
// thread and from workers alike, so they stay inline and keep no state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"

namespace pixel_access_detail {

// Start of pixel (x, y) of a level whose pixels are `bytes` wide.
inline uint8_t* TexelAddress(const ImagePyramid* image, int32_t x, int32_t y, int32_t level, size_t bytes) {
    const TileEntry& tile = image->tileTable[image->firstTile[level] + (y >> PyramidTileShift) * image->tilesPerRow[level] +
                                             (x >> PyramidTileShift)];
    const size_t index = (static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) + static_cast<size_t>(x & PyramidTileMask);
    return static_cast<uint8_t*>(tile.data) + index * bytes;
}

// Loads and stores through memcpy: the same bytes are read as words and as floats.
template <typename T>
inline T Load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}
template <typename T>
inline void Store(uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof(T));
}

inline int32_t ClampX(const ImagePyramid* image, int32_t x, int32_t level) {
    return std::min(std::max(x, 0), image->levelMaxX[level]);
}
inline int32_t ClampY(const ImagePyramid* image, int32_t y, int32_t level) {
    return std::min(std::max(y, 0), image->levelMaxY[level]);
}
inline bool InLevel(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    return static_cast<uint32_t>(x) <= static_cast<uint32_t>(image->levelMaxX[level]) &&
           static_cast<uint32_t>(y) <= static_cast<uint32_t>(image->levelMaxY[level]);
}
inline bool HasStorage(const ImagePyramid* image) { return image->tileTable != nullptr; }

}  // namespace pixel_access_detail

// ---- Typed texel getters: coordinates clamped into the level.

inline int32_t GetTexelU8(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    using namespace pixel_access_detail;
    if (!HasStorage(image)) return 0;
    return *TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 1);
}

inline int32_t GetTexelU16(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    using namespace pixel_access_detail;
    if (!HasStorage(image)) return 0;
    return Load<uint16_t>(TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 2));
}

// The stored word; for a float image, the float's bits.
inline uint32_t GetTexelU32(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    using namespace pixel_access_detail;
    if (!HasStorage(image)) return 0;
    return Load<uint32_t>(TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 4));
}

inline float GetFloat(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    using namespace pixel_access_detail;
    if (!HasStorage(image)) return 0.0f;
    return Load<float>(TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 4));
}

// Needs storage.
inline float GetFloatClamped(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    using namespace pixel_access_detail;
    return Load<float>(TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 4));
}

// Needs storage and (x, y) inside the level.
inline float GetFloatUnchecked(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    using namespace pixel_access_detail;
    return Load<float>(TexelAddress(image, x, y, level, 4));
}

// Needs storage and (x, y) inside the level: the address of a float pixel, for routines that
// walk rows or update pixels in place.
inline float* FloatTexelPointer(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    return reinterpret_cast<float*>(pixel_access_detail::TexelAddress(image, x, y, level, 4));
}

// Needs storage. Each channel 0 to 255.
inline void GetTexelRgba8(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* red,
                          int32_t* green, int32_t* blue, int32_t* alpha) {
    using namespace pixel_access_detail;
    const uint32_t word = Load<uint32_t>(TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 4));
    *red = Rgba8Channel(word, 0);
    *green = Rgba8Channel(word, 1);
    *blue = Rgba8Channel(word, 2);
    *alpha = Rgba8Channel(word, 3);
}

// Needs storage. Each channel 0 to 65535.
inline void GetTexelRgba16(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* red,
                           int32_t* green, int32_t* blue, int32_t* alpha) {
    using namespace pixel_access_detail;
    const uint8_t* p = TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 8);
    *red = Load<uint16_t>(p);
    *green = Load<uint16_t>(p + 2);
    *blue = Load<uint16_t>(p + 4);
    *alpha = Load<uint16_t>(p + 6);
}

// Needs storage. The three signed values, sign-extended.
inline void GetTexelRgb16(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* red,
                          int32_t* green, int32_t* blue) {
    using namespace pixel_access_detail;
    const uint8_t* p = TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 6);
    *red = Load<int16_t>(p);
    *green = Load<int16_t>(p + 2);
    *blue = Load<int16_t>(p + 4);
}

// Needs storage. The four floats bit for bit as stored.
inline void GetTexelRgbaFloat(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, float* red,
                              float* green, float* blue, float* alpha) {
    using namespace pixel_access_detail;
    const uint8_t* p = TexelAddress(image, ClampX(image, x, level), ClampY(image, y, level), level, 16);
    std::memcpy(red, p, 4);
    std::memcpy(green, p + 4, 4);
    std::memcpy(blue, p + 8, 4);
    std::memcpy(alpha, p + 12, 4);
}

// ---- Typed texel setters: a write outside the level is ignored unless `Unchecked`.
// Integer setters store the low bits of their values.

inline void SetTexelU8(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t value) {
    using namespace pixel_access_detail;
    if (!HasStorage(image) || !InLevel(image, x, y, level)) return;
    *TexelAddress(image, x, y, level, 1) = static_cast<uint8_t>(value);
}

inline void SetTexelU16(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t value) {
    using namespace pixel_access_detail;
    if (!HasStorage(image) || !InLevel(image, x, y, level)) return;
    Store(TexelAddress(image, x, y, level, 2), static_cast<uint16_t>(value));
}

inline void SetTexelU32(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t value) {
    using namespace pixel_access_detail;
    if (!HasStorage(image) || !InLevel(image, x, y, level)) return;
    Store(TexelAddress(image, x, y, level, 4), value);
}

inline void SetFloat(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float value) {
    using namespace pixel_access_detail;
    if (!HasStorage(image) || !InLevel(image, x, y, level)) return;
    Store(TexelAddress(image, x, y, level, 4), value);
}

// Needs storage.
inline void SetFloatInRange(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float value) {
    using namespace pixel_access_detail;
    if (!InLevel(image, x, y, level)) return;
    Store(TexelAddress(image, x, y, level, 4), value);
}

// Needs storage and (x, y) inside the level.
inline void SetFloatUnchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float value) {
    using namespace pixel_access_detail;
    Store(TexelAddress(image, x, y, level, 4), value);
}

// Needs storage and (x, y) inside the level.
inline void SetTexelRgba8Unchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t red,
                                   int32_t green, int32_t blue, int32_t alpha) {
    using namespace pixel_access_detail;
    Store(TexelAddress(image, x, y, level, 4), PackRgba8(red, green, blue, alpha));
}

// Needs storage.
inline void SetTexelRgba8(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t red, int32_t green,
                          int32_t blue, int32_t alpha) {
    if (!pixel_access_detail::InLevel(image, x, y, level)) return;
    SetTexelRgba8Unchecked(x, y, image, level, red, green, blue, alpha);
}

// Needs storage and (x, y) inside the level.
inline void SetTexelRgba16Unchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t red,
                                    int32_t green, int32_t blue, int32_t alpha) {
    using namespace pixel_access_detail;
    uint8_t* p = TexelAddress(image, x, y, level, 8);
    Store(p, static_cast<uint16_t>(red));
    Store(p + 2, static_cast<uint16_t>(green));
    Store(p + 4, static_cast<uint16_t>(blue));
    Store(p + 6, static_cast<uint16_t>(alpha));
}

// Needs storage.
inline void SetTexelRgba16(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t red, int32_t green,
                           int32_t blue, int32_t alpha) {
    if (!pixel_access_detail::InLevel(image, x, y, level)) return;
    SetTexelRgba16Unchecked(x, y, image, level, red, green, blue, alpha);
}

// Needs storage.
inline void SetTexelRgb16(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t red, int32_t green,
                          int32_t blue) {
    using namespace pixel_access_detail;
    if (!InLevel(image, x, y, level)) return;
    uint8_t* p = TexelAddress(image, x, y, level, 6);
    Store(p, static_cast<uint16_t>(red));
    Store(p + 2, static_cast<uint16_t>(green));
    Store(p + 4, static_cast<uint16_t>(blue));
}

// Needs storage. The four floats bit for bit.
inline void SetTexelRgbaFloat(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float red, float green,
                              float blue, float alpha) {
    using namespace pixel_access_detail;
    if (!InLevel(image, x, y, level)) return;
    uint8_t* p = TexelAddress(image, x, y, level, 16);
    std::memcpy(p, &red, 4);
    std::memcpy(p + 4, &green, 4);
    std::memcpy(p + 8, &blue, 4);
    std::memcpy(p + 12, &alpha, 4);
}

// ---- Generic accessors: colours and values in 1.0 units, converted by pixel type.

// The value of a Gray8 pixel as GetPixelValue reads it.
inline float Gray8Value(int32_t stored) {
    return static_cast<float>(static_cast<double>(stored) * 0.003921568627451);
}

// Red, green, blue, alpha; coordinates clamped. Gray images read as opaque gray.
void GetPixelRGBA(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, float colour[4]);
// Writes outside the level are ignored. Integer types store trunc(channel x full scale),
// its low 8 or 16 bits, without clamping: callers pass channels in [0, 1].
void SetPixelRGBA(int32_t x, int32_t y, ImagePyramid* image, int32_t level, const float colour[4]);
// One value of a single-channel image; coordinates clamped.
float GetPixelValue(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
void SetPixelValue(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float value);

// ---- Bilinear samplers.

// A single-channel float image at a position in texel units; taps clamped into the level.
float SampleFloatBilinear(float x, float y, const ImagePyramid* image, int32_t level);
// A colour at a normalised position (u, v) of a level, resolved by the image's wrap mode.
void SampleRgbaBilinear(float u, float v, const ImagePyramid* image, int32_t level, float colour[4]);
