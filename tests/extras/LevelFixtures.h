// Small images for the level-operation tests: made, filled and read back through the typed
// accessors, and compared level by level.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

inline ImagePtr MakeLevelImage(int32_t width, int32_t height, PixelType type) {
    return ImagePtr(CreateImagePyramid(width, height, type, TapEdgeMode::TapEdgeClamp, false));
}

// Every float of a gray float level: f(x, y).
inline void FillFloat(ImagePyramid* image, int32_t level, const std::function<float(int32_t, int32_t)>& f) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetFloat(x, y, image, level, f(x, y));
}

// The stored bytes of one level, row by row, to compare levels exactly.
inline std::vector<uint8_t> LevelBytes(const ImagePyramid* image, int32_t level) {
    std::vector<uint8_t> out;
    const size_t bytes = static_cast<size_t>(image->bytesPerPixel);
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
            const uint8_t* p = pixel_access_detail::TexelAddress(image, x, y, level, bytes);
            out.insert(out.end(), p, p + bytes);
        }
    }
    return out;
}

inline bool LevelIsZero(const ImagePyramid* image, int32_t level) {
    for (uint8_t b : LevelBytes(image, level))
        if (b != 0) return false;
    return true;
}

// A copy of a level 0 into another image of the same geometry and type.
inline void CopyLevel0Bytes(const ImagePyramid* from, ImagePyramid* to) {
    const size_t bytes = static_cast<size_t>(from->bytesPerPixel);
    for (int32_t y = 0; y < from->levelHeight[0]; ++y)
        for (int32_t x = 0; x < from->levelWidth[0]; ++x)
            std::memcpy(pixel_access_detail::TexelAddress(to, x, y, 0, bytes),
                        pixel_access_detail::TexelAddress(from, x, y, 0, bytes), bytes);
}
