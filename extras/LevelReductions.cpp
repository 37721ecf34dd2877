#include "extras/LevelReductions.h"

#include <algorithm>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/LineFilterLaunchers.h"

namespace {

bool HasCoarserLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level < image->lastLevel && level + 1 < PyramidMaxLevels;
}

int32_t HalfSum16(int32_t sum) { return std::min(std::max(sum / 2, -32767), 32767); }

}  // namespace

void ReduceRgb16Level(ImagePyramid* image, int32_t level, VRect* rect) {
    if (!HasCoarserLevel(image, level) || !rect) return;
    const int32_t coarse = level + 1;
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    rect->right = std::min(rect->right, image->levelWidth[coarse]);
    rect->bottom = std::min(rect->bottom, image->levelHeight[coarse]);
    if (image->pixelType != PixelType::PixelTypeRgb16Signed) return;
    for (int32_t y = rect->top; y < rect->bottom; ++y) {
        for (int32_t x = rect->left; x < rect->right; ++x) {
            int32_t first = 0;
            int32_t second = 0;
            for (int32_t j = 0; j < 2; ++j) {
                for (int32_t i = 0; i < 2; ++i) {
                    int32_t a = 0, b = 0, c = 0;
                    GetTexelRgb16(2 * x + i, 2 * y + j, image, level, &a, &b, &c);
                    first += a;
                    second += b;
                }
            }
            int32_t a = 0, b = 0, kept = 0;
            GetTexelRgb16(x, y, image, coarse, &a, &b, &kept);
            SetTexelRgb16(x, y, image, coarse, HalfSum16(first), HalfSum16(second), kept);
        }
    }
}

void ReduceRgb16Pyramid(ImagePyramid* image) {
    if (!image) return;
    if (image->pixelType == PixelType::PixelTypeRgb16Signed) {
        for (int32_t level = 0; level < image->lastLevel; ++level) {
            VRect whole = GetLevelRect(image, level + 1);
            ReduceRgb16Level(image, level, &whole);
        }
    }
    image->buildState = PyramidState::PyramidStateBuilt;
}

void ReduceFloatLevelCross(ImagePyramid* image, int32_t level) {
    if (!HasCoarserLevel(image, level) || image->pixelType != PixelType::PixelTypeGrayFloat) return;
    const int32_t coarse = level + 1;
    for (int32_t y = 0; y < image->levelHeight[coarse]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[coarse]; ++x) {
            auto at = [&](int32_t fx, int32_t fy) { return GetFloatClamped(fx, fy, image, level); };
            float sum = at(2 * x, 2 * y - 1);
            sum += at(2 * x - 1, 2 * y);
            sum += 2.0f * at(2 * x, 2 * y);
            sum += at(2 * x + 1, 2 * y);
            sum += at(2 * x, 2 * y + 1);
            SetFloat(x, y, image, coarse, sum / 6.0f);
        }
    }
}

void ReduceFloatPyramidCross(ImagePyramid* image) {
    if (!image) return;
    image->tapEdgeMode = TapEdgeMode::TapEdgeWrapBoth;
    for (int32_t level = 0; level < image->lastLevel; ++level) ReduceFloatLevelCross(image, level);
}

void ReduceLevelRange(ImagePyramid* image, VRect /*rect*/, int32_t from, int32_t to) {
    if (!image || from >= image->lastLevel) return;
    const int32_t start = std::min(std::max(from, 0), image->lastLevel - 1);
    const int32_t end = std::min(std::max(to, start + 1), image->lastLevel);
    for (int32_t level = start; level < end; ++level) RunLevelReduceJobAlt(image, level);
    image->buildState = PyramidState::PyramidStateRangeReduced;
}
