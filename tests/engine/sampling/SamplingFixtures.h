// Small images for the sampler and bleed tests.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

inline ImagePtr MakeImage(int32_t width, int32_t height, PixelType pixelType,
                          TapEdgeMode tapEdgeMode = TapEdgeMode::TapEdgeClamp) {
    return ImagePtr(CreateImagePyramid(width, height, pixelType, tapEdgeMode, false));
}

// Every stored pixel of a level (frame and slack columns excluded) from a function of (x, y).
template <typename F>
void ForEachPixel(const ImagePyramid* image, int32_t level, F f) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) f(x, y);
    }
}

// Channels in stored units: 0..255, 0..65535, or floats.
inline void PutTexel(ImagePyramid* image, int32_t level, int32_t x, int32_t y, const double c[4]) {
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8:
            SetTexelRgba8(x, y, image, level, static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]),
                          static_cast<int32_t>(c[2]), static_cast<int32_t>(c[3]));
            break;
        case PixelType::PixelTypeRgba16:
            SetTexelRgba16(x, y, image, level, static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]),
                           static_cast<int32_t>(c[2]), static_cast<int32_t>(c[3]));
            break;
        case PixelType::PixelTypeRgbaFloat:
            SetTexelRgbaFloat(x, y, image, level, static_cast<float>(c[0]), static_cast<float>(c[1]),
                              static_cast<float>(c[2]), static_cast<float>(c[3]));
            break;
        case PixelType::PixelTypeGray8:
            SetTexelU8(x, y, image, level, static_cast<int32_t>(c[0]));
            break;
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw:
            SetTexelU16(x, y, image, level, static_cast<int32_t>(c[0]));
            break;
        case PixelType::PixelTypeGrayFloat:
            SetFloat(x, y, image, level, static_cast<float>(c[0]));
            break;
        default:
            break;
    }
}

inline void PutTexel(ImagePyramid* image, int32_t level, int32_t x, int32_t y, double r, double g, double b,
                     double a) {
    const double c[4] = {r, g, b, a};
    PutTexel(image, level, x, y, c);
}

// The whole of every level at one stored value.
inline void FillAllLevels(ImagePyramid* image, double r, double g, double b, double a) {
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        ForEachPixel(image, level, [&](int32_t x, int32_t y) { PutTexel(image, level, x, y, r, g, b, a); });
    }
}

// A deterministic pseudo-random stored value in [0, top].
inline uint32_t Noise(int32_t x, int32_t y, int32_t salt, uint32_t top) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^
                 static_cast<uint32_t>(salt) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h % (top + 1);
}

// The stored full scale of a pixel type's channels for test values.
inline double StoredTop(PixelType pixelType) {
    switch (pixelType) {
        case PixelType::PixelTypeRgba8:
        case PixelType::PixelTypeGray8: return 255.0;
        case PixelType::PixelTypeRgba16:
        case PixelType::PixelTypeGray16: return 32768.0;
        default: return 1.0;
    }
}
