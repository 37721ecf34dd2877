/*
 * Evaluates one pixel's colour by one of several samplers chosen by a numeric code, then passes
 * that single result through the sample sum so every path ends the same way. SuperSamplePixel
 * clears the colour, resets the evaluation flags for some codes, and dispatches: offset sampling,
 * the corner-cell sampler or SampleQuadCentre. Each sampler fills a shared scratch cell and the
 * context's sampler state, and AccumulateSample then reads that scratch cell. A marker cell
 * short-circuits both local samplers to the cell's background colour.
 */
#include "engine/SuperSampling.h"

#include "engine/AnisotropicSampler.h"
#include "engine/EditionHooks.h"
#include "engine/ImagePyramid.h"
#include "engine/RenderCells.h"

namespace {

// One footprint sample at the base offset, mapped on its own through the edition's corner
// mapping. Without a footprint estimate the sample is a single tap on level 0.
void SampleAtOffset(int32_t x, int32_t y, SubPixelOffset base, float blur, RenderContext* context,
                    const ImagePyramid* source, JobRecord* job, RenderCell* cell, float colour[4]) {
    // The pattern's single sub-sample, at its centre.
    const float sx = static_cast<float>(base.x - 0.5);
    const float sy = static_cast<float>(base.y - 0.5);
    // Worked example: base.x = 1.0 gives sx = 0.5 and px = x; base.x = 0.5 gives sx = 0 and px = x
    // - 0.5.
    const float px = static_cast<float>(x + (static_cast<double>(sx) - 0.5));
    const float py = static_cast<float>(y + (static_cast<double>(sy) - 0.5));
    MapPositionForJob(px, py, context, source, job, cell);
    // The marker test must follow the mapping, since it reads the cell that MapPositionForJob just
    // filled.
    const bool marker = IsMarkerCell(cell);
    SamplerState& state = context->samplerState;
    state.cellWordA = cell->cellReservedB;
    state.cellWordB = cell->cellReservedA;
    if (marker) {
        CellBackgroundColour(cell, context, colour);
        return;
    }
    state.forceIsotropic = 0;
    // Zero derivatives passed as given leave the sampler no footprint to widen the tap.
    const float derivatives[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SampleAnisotropic(derivatives, cell->srcU, cell->srcV, DerivativesGiven, source, colour, blur, &state);
}

}  // namespace

void SuperSamplePixel(int32_t x, int32_t y, SubPixelOffset base, float blur, RenderContext* context,
                      const ImagePyramid* source, int32_t code, PixelEvaluation* evaluation, JobRecord* job) {
    // Cleared first so that a sampler returning early, such as SampleQuadCentre with a missing
    // corner, leaves zero rather than stale colour.
    for (float& c : evaluation->colour) c = 0.0f;
    // Codes -2 and 0 keep the caller's flags. Code 2 is reset here too, and it then falls to the
    // default sampler.
    if (code == SamplerCodeCornerCellsFlagged || code == SamplerCodeEdgeSample || code == SamplerCodeCornerCells ||
        code == 2)
        evaluation->flags = 0;

    SampleSum sum;
    ClearSampleSum(&sum);
    // Zero-initialised because AccumulateSample reads it even when the sampler returned before
    // filling it.
    RenderCell scratch{};
    switch (code) {
        case SamplerCodeCornerCellsFlagged:
            SampleFromCornerCells(x, y, source, 0, blur, context, evaluation, &scratch, 1);
            break;
        case SamplerCodeGrid2x2:
        case SamplerCodeEdgeSample:
        case SamplerCodeMixedPixel:
            SampleAtOffset(x, y, base, blur, context, source, job, &scratch, evaluation->colour);
            break;
        case SamplerCodeCornerCells:
            SampleFromCornerCells(x, y, source, 0, blur, context, evaluation, &scratch, 0);
            break;
        // Every code outside -3..1, including 2, samples the quad centre.
        default:
            SampleQuadCentre(x, y, source, 0, blur, context, evaluation, &scratch);
            break;
    }
    // Only one sample is added, so the combine step turns this single accumulated sample into the
    // final colour.
    AccumulateSample(&sum, x, y, evaluation->colour, context, &scratch);
    CombineSamples(sum, evaluation->colour);
}

void SampleQuadCentre(int32_t x, int32_t y, const ImagePyramid* sampleImage, int32_t contextIndex, float blur,
                      RenderContext* contexts, PixelEvaluation* evaluation, RenderCell* scratch) {
    RenderContext* context = &contexts[contextIndex];
    const RenderCell* br = CellAt(context, x, y);
    const RenderCell* bl = CellAt(context, x - 1, y);
    const RenderCell* tr = CellAt(context, x, y - 1);
    const RenderCell* tl = CellAt(context, x - 1, y - 1);
    // Returning here leaves the colour and scratch exactly as the caller set them.
    if (!br || !bl || !tr || !tl) return;  // the grid covers every corner of the tile's pixels
    *scratch = *br;
    SamplerState& state = context->samplerState;
    state.cellWordA = scratch->cellReservedB;
    state.cellWordB = scratch->cellReservedA;
    if (IsMarkerCell(scratch)) {
        CellBackgroundColour(scratch, context, evaluation->colour);
        return;
    }
    const int32_t wrap = sampleImage->tapEdgeMode;
    // The centre is the midpoint of the left pair's midpoint and the right pair's, each taken
    // under the image's edge mode; u and v use separate wrap helpers.
    const float v = WrapMidpointSimple(WrapMidpointSimple(bl->srcV, tl->srcV, wrap),
                                       WrapMidpointSimple(tr->srcV, br->srcV, wrap), wrap);
    const float u = WrapMidpoint(WrapMidpoint(bl->srcU, tl->srcU, wrap), WrapMidpoint(tr->srcU, br->srcU, wrap), wrap);
    SampleBoxWithCornerFootprint(bl->srcU, bl->srcV, tr->srcU, tr->srcV, br->srcU, br->srcV, u, v, sampleImage,
                                 evaluation->colour, blur, &state);
}
