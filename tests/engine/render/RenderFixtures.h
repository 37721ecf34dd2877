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
                               PixelType pixelType = PixelType::PixelTypeRgbaFloat) {
    ImagePyramid* image = CreateImagePyramid(w, h, pixelType, TapEdgeMode::TapEdgeClamp, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c[4];
            colour(x, y, c);
            SetPixelRGBA(x, y, image, 0, c);
        }
    return image;
}

// One of the identity edition's seams served by a std::function while an instance lives:
// `Install` takes the seam's plain function, and null when the instance goes.
template <typename Signature, auto Install>
struct ScopedSeam;
template <typename... Args, void (*Install)(void (*)(Args...))>
struct ScopedSeam<void(Args...), Install> {
    static std::function<void(Args...)>& Body() {
        static std::function<void(Args...)> body;
        return body;
    }
    static void Call(Args... args) {
        if (Body()) Body()(args...);
    }
    explicit ScopedSeam(std::function<void(Args...)> body) {
        Body() = std::move(body);
        Install(&Call);
    }
    ~ScopedSeam() {
        Install(nullptr);
        Body() = nullptr;
    }
};

// The identity mapping, reshaped cell by cell by the function while an instance lives.
using MappingOverride = ScopedSeam<void(float, float, RenderCell*), &SetCornerMappingOverride>;
// Every sample's colour, seen (and possibly changed) by the function while an instance lives.
using ColourOverride = ScopedSeam<void(int32_t, int32_t, float*), &SetSampleColourOverride>;

}  // namespace render_test
