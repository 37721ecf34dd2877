#include "extras/TestPatterns.h"

#include <cstdlib>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/TexelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel && level < PyramidMaxLevels;
}

int32_t Unit(PixelType pixelType) { return pixelType == PixelType::PixelTypeGray8 || pixelType == PixelType::PixelTypeRgba8 ? 1 : 128; }

bool IsFloatType(PixelType pixelType) { return pixelType == PixelType::PixelTypeGrayFloat || pixelType == PixelType::PixelTypeRgbaFloat; }

template <typename Body>
void ForEachPixel(const ImagePyramid* image, int32_t level, Body body) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) body(x, y);
}

}  // namespace

void GridPattern(ImagePyramid* image) {
    if (!HasLevel(image, 0) || image->pixelType != PixelType::PixelTypeGray8) return;
    ForEachPixel(image, 0, [&](int32_t x, int32_t y) {
        SetTexelU8(x, y, image, 0, (x % 128 == 127 || y % 128 == 127) ? 1 : 0);
    });
}

void XorTestPattern(ImagePyramid* image) {
    if (!HasLevel(image, 0)) return;
    const PixelType type = image->pixelType;
    const int32_t unit = Unit(type);
    const int32_t alpha = type == PixelType::PixelTypeGray8 || type == PixelType::PixelTypeRgba8 ? 255 : 255 * 128;
    ForEachPixel(image, 0, [&](int32_t x, int32_t y) {
        const int32_t v = x ^ y;
        const int32_t c[3] = {v & 255, (v + 85) & 255, (v - 86) & 255};
        if (IsFloatType(type)) {
            float f[3];
            for (int k = 0; k < 3; ++k) f[k] = static_cast<float>(c[k] * 0.003921568627451);
            if (type == PixelType::PixelTypeGrayFloat)
                SetFloat(x, y, image, 0, f[0]);
            else
                SetTexelRgbaFloat(x, y, image, 0, f[0], f[1], f[2], 1.0f);
            return;
        }
        SetTexelChannels(x, y, image, 0, c[0] * unit, c[1] * unit, c[2] * unit, alpha);
    });
}

void XorPatternGray8(ImagePyramid* image) {
    if (!HasLevel(image, 0) || image->pixelType != PixelType::PixelTypeGray8) return;
    ForEachPixel(image, 0, [&](int32_t x, int32_t y) { SetTexelU8(x, y, image, 0, (x ^ y) & 255); });
}

void XorPatternU16(ImagePyramid* image) {
    if (!HasLevel(image, 0) || (image->pixelType != PixelType::PixelTypeGray16 && image->pixelType != PixelType::PixelTypeGray16Raw))
        return;
    ForEachPixel(image, 0, [&](int32_t x, int32_t y) { SetTexelU16(x, y, image, 0, (x ^ y) & 255); });
}

void CheckerPattern(ImagePyramid* image, int32_t level) {
    if (!HasLevel(image, level)) return;
    if (image->pixelType == PixelType::PixelTypeRgba8) {
        ForEachPixel(image, level, [&](int32_t x, int32_t y) {
            const int32_t v = ((x + y) & 8) ? 238 : 255;
            SetTexelWord(x, y, image, level, PackRgba8(v, v, v, 255));
        });
    } else if (image->pixelType == PixelType::PixelTypeRgba16) {
        ForEachPixel(image, level, [&](int32_t x, int32_t y) {
            const int32_t v = ((x + y) & 8) ? 238 * 128 : 32768;
            SetTexelChannels(x, y, image, level, v, v, v, 32768);
        });
    }
}

void GradientNoisePattern(ImagePyramid* image, int32_t level) {
    if (!HasLevel(image, level) || !HasLevel(image, 0)) return;
    const int32_t unit = Unit(image->pixelType);
    ForEachPixel(image, 0, [&](int32_t x, int32_t y) {
        const int32_t alpha = std::rand() & 255;
        SetTexelChannels(x, y, image, level, (x & 255) * unit, (y & 255) * unit, ((x + y) & 255) * unit, alpha);
    });
}

void XorBandsPattern(ImagePyramid* image, int32_t level) {
    if (!HasLevel(image, level)) return;
    const int32_t unit = Unit(image->pixelType);
    ForEachPixel(image, level, [&](int32_t x, int32_t y) {
        const int32_t v = x ^ y;
        SetTexelChannels(x, y, image, level, (v & 63) * unit, ((x + y - 128) & 255) * unit, ((v - 22) & 63) * unit,
                         255 * unit);
    });
}
