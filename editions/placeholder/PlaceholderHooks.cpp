// Entry points of an edition whose fill method is not in the module yet.
#include "engine/CornerHookServices.h"
#include "engine/EditionHooks.h"
#include "shell/PendingSteps.h"

void BuildFillField(ImagePyramid* /*source*/) { NotePendingStep("BuildFillField"); }

ImagePyramid* BuildOpacityMask(ImagePyramid* /*source*/) {
    NotePendingStep("BuildOpacityMask");
    return nullptr;
}

void ReleaseFillImages(PluginData* /*data*/) { NotePendingStep("ReleaseFillImages"); }

// Until the fill method is in the module, every corner is its own source and the render pass
// reproduces the bled source image.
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
