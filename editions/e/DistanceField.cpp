// The boundary-seeded distance plane of the opaque region and its sign.
#include <algorithm>

#include "editions/e/FillAnalysis.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

bool IsOpaquePixel(const ImagePyramid* source, int32_t x, int32_t y, int32_t level) {
    float colour[4];
    GetPixelRGBA(x, y, source, level, colour);
    return static_cast<double>(colour[3]) > AlphaThresholdOpaque;
}

void SeedBoundaryPlane(const ImagePyramid* source, ImagePyramid* plane, int32_t level, float boundary, float other) {
    FillLevel(plane, 0, DistanceUnset);
    const int32_t w = source->levelWidth[level];
    const int32_t h = source->levelHeight[level];
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Neighbour reads clamp, so the layer's own edge makes no boundary.
            const bool edge = IsOpaquePixel(source, x, y, level) &&
                              (!IsOpaquePixel(source, x, y - 1, level) || !IsOpaquePixel(source, x, y + 1, level) ||
                               !IsOpaquePixel(source, x - 1, y, level) || !IsOpaquePixel(source, x + 1, y, level));
            SetFloat(x + 1, y + 1, plane, 0, edge ? boundary : other);
        }
    }
}

void SignDistanceByOpacity(const ImagePyramid* source, ImagePyramid* distance, int32_t level) {
    const int32_t w = source->levelWidth[level];
    const int32_t h = source->levelHeight[level];
    const int32_t planeW = distance->levelWidth[0];
    const int32_t planeH = distance->levelHeight[0];
    for (int32_t y = 0; y < planeH; ++y) {
        const int32_t sy = std::min(std::max(y - 1, 0), h - 1);
        for (int32_t x = 0; x < planeW; ++x) {
            const int32_t sx = std::min(std::max(x - 1, 0), w - 1);
            if (IsOpaquePixel(source, sx, sy, level)) SetFloat(x, y, distance, 0, -GetFloat(x, y, distance, 0));
        }
    }
}
