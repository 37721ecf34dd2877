// The constraints of the level function, and the ridge marks the walks stop on.
#include "editions/e/FillAnalysis.h"
#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

bool OnOuterRing(int32_t x, int32_t y, int32_t w, int32_t h) { return x == 0 || y == 0 || x == w - 1 || y == h - 1; }

}  // namespace

void InvertPlane(ImagePyramid* plane) {
    if (!plane || !plane->tileTable) return;
    for (int32_t y = 0; y < plane->levelHeight[0]; ++y)
        for (int32_t x = 0; x < plane->levelWidth[0]; ++x)
            SetFloatUnchecked(x, y, plane, 0, 1.0f - GetFloatUnchecked(x, y, plane, 0));
}

ImagePyramid* BuildLevelConstraints(const ImagePyramid* source, ImagePyramid* ridges, int32_t level) {
    InvertPlane(ridges);
    ImagePyramid* values = CreateFramedPlaneLike(ridges);
    if (!values) return nullptr;
    FillLevel(values, 0, 0.0f);
    const int32_t w = source->levelWidth[level];
    const int32_t h = source->levelHeight[level];
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Opaque ridges hold the function at 0, transparent ones at 1; so does the outer ring.
            const float target = IsOpaquePixel(source, x, y, level) ? 0.0f : 1.0f;
            if (GetFloat(x + 1, y + 1, ridges, 0) == 1.0f) SetFloat(x + 1, y + 1, values, 0, target);
            if (OnOuterRing(x, y, w, h)) {
                SetFloat(x + 1, y + 1, ridges, 0, 1.0f);
                SetFloat(x + 1, y + 1, values, 0, target);
            }
        }
    }
    FillFrameAtLevel(BorderModeReplicate, values, 0);
    return values;
}

void KeepTransparentRidges(const ImagePyramid* source, ImagePyramid* ridges, int32_t level) {
    const int32_t w = source->levelWidth[level];
    const int32_t h = source->levelHeight[level];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (OnOuterRing(x, y, w, h) || IsOpaquePixel(source, x, y, level)) SetFloat(x + 1, y + 1, ridges, 0, 0.0f);
}
