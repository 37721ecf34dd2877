// The constraints of the level function, and the ridge marks the walks stop on.
#include "editions/e/FillAnalysis.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

bool OnOuterRing(int32_t x, int32_t y, int32_t w, int32_t h) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; }

}  // namespace

void InvertPlane(ImagePyramid* plane) {
    if (!plane || !plane->tileTable) return;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y)
            for (int32_t x = 0; x < plane->levelWidth[0]; ++x)
                SetFloatUnchecked(x, y, plane, 0, 1.0f - GetFloatUnchecked(x, y, plane, 0));
    };
    RunRowBandsOnce(0, plane->levelHeight[0], plane->levelWidth[0], rows);
}

HeldPlane* HoldLevelRidges(ImagePyramid* ridges) {
    InvertPlane(ridges);
    const int32_t w = ridges->levelWidth[0] - 2;
    const int32_t h = ridges->levelHeight[0] - 2;
    // The outer ring holds the function too.
    for (int32_t x = 0; x < w; ++x) {
        SetFloat(x + 1, 1, ridges, 0, 1.0f);
        SetFloat(x + 1, h, ridges, 0, 1.0f);
    }
    for (int32_t y = 0; y < h; ++y) {
        SetFloat(1, y + 1, ridges, 0, 1.0f);
        SetFloat(w, y + 1, ridges, 0, 1.0f);
    }
    return HeldPlaneFrom(ridges);
}

ImagePyramid* BuildLevelConstraints(const LayerOpacity& opacity, const HeldPlane* held) {
    if (!HeldPlaneHasLevel(held, 0)) return nullptr;
    ImagePyramid* values = CreateFramedPlane(held->levelWidth[0] - 2, held->levelHeight[0] - 2);
    if (!values) return nullptr;
    // A new plane starts at 0: no fill needed.
    const int32_t w = opacity.width;
    const int32_t h = opacity.height;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* heldRow = HeldRow(held, 0, y + 1);
            for (int32_t x = 0; x < w; ++x) {
                // Opaque ridges hold the function at 0, transparent ones at 1; so does the outer ring.
                if (heldRow[x + 1] != 0) SetFloat(x + 1, y + 1, values, 0, IsOpaqueAt(opacity, x, y) ? 0.0f : 1.0f);
            }
        }
    };
    RunRowBandsOnce(0, h, w, rows);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, values, 0);
    return values;
}

ImagePyramid* BuildLevelConstraints(const LayerOpacity& opacity, ImagePyramid* ridges) {
    HeldPlane* held = HoldLevelRidges(ridges);
    ImagePyramid* values = BuildLevelConstraints(opacity, held);
    DestroyHeldPlane(&held);
    return values;
}

ImagePyramid* BuildLevelConstraints(const ImagePyramid* source, ImagePyramid* ridges, int32_t level) {
    LayerOpacity opacity = ReadLayerOpacity(source, level);
    ImagePyramid* values = BuildLevelConstraints(opacity, ridges);
    FreeLayerOpacity(&opacity);
    return values;
}

ImagePyramid* RidgesFromHeld(const HeldPlane* held) {
    if (!HeldPlaneHasLevel(held, 0)) return nullptr;
    const int32_t w = held->levelWidth[0];
    ImagePyramid* ridges = CreateFramedPlane(w - 2, held->levelHeight[0] - 2, ImageLevels::ImageLevelsFinestOnly);
    if (!ridges) return nullptr;
    // A new plane starts at 0: only the held pixels are written.
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* row = HeldRow(held, 0, y);
            for (int32_t x = 0; x < w; ++x)
                if (row[x] != 0) SetFloatUnchecked(x, y, ridges, 0, 1.0f);
        }
    };
    RunRowBandsOnce(0, held->levelHeight[0], w, rows);
    return ridges;
}

void KeepTransparentRidges(const LayerOpacity& opacity, ImagePyramid* ridges) {
    const int32_t w = opacity.width;
    const int32_t h = opacity.height;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (OnOuterRing(x, y, w, h) || IsOpaqueAt(opacity, x, y)) SetFloat(x + 1, y + 1, ridges, 0, 0.0f);
    };
    RunRowBandsOnce(0, h, w, rows);
}

void KeepTransparentRidges(const ImagePyramid* source, ImagePyramid* ridges, int32_t level) {
    LayerOpacity opacity = ReadLayerOpacity(source, level);
    KeepTransparentRidges(opacity, ridges);
    FreeLayerOpacity(&opacity);
}
