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
// Supplied by the tile renderer.
void RunRenderPass(void* /*callerArgument*/) { NotePendingStep("RunRenderPass"); }
