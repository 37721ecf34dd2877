#include "extras/LevelArithmetic.h"

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel && level < PyramidMaxLevels;
}

template <typename Body>
void ForEachPixel(const ImagePyramid* image, int32_t level, Body body) {
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) body(x, y);
}

}  // namespace

void ClampFloatLevel0(ImagePyramid* image) {
    if (!HasLevel(image, 0) || image->pixelType != PixelType::PixelTypeGrayFloat) return;
    ForEachPixel(image, 0, [&](int32_t x, int32_t y) {
        float v = GetFloatClamped(x, y, image, 0);
        if (v < 0.0f) v = 0.0f;
        if (v > 1.0f) v = 1.0f;
        SetFloatInRange(x, y, image, 0, v);
    });
}

void ScaleLevelWords(ImagePyramid* image, int32_t level, float factor) {
    // The stored word is taken as an integer whatever the image holds, float images included.
    if (!HasLevel(image, level) || BytesPerPixel(image->pixelType) != 4) return;
    ForEachPixel(image, level, [&](int32_t x, int32_t y) {
        const auto word = static_cast<int32_t>(GetTexelU32(x, y, image, level));
        SetFloatUnchecked(x, y, image, level, static_cast<float>(word) * factor);
    });
}

void AffineFloatLevel(ImagePyramid* image, int32_t level, double offset, double scale) {
    if (!HasLevel(image, level) || image->pixelType != PixelType::PixelTypeGrayFloat) return;
    ForEachPixel(image, level, [&](int32_t x, int32_t y) {
        const double v = GetFloatClamped(x, y, image, level);
        SetFloatUnchecked(x, y, image, level, static_cast<float>(v * scale + offset));
    });
}
