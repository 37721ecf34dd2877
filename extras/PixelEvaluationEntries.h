// Further entries into the pixel evaluation and the supersampler, as a render job's worker
// calls them.
#pragma once

#include <cstdint>

#include "engine/render/SuperSampling.h"

// The adaptive evaluation as the renderer's strategy runs it: the centre check on, the
// supersampling variant off. The evaluation must hold the pixel's corners.
void EvaluatePixelAdaptiveEntry(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation);
// EvaluatePixel, its colour also copied into `out`.
void EvaluatePixelInto(float out[4], const PixelJob& pixelJob, int32_t x, int32_t y, EvaluationStrategy strategy,
                       PixelEvaluation* evaluation);
// SuperSamplePixel about the pixel's centre, offset (0.5, 0.5).
void SuperSamplePixelCentred(int32_t x, int32_t y, const PixelJob& pixelJob, SamplerCode code,
                             PixelEvaluation* evaluation);
// What SuperSamplePixel clears when it starts, for the given sampler code: the colour, and
// the flags for the codes that take a single sample. The full form clears the flags for
// every code. The rest of the evaluation is left.
void ResetPixelEvaluation(PixelEvaluation* evaluation, SamplerCode code);
void ResetPixelEvaluationFull(PixelEvaluation* evaluation, SamplerCode code);
