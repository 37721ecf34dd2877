// Test seam for the steps of a run whose components are not in the module yet: each
// placeholder tells the observer it ran, and leaves when its component lands.
#pragma once

#include <cstdint>

// The observer hears the name of every placeholder step that runs.
using PendingStepObserver = void (*)(const char* step);
void SetPendingStepObserver(PendingStepObserver observer);
void NotePendingStep(const char* step);
