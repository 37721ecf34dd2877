// Steps of a run whose components are not in the module yet. Each entry leaves this file
// when its component lands; until then it does nothing but tell the observer it ran.
#pragma once

// Test seam: the observer hears the name of every placeholder step that runs.
using PendingStepObserver = void (*)(const char* step);
void SetPendingStepObserver(PendingStepObserver observer);
void NotePendingStep(const char* step);
