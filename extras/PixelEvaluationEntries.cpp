#include "extras/PixelEvaluationEntries.h"

#include "engine/render/PixelEvaluation.h"
#include "engine/render/SuperSampling.h"

void EvaluatePixelAdaptiveEntry(int32_t x, int32_t y, float blur, RenderContext* context, const ImagePyramid* source,
                                PixelEvaluation* evaluation, JobRecord* job) {
    EvaluatePixelAdaptive(x, y, blur, context, source, evaluation, job);
}

void EvaluatePixelInto(float out[4], float blur, const ImagePyramid* source, int32_t x, int32_t y,
                       RenderContext* context, int32_t strategy, PixelEvaluation* evaluation, JobRecord* job) {
    EvaluatePixel(blur, source, x, y, context, strategy, evaluation, job);
    for (int i = 0; i < 4; ++i) out[i] = evaluation->colour[i];
}

void SuperSamplePixelCentred(int32_t x, int32_t y, float blur, RenderContext* context, const ImagePyramid* source,
                             int32_t code, PixelEvaluation* evaluation, JobRecord* job) {
    SuperSamplePixel(x, y, SubPixelOffset{0.5, 0.5}, blur, context, source, code, evaluation, job);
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
