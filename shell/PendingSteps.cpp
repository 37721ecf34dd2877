#include "shell/PendingSteps.h"

namespace {
PendingStepObserver observer = nullptr;
}

void SetPendingStepObserver(PendingStepObserver value) { observer = value; }

void NotePendingStep(const char* step) {
    if (observer) observer(step);
}
