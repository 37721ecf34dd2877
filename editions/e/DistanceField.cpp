// The boundary-seeded distance plane of the opaque region and its sign.
#include <algorithm>

#include "editions/e/FillAnalysis.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

void SeedBoundaryPlane(const LayerOpacity& opacity, ImagePyramid* plane, float boundary, float other) {
    const int32_t w = opacity.width;
    const int32_t h = opacity.height;
    // The rows below write every layer pixel of a plane of the layer's size: only its frame
    // is left to set. Any other plane is first set whole.
    const bool layerSized = plane->levelWidth[0] == w + 2 && plane->levelHeight[0] == h + 2;
    if (layerSized) {
        for (int32_t x = 0; x < w + 2; ++x) {
            SetFloat(x, 0, plane, 0, DistanceUnset);
            SetFloat(x, h + 1, plane, 0, DistanceUnset);
        }
    } else {
        FillLevel(plane, 0, DistanceUnset);
    }
    // Each row reads the opacity and writes only its own plane row.
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            if (layerSized) {
                SetFloat(0, y + 1, plane, 0, DistanceUnset);
                SetFloat(w + 1, y + 1, plane, 0, DistanceUnset);
            }
            for (int32_t x = 0; x < w; ++x) {
                // Neighbour reads clamp, so the layer's own edge makes no boundary.
                const bool edge = IsOpaqueAt(opacity, x, y) &&
                                  (!IsOpaqueAt(opacity, x, y - 1) || !IsOpaqueAt(opacity, x, y + 1) ||
                                   !IsOpaqueAt(opacity, x - 1, y) || !IsOpaqueAt(opacity, x + 1, y));
                SetFloat(x + 1, y + 1, plane, 0, edge ? boundary : other);
            }
        }
    };
    RunRowBandsOnce(0, h, 5 * w, rows);
}

void SeedBoundaryPlane(const ImagePyramid* source, ImagePyramid* plane, int32_t level, float boundary, float other) {
    LayerOpacity opacity = ReadLayerOpacity(source, level);
    SeedBoundaryPlane(opacity, plane, boundary, other);
    FreeLayerOpacity(&opacity);
}

void SignDistanceByOpacity(const LayerOpacity& opacity, ImagePyramid* distance) {
    const int32_t planeW = distance->levelWidth[0];
    const int32_t planeH = distance->levelHeight[0];
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < planeW; ++x) {
                // The frame takes the sign of the nearest layer pixel (the reads clamp).
                if (IsOpaqueAt(opacity, x - 1, y - 1)) SetFloat(x, y, distance, 0, -GetFloat(x, y, distance, 0));
            }
        }
    };
    RunRowBandsOnce(0, planeH, planeW, rows);
}

void SignDistanceByOpacity(const ImagePyramid* source, ImagePyramid* distance, int32_t level) {
    LayerOpacity opacity = ReadLayerOpacity(source, level);
    SignDistanceByOpacity(opacity, distance);
    FreeLayerOpacity(&opacity);
}
