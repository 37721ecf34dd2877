/*
 * Fills a corner's render cell from its own position and its source position, each mapped into
 * texture coordinates through the region mapping, and samples a pixel from its four corner cells'
 * sources. MapCornerToItself is SetCornerSource with the corner as its own source.
 * SampleCornerCentre reads the cells' srcU and srcV, so every corner of the pixel must be mapped
 * before it runs.
 */
#include "engine/render/CornerHookServices.h"

#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"
#include "engine/sampling/AnisotropicSampler.h"

void SetCornerSource(float x, float y, float sourceX, float sourceY, const RegionMapping& mapping, RenderCell* cell,
                     bool markOutside) {
    float u = 0.0f;
    float v = 0.0f;
    MapPixelToTexture(x, y, mapping, &u, &v);
    // InitRenderCell comes first; the source coordinates and the mapped state are written into the
    // cell after it.
    InitRenderCell(cell, u, v);
    MapPixelToTexture(sourceX, sourceY, mapping, &cell->srcU, &cell->srcV);
    cell->state = CellStateMapped;
    if (markOutside) MarkCellOutside(cell);
}

void MapCornerToItself(float x, float y, const RegionMapping& mapping, RenderCell* cell) {
    SetCornerSource(x, y, x, y, mapping, cell, true);
}

void SampleCornerCentre(int32_t x, int32_t y, const SampleSetting& setting, PixelEvaluation* evaluation) {
    RenderContext* context = &setting.contexts[setting.contextIndex];
    const ImagePyramid* sampleImage = setting.sampleImage;
    if (!BeginCornerSample(x, y, context, evaluation, setting.scratch, setting.cornerFlag)) return;
    const RenderCell* br = CellAt(context, x, y);
    const RenderCell* bl = CellAt(context, x - 1, y);
    const RenderCell* tr = CellAt(context, x, y - 1);
    const RenderCell* tl = CellAt(context, x - 1, y - 1);
    if (!br || !bl || !tr || !tl) return;  // the grid covers every corner of the tile's pixels
    const TapEdgeMode wrap = sampleImage->tapEdgeMode;
    // Left pair, right pair, then the midpoint of those two, each under the sample image's edge
    // mode.
    const float v = WrapMidpointSimple(WrapMidpointSimple(bl->srcV, tl->srcV, wrap),
                                       WrapMidpointSimple(tr->srcV, br->srcV, wrap), wrap);
    const float u = WrapMidpoint(WrapMidpoint(bl->srcU, tl->srcU, wrap), WrapMidpoint(tr->srcU, br->srcU, wrap), wrap);
    const CornerSources corners{bl->srcU, bl->srcV, tr->srcU, tr->srcV, br->srcU, br->srcV};
    SampleWithCornerFootprint(corners, u, v, sampleImage, evaluation->colour, setting.blur, &context->samplerState);
}
