// Edition F's hooks in the render pass: every render corner takes its source where its search
// on the distance image ends, every pixel is sampled at the centre of its corners' sources
// over the footprint they span, and every sample is made opaque.
#include "editions/f/MirrorFill.h"
#include "engine/render/CornerHookServices.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/RenderCells.h"

float CellSourceU(int32_t x, int32_t y, const RenderContext* context) { return CellAt(context, x, y)->srcU; }
float CellSourceV(int32_t x, int32_t y, const RenderContext* context) { return CellAt(context, x, y)->srcV; }

void MapCorner(float x, float y, const RegionMapping& mapping, RenderContext* /*context*/, RenderCell* cell,
               JobRecord* /*job*/) {
    float sourceX = x;
    float sourceY = y;
    FindNearestOpaque(x, y, &sourceX, &sourceY);
    // Never marked outside: every pixel is one sample of its corners' footprint.
    SetCornerSource(x, y, sourceX, sourceY, mapping, cell, false);
}

void SampleFromCornerCells(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation) {
    SampleCornerCentre(x, y, setting, evaluation);
}

// Every sample counts in full, so a pixel is the plain mean of its samples, and opaque.
void AdjustSampleColour(int32_t /*x*/, int32_t /*y*/, float* colour, RenderContext* /*context*/,
                        RenderCell* /*sampleCell*/) {
    colour[3] = 1.0f;
}
