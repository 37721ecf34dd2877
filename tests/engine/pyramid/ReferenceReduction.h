// A pyramid's pixels as doubles, and the level reduction computed tap by tap with a getter
// per tap, as the reduction is defined: the reference the build is checked against.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

// The reduction's weights, as the reduction is defined.
constexpr int32_t ReferenceKernel[6][6] = {
    {0, 1, 4, 4, 1, 0},       {1, 16, 64, 64, 16, 1}, {4, 64, 256, 256, 64, 4},
    {4, 64, 256, 256, 64, 4}, {1, 16, 64, 64, 16, 1}, {0, 1, 4, 4, 1, 0},
};

// Every channel of a pixel as a double: the stored integer, or the float.
inline std::vector<double> Channels(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    // The default branch covers RgbaFloat. Gray types yield one value and RGBA types four, so
    // callers size their loops from the vector they get back.
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8: return {static_cast<double>(GetTexelU8(x, y, image, level))};
        case PixelType::PixelTypeGray16: return {static_cast<double>(GetTexelU16(x, y, image, level))};
        case PixelType::PixelTypeGrayFloat: return {GetFloat(x, y, image, level)};
        case PixelType::PixelTypeRgba8: {
            int32_t c[4];
            GetTexelRgba8(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            return {double(c[0]), double(c[1]), double(c[2]), double(c[3])};
        }
        case PixelType::PixelTypeRgba16: {
            int32_t c[4];
            GetTexelRgba16(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            return {double(c[0]), double(c[1]), double(c[2]), double(c[3])};
        }
        default: {
            float c[4];
            GetTexelRgbaFloat(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            return {c[0], c[1], c[2], c[3]};
        }
    }
}

inline void SetChannels(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const double* c) {
    // Integer channels are truncated toward zero and float channels are narrowed, mirroring how
    // Channels reads them back.
    auto i = [c](int k) { return static_cast<int32_t>(c[k]); };
    auto f = [c](int k) { return static_cast<float>(c[k]); };
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8: SetTexelU8(x, y, image, level, i(0)); break;
        case PixelType::PixelTypeGray16: SetTexelU16(x, y, image, level, i(0)); break;
        case PixelType::PixelTypeGrayFloat: SetFloat(x, y, image, level, f(0)); break;
        case PixelType::PixelTypeRgba8: SetTexelRgba8(x, y, image, level, i(0), i(1), i(2), i(3)); break;
        case PixelType::PixelTypeRgba16: SetTexelRgba16(x, y, image, level, i(0), i(1), i(2), i(3)); break;
        default: SetTexelRgbaFloat(x, y, image, level, f(0), f(1), f(2), f(3)); break;
    }
}

inline void FillUniform(ImagePyramid* image, int32_t level, double value) {
    // All four entries are set because gray types read only c[0] and RGBA types read all four.
    const double c[4] = {value, value, value, value};
    for (int32_t y = 0; y < image->levelHeight[level]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) SetChannels(image, x, y, level, c);
}

// Coarse pixel (x, y) of level + 1 computed tap by tap from level, as the reduction is defined.
inline std::vector<double> ReferencePixel(const ImagePyramid* image, int32_t level, int32_t x, int32_t y) {
    // The accumulator type is chosen to match the build's own arithmetic: float sums in single
    // precision for float types, int64 otherwise.
    const bool isFloat = image->pixelType == PixelType::PixelTypeRgbaFloat || image->pixelType == PixelType::PixelTypeGrayFloat;
    // The channel count is taken from pixel (0, 0) because every pixel of a level has the same
    // type.
    const size_t n = Channels(image, 0, 0, level).size();
    std::vector<int64_t> isum(n, 0);
    std::vector<float> fsum(n, 0.0f);
    // Tap (i, j) reads pixel (2x-2+i, 2y-2+j) of level, clamped into the level, which replicates
    // the edges. For coarse (0, 0), columns -2 and -1 both read column 0.
    for (int32_t j = 0; j < 6; ++j) {
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t w = ReferenceKernel[j][i];
            // The four corner weights are 0 and are not read at all.
            if (w == 0) continue;
            const int32_t tx = std::min(std::max(2 * x - 2 + i, 0), image->levelWidth[level] - 1);
            const int32_t ty = std::min(std::max(2 * y - 2 + j, 0), image->levelHeight[level] - 1);
            const std::vector<double> tap = Channels(image, tx, ty, level);
            for (size_t c = 0; c < n; ++c) {
                if (isFloat)
                    fsum[c] += static_cast<float>(tap[c]) * static_cast<float>(w);
                else
                    isum[c] += w * static_cast<int64_t>(tap[c]);
            }
        }
    }
    // 8-bit types saturate at 255 and 16-bit types at 32768.
    const float limit = image->pixelType == PixelType::PixelTypeGray8 || image->pixelType == PixelType::PixelTypeRgba8 ? 255.0f : 32768.0f;
    std::vector<double> out(n);
    for (size_t c = 0; c < n; ++c) {
        if (isFloat) {
            // The kernel weights total 1640, so a uniform float image keeps its value. NaN fails
            // both comparisons in the clamp, so it passes through unchanged.
            const float v = fsum[c] * (1.0f / 1640.0f);
            out[c] = v < 0.0f ? 0.0f : v > 65535.0f ? 65535.0f : v;
        } else {
            // Integer sums are divided by 1630 rather than 1640, which brightens the result
            // slightly. For example, 200 gives 328000 / 1630 = 201.2, truncated to 201.
            const float v = static_cast<float>(isum[c]) * (1.0f / 1630.0f);
            out[c] = std::trunc(std::min(v, limit));
        }
    }
    return out;
}

// Empty when level + 1 is the reduction of level, else where it is not.
inline std::string LevelReductionMismatch(const ImagePyramid* image, int32_t level) {
    // Pixels are scanned row by row and the first mismatch is reported. Comparing double vectors
    // demands exact equality in every channel.
    for (int32_t y = 0; y < image->levelHeight[level + 1]; ++y)
        for (int32_t x = 0; x < image->levelWidth[level + 1]; ++x)
            if (Channels(image, x, y, level + 1) != ReferencePixel(image, level, x, y))
                return "level " + std::to_string(level + 1) + " pixel (" + std::to_string(x) + ", " +
                       std::to_string(y) + ")";
    // An empty string lets callers write ASSERT_EQ(..., ""), and the test output then shows the
    // mismatching pixel.
    return "";
}

