#include "extras/ExtendedRenderContext.h"

#include "engine/render/TileRenderJob.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "extras/CoordinateConversions.h"
#include "shell/ModuleGlobals.h"

void InitRenderContext(ExtendedRenderContext* context, JobRecord* job) {
    InitRenderContext(&context->base, job);
    // The contexts come from the heap unzeroed: nothing of a previous job may steer the mapping.
    context->mirrorX = 0;
    context->mirrorY = 0;
    context->blockPhase = 0.0;
    context->mappingBusy = 0;
    context->positionHash = 0;
    ComputeRenderScales(context);
}

void InitRenderContextEntry(ExtendedRenderContext* context, JobRecord* job) { InitRenderContext(context, job); }

void ComputeRenderScales(ExtendedRenderContext* context) {
    float width = 0.0f;
    float height = 0.0f;
    float aspect = 1.0f;
    FilterRectProportions(pluginData, &width, &height, &aspect);
    context->filterWidth = width;
    context->filterHeight = height;
    context->filterAspect = aspect;
    const bool empty = width <= 0.0f || height <= 0.0f;
    context->invFilterWidth = empty ? 0.0f : 1.0f / width;
    context->invFilterHeight = empty ? 0.0f : 1.0f / height;
}

void CopyRenderContext(const ExtendedRenderContext* source, ExtendedRenderContext* destination) {
    *destination = *source;
}

void ResetRenderSampling(RenderContext* context) { InitSamplerState(&context->samplerState); }
