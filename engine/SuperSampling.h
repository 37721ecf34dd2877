// Supersampling: the fallback of the pixel evaluation for pixels whose corners disagree in a
// way no straight edge explains, and the sampler of an edge pixel's two single samples.
//
// This build takes one sample at the centre of the sample pattern: the pixel's centre when
// the pixel is supersampled, the given corner or edge midpoint for an edge sample. The
// sample's footprint is not estimated: it is a single tap on level 0.
#pragma once

#include <cstdint>

#include "engine/PixelEvaluation.h"

// Which sampler SuperSamplePixel uses.
enum SamplerCode : int32_t {
    SamplerCodeCornerCellsFlagged = -3,  // the edition's corner sampling, corner flag 1
    SamplerCodeGrid2x2 = -2,             // footprint samples on a 2 x 2 grid; keeps the flags
    SamplerCodeEdgeSample = -1,          // one footprint sample at the base offset
    SamplerCodeMixedPixel = 0,           // footprint samples chosen by the flags; keeps the flags
    SamplerCodeCornerCells = 1,          // the edition's corner sampling, corner flag 0
};

// Fills the evaluation's colour from samples around the base offset of pixel (x, y).
void SuperSamplePixel(int32_t x, int32_t y, SubPixelOffset base, float blur, RenderContext* context,
                      const ImagePyramid* source, int32_t code, PixelEvaluation* evaluation, JobRecord* job);

// The nearest texel, of the level the corners' footprint selects, at the centre of the four
// corners' sources.
void SampleQuadCentre(int32_t x, int32_t y, const ImagePyramid* sampleImage, int32_t contextIndex, float blur,
                      RenderContext* contexts, PixelEvaluation* evaluation, RenderCell* scratch);
