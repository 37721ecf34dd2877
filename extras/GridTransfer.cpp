#include "extras/GridTransfer.h"

#include <cmath>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/PixelAccess.h"

int32_t ReduceScaledLevelWhole(ImagePyramid* image, int32_t level, ReduceKind kind, BorderMode borderMode) {
    if (!image || !image->tileTable || !image->framed || level < 0 || level + 1 > image->lastLevel) return 0;
    const int32_t coarse = level + 1;
    VRect rect = GetLevelRect(image, coarse);
    ReduceScaledLevel(image, level, &rect, kind, borderMode);
    // The factor is finite and non-zero, so a written NaN is exactly a NaN block sum; the
    // frame fill touches no interior pixel.
    int32_t nanFound = 0;
    for (int32_t y = rect.top + 1; y <= rect.bottom - 2 && !nanFound; ++y)
        for (int32_t x = rect.left + 1; x <= rect.right - 2; ++x)
            if (std::isnan(GetFloat(x, y, image, coarse))) {
                nanFound = 1;
                break;
            }
    return nanFound;
}

float UpsampleFloatSmooth(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    const int32_t cx = x >> 1;
    const int32_t cy = y >> 1;
    auto f = [&](int32_t i, int32_t j) { return GetFloat(i, j, image, level); };
    const bool oddX = (x & 1) != 0;
    const bool oddY = (y & 1) != 0;
    if (!oddX && !oddY) {
        const float weights[3] = {1.0f, 16.0f, 1.0f};
        float sum = 0.0f;
        for (int32_t j = -1; j <= 1; ++j)
            for (int32_t i = -1; i <= 1; ++i) sum += weights[i + 1] * weights[j + 1] * f(cx + i, cy + j);
        return sum / 324.0f;
    }
    if (oddX && !oddY) {
        const float sum = (f(cx, cy - 1) + f(cx + 1, cy - 1)) + 16.0f * (f(cx, cy) + f(cx + 1, cy)) +
                          (f(cx, cy + 1) + f(cx + 1, cy + 1));
        return sum / 36.0f;
    }
    if (!oddX && oddY) {
        const float sum = (f(cx - 1, cy) + f(cx - 1, cy + 1)) + 16.0f * (f(cx, cy) + f(cx, cy + 1)) +
                          (f(cx + 1, cy) + f(cx + 1, cy + 1));
        return sum / 36.0f;
    }
    return (f(cx, cy) + f(cx + 1, cy) + f(cx, cy + 1) + f(cx + 1, cy + 1)) * 0.25f;
}

float UpsampleFloatLinear(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    const int32_t cx = x >> 1;
    const int32_t cy = y >> 1;
    float v = GetFloat(cx, cy, image, level);
    if (x & 1) v = (GetFloat(cx + 1, cy, image, level) + v) * 0.5f;
    if (!(y & 1)) return v;
    float below = GetFloat(cx, cy + 1, image, level);
    if (x & 1) below = (GetFloat(cx + 1, cy + 1, image, level) + below) * 0.5f;
    return (below + v) * 0.5f;
}

float UpsampleFloatNearest(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    return GetFloat(x >> 1, y >> 1, image, level);
}
