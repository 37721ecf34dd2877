// Small layers and a locked run for edition F's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "editions/f/MirrorFill.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "platform/Platform.h"
#include "tests/shell/RecordFixture.h"

namespace editionf_test {

// An 8-bit RGBA layer with alpha alpha(x, y) (0..255); its colour varies with the position.
inline ImagePtr MakeAlphaLayer(int32_t w, int32_t h, const std::function<int32_t(int32_t, int32_t)>& alpha) {
    ImagePtr layer(CreateImagePyramid(w, h, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetTexelRgba8(x, y, layer.get(), 0, (x * 37) & 255, (y * 53) & 255, 90, alpha(x, y));
    return layer;
}

// The host's record locked as during a run, so that the blur's batches can run.
struct FRun : JobBatchFixture {
    void TearDown() override {
        ReleaseFillImages(nullptr);
        JobBatchFixture::TearDown();
    }
    const ImagePyramid* Distance() const { return parameters->fillFieldX; }
    // D at layer pixel (x, y).
    float DistanceAtLayer(int32_t x, int32_t y) const {
        return GetFloat(x + DistanceMargin, y + DistanceMargin, parameters->fillFieldX, 0);
    }
};

}  // namespace editionf_test
