#include "extras/LevelStatistics.h"

#include <cmath>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel && level < PyramidMaxLevels;
}

bool IsFloatLevel(const ImagePyramid* image, int32_t level) {
    return HasLevel(image, level) && image->pixelType == PixelType::PixelTypeGrayFloat;
}

}  // namespace

void MeanColour(const ImagePyramid* image, int32_t level, int32_t* red, int32_t* green, int32_t* blue,
                int32_t* alpha) {
    if (!HasLevel(image, level)) return;
    const bool wide = image->pixelType == PixelType::PixelTypeRgba16;
    if (image->pixelType != PixelType::PixelTypeRgba8 && !wide) return;
    const int64_t width = image->levelWidth[level];
    const int64_t height = image->levelHeight[level];
    if (width < 1 || height < 1) return;
    // Each row's mean is truncated (16-bit rows brought to the 8-bit scale), then the row
    // means are averaged; 64-bit sums hold the widest rows.
    const int64_t rowDivisor = wide ? width * 128 : width;
    int64_t column[4] = {};
    for (int32_t y = 0; y < height; ++y) {
        int64_t row[4] = {};
        for (int32_t x = 0; x < width; ++x) {
            int32_t c[4];
            if (wide)
                GetTexelRgba16(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            else
                GetTexelRgba8(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            for (int k = 0; k < 4; ++k) row[k] += c[k];
        }
        for (int k = 0; k < 4; ++k) column[k] += row[k] / rowDivisor;
    }
    const int64_t scale = wide ? 128 : 1;
    int32_t* out[4] = {red, green, blue, alpha};
    for (int k = 0; k < 4; ++k)
        if (out[k]) *out[k] = static_cast<int32_t>(column[k] * scale / height);
}

void LevelMinMaxSum(const ImagePyramid* image, int32_t level, float* min, float* max, float* sum) {
    if (!IsFloatLevel(image, level)) return;
    float lo = 1e20f;
    float hi = -1e20f;
    float total = 0.0f;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
            const float v = GetFloatClamped(x, y, image, level);
            if (v < lo) lo = v;
            if (v > hi) hi = v;
            total += v;
        }
    }
    if (min) *min = lo;
    if (max) *max = hi;
    if (sum) *sum = total;
}

void LevelStatistics(const ImagePyramid* image, int32_t level, float* min, float* max, float* sum, float* mean,
                     float* meanAbsDeviation) {
    if (!IsFloatLevel(image, level)) return;
    float lo = 0.0f;
    float hi = 0.0f;
    float total = 0.0f;
    LevelMinMaxSum(image, level, &lo, &hi, &total);
    const float count = static_cast<float>(image->levelWidth[level]) * static_cast<float>(image->levelHeight[level]);
    const float m = total / count;
    float deviation = 0.0f;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x)
            deviation += std::fabs(GetFloatClamped(x, y, image, level) - m);
    if (min) *min = lo;
    if (max) *max = hi;
    if (sum) *sum = total;
    if (mean) *mean = m;
    if (meanAbsDeviation) *meanAbsDeviation = deviation / count;
}
