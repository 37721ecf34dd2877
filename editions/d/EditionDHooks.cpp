// Edition D's hooks in the render pass and after it: every render corner marches along the
// direction field to the opaque region and takes its source there, every pixel is sampled at
// the centre of its corners' sources over the footprint they span, and the fill images are
// released.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "editions/d/DirectionField.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/LevelReader.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/CornerHookServices.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

namespace {

// The pixel holding position v; far outside the layer it is held in int range (as is a NaN,
// which the march never passes, at the low end).
int32_t PixelIndex(float v) {
    float whole = std::floor(v);
    if (!(whole >= -1e9f)) whole = -1e9f;
    if (whole > 1e9f) whole = 1e9f;
    return static_cast<int32_t>(whole);
}

}  // namespace

int32_t MarchToOpaque(float x, float y, float* endX, float* endY) {
    *endX = x;
    *endY = y;
    const ImagePyramid* fieldX = parameterBlock->fillFieldX;
    const ImagePyramid* fieldY = parameterBlock->fillFieldY;
    const ImagePyramid* mask = parameterBlock->opacityMask;
    if (!fieldX || !fieldY || !mask || !std::isfinite(x) || !std::isfinite(y)) return 0;
    const int32_t limit = std::max(fieldX->levelWidth[0], fieldX->levelHeight[0]) / 2;
    // Whether the mask is set at the pixel holding position (x, y); beyond the layer the
    // nearest edge pixel answers.
    const MaskReader opaque(mask, 0);
    auto isOpaqueAt = [&opaque](float px, float py) { return opaque.IsSet(PixelIndex(px), PixelIndex(py)); };
    if (isOpaqueAt(x, y)) return 0;
    const FloatLevelReader readX(fieldX, 0);
    const FloatLevelReader readY(fieldY, 0);
    int32_t steps = 0;
    while (steps < limit) {
        // Layer position (x, y) lies at (x + 1, y + 1) of the framed field; both fields share
        // the taps.
        const BilinearTaps taps(x + 1.0f, y + 1.0f);
        const float fx = readX.Bilinear(taps);
        const float fy = readY.Bilinear(taps);
        const float nextX = x + fy;
        const float nextY = y - fx;
        // A field made of non-finite colours ends the march where it still was finite.
        if (!std::isfinite(nextX) || !std::isfinite(nextY)) break;
        x = nextX;
        y = nextY;
        ++steps;
        if (isOpaqueAt(x, y)) break;
    }
    *endX = x;
    *endY = y;
    return steps;
}

void MapCorner(float x, float y, const RegionMapping& mapping, RenderContext* /*context*/, RenderCell* cell,
               JobRecord* /*job*/) {
    float endX = x;
    float endY = y;
    MarchToOpaque(x, y, &endX, &endY);
    SetCornerSource(x, y, endX, endY, mapping, cell, true);
}

// No stretch limit: where neighbouring marches end far apart, the footprint averages.
void SampleFromCornerCells(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation) {
    SampleCornerCentre(x, y, setting, evaluation);
}

// Edition D's samples are used as they are.
void AdjustSampleColour(int32_t /*x*/, int32_t /*y*/, float* /*colour*/, RenderContext* /*context*/,
                        RenderCell* /*sampleCell*/) {}

void ReleaseFillImages(PluginData* /*data*/) {
    if (!parameterBlock) return;
    for (ImagePyramid** slot : {&parameterBlock->opacityMask, &parameterBlock->fillFieldX, &parameterBlock->fillFieldY}) {
        DestroyImagePyramid(slot);
        *slot = nullptr;
    }
}
