// Shared pieces of the render tests: images, render jobs built by hand for one tile of a
// region (tests/common/TileJob.h), and a reshapeable corner mapping of the identity edition.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "editions/identity/IdentityTestSeams.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/RenderCells.h"
#include "tests/common/TileJob.h"

namespace render_test {

// A float RGBA image whose pixel (x, y) is colour(x, y).
inline ImagePyramid* MakeImage(int32_t w, int32_t h, const std::function<void(int, int, float*)>& colour,
                               int32_t pixelType = PixelTypeRgbaFloat) {
    ImagePyramid* image = CreateImagePyramid(w, h, pixelType, TapEdgeClamp, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c[4];
            colour(x, y, c);
            SetPixelRGBA(x, y, image, 0, c);
        }
    return image;
}

// The identity mapping, reshaped cell by cell by `reshape` while an instance lives.
struct MappingOverride {
    static std::function<void(float, float, RenderCell*)>& Reshape() {
        static std::function<void(float, float, RenderCell*)> reshape;
        return reshape;
    }
    static void Call(float x, float y, RenderCell* cell) {
        if (Reshape()) Reshape()(x, y, cell);
    }
    explicit MappingOverride(std::function<void(float, float, RenderCell*)> reshape) {
        Reshape() = std::move(reshape);
        SetCornerMappingOverride(&Call);
    }
    ~MappingOverride() {
        SetCornerMappingOverride(nullptr);
        Reshape() = nullptr;
    }
};

// Every sample's colour, seen (and possibly changed) by `adjust` while an instance lives.
struct ColourOverride {
    static std::function<void(int32_t, int32_t, float*)>& Adjust() {
        static std::function<void(int32_t, int32_t, float*)> adjust;
        return adjust;
    }
    static void Call(int32_t x, int32_t y, float* colour) {
        if (Adjust()) Adjust()(x, y, colour);
    }
    explicit ColourOverride(std::function<void(int32_t, int32_t, float*)> adjust) {
        Adjust() = std::move(adjust);
        SetSampleColourOverride(&Call);
    }
    ~ColourOverride() {
        SetSampleColourOverride(nullptr);
        Adjust() = nullptr;
    }
};

}  // namespace render_test
