#include "extras/DistanceToOpaque.h"

#include "editions/e/FillAnalysis.h"
#include "editions/e/LayerOpacity.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

// The frame of level 0 to a value: the sides, then the rows above and below.
void SetFrame(ImagePyramid* plane, float value) {
    const int32_t w = plane->levelWidth[0];
    const int32_t h = plane->levelHeight[0];
    for (int32_t y = 0; y < h; ++y) {
        SetFloat(0, y, plane, 0, value);
        SetFloat(w - 1, y, plane, 0, value);
    }
    for (int32_t x = 0; x < w; ++x) {
        SetFloat(x, 0, plane, 0, value);
        SetFloat(x, h - 1, plane, 0, value);
    }
}

}  // namespace

void BuildFramedOpacityMask(const ImagePyramid* source, ImagePyramid* plane, float outside, int32_t level) {
    if (!source || !plane || !plane->tileTable || level < 0 || level > plane->lastLevel ||
        level > source->lastLevel)
        return;
    FillLevel(plane, 0, 0.0f);
    if (!source->tileTable) return;
    const VRect rect = GetLevelRect(source, level);
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            SetFloat(x + 1, y + 1, plane, level, IsOpaquePixel(source, x, y, level) ? 1.0f : outside);
}

ImagePyramid* BuildDistanceToOpaque(const ImagePyramid* source) {
    if (!parameterBlock || !source) return nullptr;
    DestroyImagePyramid(&parameterBlock->fillFieldX);
    DestroyImagePyramid(&parameterBlock->fillFieldY);
    parameterBlock->fillFieldX = nullptr;
    parameterBlock->fillFieldY = nullptr;
    const VRect rect = GetLevelRect(source, 0);
    ImagePyramid* plane = CreateFramedPlane(rect.right - rect.left, rect.bottom - rect.top);
    if (!plane) return nullptr;
    parameterBlock->fillFieldX = plane;
    BuildFramedOpacityMask(source, plane, DistanceUnset, 0);
    // The opaque pixels (1.0) are no seeds of the sweep, which takes only values below 1.0: a
    // frame left at 0 would seed it and pull every distance towards the layer's border. At the
    // outside value it only receives distances, and every pixel ends at 1 + its distance.
    SetFrame(plane, DistanceUnset);
    SweepDistance(plane);
    return plane;
}
