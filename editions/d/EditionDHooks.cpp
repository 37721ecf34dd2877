// Edition D's hooks in the render pass and after it: every render corner marches along the
// direction field to the opaque region and takes its source there, every pixel is sampled at
// the centre of its corners' sources over the footprint they span, and the fill images are
// released.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "editions/d/CornerMarchRows.h"
#include "editions/d/DirectionField.h"
#include "editions/d/OpaqueMarch.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/CornerHookServices.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

int32_t MarchToOpaque(float x, float y, float* endX, float* endY) {
    MarchField field;
    if (!PrepareMarchField(&field, parameterBlock->fillFieldX, parameterBlock->fillFieldY, parameterBlock->opacityMask)) {
        *endX = x;
        *endY = y;
        return 0;
    }
    return MarchOne(field, x, y, endX, endY);
}

void MapCorner(float x, float y, const RegionMapping& mapping, RenderContext* /*context*/, RenderCell* cell,
               JobRecord* job) {
    float endX = x;
    float endY = y;
    RowMarchEnd(parameterBlock->fillFieldX, parameterBlock->fillFieldY, parameterBlock->opacityMask, job, x, y, &endX,
                &endY);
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
    ForgetRowMarches();
    if (!parameterBlock) return;
    for (ImagePyramid** slot : {&parameterBlock->opacityMask, &parameterBlock->fillFieldX, &parameterBlock->fillFieldY}) {
        DestroyImagePyramid(slot);
        *slot = nullptr;
    }
}
