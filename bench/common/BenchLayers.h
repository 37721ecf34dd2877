// The layers and the module state the edition benchmarks share: the shaped layers of
// LayerShapes.h as engine images with the colours of MakePhotoLayer (RunStages.h), the fill
// slots and result word an analysis writes to outside a host call, and a limit on the
// processors a run may use.
#pragma once

#include <cmath>
#include <cstdint>

#include "bench/common/LayerShapes.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace bench {

// The shape as an 8-bit RGBA engine image with the colours of MakePhotoLayer; null without memory.
inline ImagePyramid* MakeLayerImage(int32_t n, Shape transparent) {
    ImagePyramid* layer = CreateImagePyramid(n, n, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false);
    if (!layer) return nullptr;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            SetTexelRgba8Unchecked(x, y, layer, 0, static_cast<int32_t>(128 + 100 * std::sin(x * 0.01)),
                                   static_cast<int32_t>(128 + 100 * std::cos(y * 0.013)), (x ^ y) & 255,
                                   transparent(x, y, n) ? 0 : 255);
    return layer;
}


// The fill slots and result word of a run, with the fill images released at the end.
struct Slots {
    ParameterBlock block{};
    int16_t result = 0;
    Slots() {
        parameterBlock = &block;
        hostResult = &result;
    }
    ~Slots() {
        ReleaseFillImages(nullptr);
        parameterBlock = nullptr;
        hostResult = nullptr;
    }
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
};

// The processors a run may use while it lives (0: all), and all again after.
struct ThreadLimit {
    explicit ThreadLimit(int threads) { PlatformSetProcessorCountOverride(threads); }
    ~ThreadLimit() { PlatformSetProcessorCountOverride(0); }
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;
};

}  // namespace bench
