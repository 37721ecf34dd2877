// Edition E's hooks around the render pass: the release of its fill images. Until its corner
// hooks are in the module, every corner is its own source.
#include <initializer_list>

#include "engine/CornerHookServices.h"
#include "engine/EditionHooks.h"
#include "engine/ImagePyramid.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

void ReleaseFillImages(PluginData* /*data*/) {
    if (!parameterBlock) return;
    for (ImagePyramid** slot : {&parameterBlock->opacityMask, &parameterBlock->fillFieldX, &parameterBlock->fillFieldY,
                                &parameterBlock->fillFieldSpare}) {
        DestroyImagePyramid(slot);
        *slot = nullptr;
    }
}

void MapCorner(float x, float y, int32_t samplingFactor, int32_t offsetX, int32_t offsetY,
               const ImagePyramid* source, RenderContext* /*context*/, RenderCell* cell, JobRecord* /*job*/) {
    MapCornerToItself(x, y, samplingFactor, offsetX, offsetY, source, cell);
}

void SampleFromCornerCells(int32_t x, int32_t y, const ImagePyramid* sampleImage, int32_t contextIndex,
                           float blur, RenderContext* contexts, PixelEvaluation* evaluation, RenderCell* scratch,
                           int32_t flag) {
    SampleCornerCentre(x, y, sampleImage, contextIndex, blur, contexts, evaluation, scratch, flag);
}

void AdjustSampleColour(int32_t /*x*/, int32_t /*y*/, float* /*colour*/, RenderContext* /*context*/,
                        RenderCell* /*sampleCell*/) {}
