// Edition E's hooks in the render pass and after it: every render corner takes its source
// from the inverse maps, every pixel is sampled over the footprint its corners' sources span
// (a single sharp tap where the maps stretch too much), and the fill images are released.
#include <initializer_list>

#include "editions/e/FillAnalysis.h"
#include "editions/e/StretchLimit.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/LevelReader.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"
#include "shell/EditionAccess.h"

ImagePyramid* BuildOpacityMask(ImagePyramid* source) { return BuildEditionEOpacityMask(source); }

void MapCorner(float x, float y, const RegionMapping& mapping, RenderContext* /*context*/, RenderCell* cell,
               JobRecord* /*job*/) {
    float u = 0.0f;
    float v = 0.0f;
    MapPixelToTexture(x, y, mapping, &u, &v);
    InitRenderCell(cell, u, v);
    // Without maps (the analysis could not make them) the corner is its own source.
    float sourceX = x;
    float sourceY = y;
    const ImagePyramid* mapX = parameterBlock->fillFieldX;
    const ImagePyramid* mapY = parameterBlock->fillFieldY;
    if (mapX && mapY) {
        // Grid point (x, y) of the layer lies at (x + 1, y + 1) of the framed maps; both maps
        // share the taps.
        const BilinearTaps taps(x + 1.0f, y + 1.0f);
        sourceX = FloatLevelReader(mapX, 0).Bilinear(taps);
        sourceY = FloatLevelReader(mapY, 0).Bilinear(taps);
    }
    MapPixelToTexture(sourceX, sourceY, mapping, &cell->srcU, &cell->srcV);
    cell->state = CellStateMapped;
    MarkCellOutside(cell);
}

void SampleFromCornerCells(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation) {
    RenderContext* context = &setting.contexts[setting.contextIndex];
    if (!BeginCornerSample(x, y, context, evaluation, setting.scratch, setting.cornerFlag)) return;
    const RenderCell* lowerLeft = CellAt(context, x - 1, y);
    const RenderCell* upperRight = CellAt(context, x, y - 1);
    const RenderCell* lowerRight = CellAt(context, x, y);
    if (!lowerLeft || !upperRight || !lowerRight) return;  // the grid holds every corner of the tile's pixels
    const CornerSources corners{lowerLeft->srcU,  lowerLeft->srcV,  upperRight->srcU,
                                upperRight->srcV, lowerRight->srcU, lowerRight->srcV};
    SampleWithCornerFootprintLimited(x, y, corners, setting.sampleImage, evaluation->colour, setting.blur,
                                     &context->samplerState);
}

// Edition E's samples are used as they are.
void AdjustSampleColour(int32_t /*x*/, int32_t /*y*/, float* /*colour*/, RenderContext* /*context*/,
                        RenderCell* /*sampleCell*/) {}

void ReleaseFillImages(PluginData* /*data*/) {
    if (!parameterBlock) return;
    for (ImagePyramid** slot : {&parameterBlock->opacityMask, &parameterBlock->fillFieldX, &parameterBlock->fillFieldY,
                                &parameterBlock->fillFieldSpare}) {
        DestroyImagePyramid(slot);
        *slot = nullptr;
    }
}
