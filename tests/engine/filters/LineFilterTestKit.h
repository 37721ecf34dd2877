// Helpers of the line-filter tests: pixels of the five filtered types as four doubles, lines
// written into and read out of a level through the typed accessors, and the direct mean of a
// clamped window to compare the running sums with.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/filters/LineFilters.h"

// Gray types use channel 0; RGBA types red, green, blue, alpha.
using Pixel = std::array<double, 4>;
using Line = std::vector<Pixel>;

inline ImagePtr MakeImage(int32_t width, int32_t height, PixelType type, bool framed = false) {
    return ImagePtr(CreateImagePyramid(width, height, type, TapEdgeMode::TapEdgeClamp, framed));
}

inline void PutPixel(ImagePyramid* image, int32_t x, int32_t y, int32_t level, const Pixel& p) {
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8: SetTexelU8(x, y, image, level, static_cast<int32_t>(p[0])); break;
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw: SetTexelU16(x, y, image, level, static_cast<int32_t>(p[0])); break;
        case PixelType::PixelTypeRgba8:
            SetTexelRgba8(x, y, image, level, static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1]),
                          static_cast<int32_t>(p[2]), static_cast<int32_t>(p[3]));
            break;
        case PixelType::PixelTypeRgba16:
            SetTexelRgba16(x, y, image, level, static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1]),
                           static_cast<int32_t>(p[2]), static_cast<int32_t>(p[3]));
            break;
        case PixelType::PixelTypeGrayFloat: SetFloat(x, y, image, level, static_cast<float>(p[0])); break;
        default: break;
    }
}

inline Pixel GetPixel(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    Pixel p{};
    int32_t c[4] = {};
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8: p[0] = GetTexelU8(x, y, image, level); break;
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw: p[0] = GetTexelU16(x, y, image, level); break;
        case PixelType::PixelTypeRgba8:
            GetTexelRgba8(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            for (int i = 0; i < 4; ++i) p[i] = c[i];
            break;
        case PixelType::PixelTypeRgba16:
            GetTexelRgba16(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            for (int i = 0; i < 4; ++i) p[i] = c[i];
            break;
        case PixelType::PixelTypeGrayFloat: p[0] = GetFloat(x, y, image, level); break;
        default: break;
    }
    return p;
}

// Row y (column false) or column x of a level, from `start` for `count` pixels.
inline Line ReadLine(const ImagePyramid* image, int32_t level, int32_t line, bool column, int32_t start,
                     int32_t count) {
    Line out;
    for (int32_t k = start; k < start + count; ++k)
        out.push_back(column ? GetPixel(image, line, k, level) : GetPixel(image, k, line, level));
    return out;
}

inline void WriteLine(ImagePyramid* image, int32_t level, int32_t line, bool column, int32_t start, const Line& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        const int32_t at = start + static_cast<int32_t>(k);
        if (column)
            PutPixel(image, line, at, level, values[k]);
        else
            PutPixel(image, at, line, level, values[k]);
    }
}

// Every pixel of every level, in order: to compare whole images.
inline std::vector<Pixel> AllPixels(const ImagePyramid* image) {
    std::vector<Pixel> all;
    for (int32_t level = 0; level <= image->lastLevel; ++level)
        for (int32_t y = 0; y < image->levelHeight[level]; ++y)
            for (int32_t x = 0; x < image->levelWidth[level]; ++x) all.push_back(GetPixel(image, x, y, level));
    return all;
}

// The sum of channel c over the window of pixel i, clamped to the line's ends.
inline double WindowSum(const Line& in, int32_t i, int32_t r1, int32_t r2, int c, double cap = 1e300) {
    const int32_t count = static_cast<int32_t>(in.size());
    double sum = 0;
    for (int32_t j = i - r1; j <= i + r2; ++j) sum += std::min(in[static_cast<size_t>(std::clamp(j, 0, count - 1))][c], cap);
    return sum;
}

// A line-filter state with its line buffer, freed when it goes.
struct LineState {
    LineFilterState state{};
    explicit LineState(ImagePyramid* image) { AllocLineBuffer(image, &state); }
    ~LineState() { FreeLineBuffer(&state); }
    LineState(const LineState&) = delete;
    LineState& operator=(const LineState&) = delete;
};
