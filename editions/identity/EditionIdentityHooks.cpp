// The identity edition: every corner is its own source, so the render pass reproduces the
// bled source image. It has no fill analysis.
#include "editions/identity/IdentityTestSeams.h"
#include "engine/render/CornerHookServices.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

namespace {
CornerMappingOverride mappingOverride = nullptr;
SampleColourOverride colourOverride = nullptr;
}  // namespace

void SetCornerMappingOverride(CornerMappingOverride mapping) { mappingOverride = mapping; }
void SetSampleColourOverride(SampleColourOverride adjust) { colourOverride = adjust; }

void BuildFillField(ImagePyramid* /*source*/) { NotePendingStep("BuildFillField"); }

ImagePyramid* BuildOpacityMask(ImagePyramid* /*source*/) {
    NotePendingStep("BuildOpacityMask");
    return nullptr;
}

void ReleaseFillImages(PluginData* /*data*/) { NotePendingStep("ReleaseFillImages"); }

void MapCorner(float x, float y, const RegionMapping& mapping, RenderContext* /*context*/, RenderCell* cell,
               JobRecord* /*job*/) {
    MapCornerToItself(x, y, mapping, cell);
    if (mappingOverride) mappingOverride(x, y, cell);
}

void SampleFromCornerCells(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation) {
    SampleCornerCentre(x, y, setting, evaluation);
}

void AdjustSampleColour(int32_t x, int32_t y, float colour[4], RenderContext* /*context*/,
                        RenderCell* /*sampleCell*/) {
    if (colourOverride) colourOverride(x, y, colour);
}
