#include "extras/PixelEvaluationEntries.h"

#include "engine/render/PixelEvaluation.h"
#include "engine/render/SuperSampling.h"

void EvaluatePixelAdaptiveEntry(int32_t x, int32_t y, const PixelJob& pixelJob, PixelEvaluation* evaluation) {
    EvaluatePixelAdaptive(x, y, pixelJob, evaluation);
}

void EvaluatePixelInto(float out[4], const PixelJob& pixelJob, int32_t x, int32_t y, int32_t strategy,
                       PixelEvaluation* evaluation) {
    EvaluatePixel(pixelJob, x, y, strategy, evaluation);
    for (int i = 0; i < 4; ++i) out[i] = evaluation->colour[i];
}

void SuperSamplePixelCentred(int32_t x, int32_t y, const PixelJob& pixelJob, int32_t code,
                             PixelEvaluation* evaluation) {
    SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, pixelJob, code, evaluation);
}

void ResetPixelEvaluation(PixelEvaluation* evaluation, int32_t code) {
    for (float& c : evaluation->colour) c = 0.0f;
    if (code == SamplerCodeCornerCellsFlagged || code == SamplerCodeEdgeSample || code == SamplerCodeCornerCells ||
        code == 2)
        evaluation->flags = 0;
}

void ResetPixelEvaluationFull(PixelEvaluation* evaluation, int32_t code) {
    ResetPixelEvaluation(evaluation, code);
    evaluation->flags = 0;
}
