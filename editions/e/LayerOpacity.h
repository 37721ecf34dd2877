// The layer's opacity as the analysis sees it (alpha above AlphaThresholdOpaque), read from
// the source once, one byte a pixel, and shared by every step of the analysis instead of a
// colour read of the source each time a step asks.
#pragma once

#include <algorithm>
#include <cstdint>

struct ImagePyramid;

struct LayerOpacity {
    const ImagePyramid* source;
    int32_t level;
    int32_t width;
    int32_t height;
    uint8_t* opaque;  // 1 opaque, row by row; null (no memory for it): each read asks the source
};

// Whether layer pixel (x, y) of the source (read clamped) is opaque.
bool IsOpaquePixel(const ImagePyramid* source, int32_t x, int32_t y, int32_t level);

// The opacity of a level of the source; rows are read side by side on worker threads.
LayerOpacity ReadLayerOpacity(const ImagePyramid* source, int32_t level);
void FreeLayerOpacity(LayerOpacity* opacity);

// Pixel (x, y), clamped into the layer as the source's reads are.
inline bool IsOpaqueAt(const LayerOpacity& o, int32_t x, int32_t y) {
    if (!o.opaque) return IsOpaquePixel(o.source, x, y, o.level);
    x = std::min(std::max(x, 0), o.width - 1);
    y = std::min(std::max(y, 0), o.height - 1);
    return o.opaque[static_cast<size_t>(y) * static_cast<size_t>(o.width) + static_cast<size_t>(x)] != 0;
}
