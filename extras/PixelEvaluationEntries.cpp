#include "extras/PixelEvaluationEntries.h"

#include "engine/render/PixelEvaluation.h"
#include "engine/render/SuperSampling.h"

void EvaluatePixelAdaptiveEntry(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation) {
    EvaluatePixelAdaptive(x, y, pixelJob, evaluation);
}

void EvaluatePixelInto(float out[4], const PixelJob& pixelJob, int32_t x, int32_t y, EvaluationStrategy strategy,
                       PixelEvaluation* evaluation) {
    EvaluatePixel(pixelJob, x, y, strategy, evaluation);
    for (int i = 0; i < 4; ++i) out[i] = evaluation->colour[i];
}

void SuperSamplePixelCentred(int32_t x, int32_t y, const PixelJob& pixelJob, SamplerCode code,
                             PixelEvaluation* evaluation) {
    SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, pixelJob, code, evaluation);
}

void ResetPixelEvaluation(PixelEvaluation* evaluation, SamplerCode code) {
    for (float& c : evaluation->colour) c = 0.0f;
    if (SamplerCodeTakesOneSample(code)) evaluation->flags = 0;
}

void ResetPixelEvaluationFull(PixelEvaluation* evaluation, SamplerCode code) {
    ResetPixelEvaluation(evaluation, code);
    evaluation->flags = 0;
}
