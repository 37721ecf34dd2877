#include "shell/PendingSteps.h"

namespace {
PendingStepObserver observer = nullptr;
}

void SetPendingStepObserver(PendingStepObserver value) { observer = value; }

void NotePendingStep(const char* step) {
    if (observer) observer(step);
}

// Supplied by the source import.
void LoadSource(PluginData* /*data*/) { NotePendingStep("LoadSource"); }
// Supplied by the colour bleed (edition D: by its own variant).
void BleedPyramidColour(ImagePyramid* /*image*/, int32_t /*rounds*/) { NotePendingStep("BleedPyramidColour"); }
// Supplied by the tile renderer.
void RunRenderPass(void* /*callerArgument*/) { NotePendingStep("RunRenderPass"); }
// Supplied by the Lanczos sampler.
void BuildLanczosTable(LanczosTable* /*table*/) { NotePendingStep("BuildLanczosTable"); }
int32_t ResolveWrap(float* /*u*/, float* /*v*/, float* /*lod*/, int32_t /*wrapMode*/, const ImagePyramid* /*image*/) {
    return 0;
}
