// Small layers and planes for edition D's tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace editiond_test {

using Rgba = std::array<float, 4>;

// A 32-bit float RGBA layer with the colour fn(x, y).
inline ImagePtr MakeFloatLayer(int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t)>& fn) {
    ImagePtr layer(CreateImagePyramid(w, h, PixelType::PixelTypeRgbaFloat, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Rgba c = fn(x, y);
            SetPixelRGBA(x, y, layer.get(), 0, c.data());
        }
    return layer;
}

// A float layer drawn as text: '#' opaque, '.' transparent; the colour is gray(x, y).
inline ImagePtr MakeDrawnLayer(const std::vector<std::string>& rows, const std::function<float(int32_t, int32_t)>& gray) {
    const int32_t h = static_cast<int32_t>(rows.size());
    const int32_t w = static_cast<int32_t>(rows[0].size());
    return MakeFloatLayer(w, h, [&](int32_t x, int32_t y) {
        const float v = gray(x, y);
        return Rgba{v, v, v, rows[y][x] == '#' ? 1.0f : 0.0f};
    });
}

inline ImagePtr MakePlane(int32_t w, int32_t h) { return ImagePtr(CreateFramedPlane(w, h)); }

inline float At(const ImagePtr& plane, int32_t x, int32_t y) { return GetFloat(x, y, plane.get(), 0); }

// The four working planes of the direction field for a layer of w x h.
struct FieldPlanes {
    ImagePtr known, gradX, gradY;
    FieldPlanes(int32_t w, int32_t h) : known(MakePlane(w, h)), gradX(MakePlane(w, h)), gradY(MakePlane(w, h)) {}
};

}  // namespace editiond_test
