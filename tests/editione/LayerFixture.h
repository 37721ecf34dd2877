// Small layers drawn as text for edition E's tests, and the planes the analysis works on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

// An 8-bit RGBA layer: '#' opaque, '.' transparent, a digit d alpha d (0..9 of 255), 'h'
// half transparent (alpha 128). Colours vary with the position so that a moved pixel shows.
inline ImagePtr MakeLayer(const std::vector<std::string>& rows) {
    const int32_t h = static_cast<int32_t>(rows.size());
    const int32_t w = static_cast<int32_t>(rows[0].size());
    ImagePtr layer(CreateImagePyramid(w, h, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const char c = rows[y][x];
            const int32_t alpha = c == '#' ? 255 : c == 'h' ? 128 : (c >= '0' && c <= '9') ? c - '0' : 0;
            SetTexelRgba8(x, y, layer.get(), 0, (x * 37) & 255, (y * 53) & 255, 100, alpha);
        }
    }
    return layer;
}

// A layer of the given size whose pixels are opaque where `opaque` says so.
template <typename Pred>
ImagePtr MakeLayerWhere(int32_t w, int32_t h, Pred opaque) {
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (opaque(x, y)) rows[y][x] = '#';
    return MakeLayer(rows);
}

inline ImagePtr MakePlane(int32_t w, int32_t h) {
    return ImagePtr(CreateImagePyramid(w, h, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true));
}

// Level 0 of a plane, frame included, row by row.
inline std::vector<float> PlaneValues(const ImagePyramid* plane) {
    std::vector<float> values;
    for (int32_t y = 0; y < plane->levelHeight[0]; ++y)
        for (int32_t x = 0; x < plane->levelWidth[0]; ++x) values.push_back(GetFloat(x, y, plane, 0));
    return values;
}

inline void FillPlane(ImagePyramid* plane, float value) {
    for (int32_t y = 0; y < plane->levelHeight[0]; ++y)
        for (int32_t x = 0; x < plane->levelWidth[0]; ++x) SetFloat(x, y, plane, 0, value);
}

// A ridge plane drawn as text over level 0, frame included: '0' ridge, '.' not.
inline ImagePtr MakeRidgePlane(const std::vector<std::string>& rows) {
    const int32_t h = static_cast<int32_t>(rows.size());
    const int32_t w = static_cast<int32_t>(rows[0].size());
    ImagePtr plane = MakePlane(w - 2, h - 2);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetFloat(x, y, plane.get(), 0, rows[y][x] == '0' ? 0.0f : 1.0f);
    return plane;
}

inline std::vector<std::string> RidgeRows(const ImagePyramid* plane) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < plane->levelHeight[0]; ++y) {
        std::string row;
        for (int32_t x = 0; x < plane->levelWidth[0]; ++x) {
            const float v = GetFloat(x, y, plane, 0);
            row += v == 0.0f ? '0' : v == 1.0f ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}
