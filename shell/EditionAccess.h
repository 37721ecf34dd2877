// What an edition may reach of the shell: the kept records of the current call, the result
// word, the host's side of the job runner and the placeholder-step seam. Editions include
// this header and nothing else of shell/.
#pragma once

#include <cstdint>

#include "shell/JobHostServices.h"
#include "shell/KeptRecords.h"
#include "shell/PendingSteps.h"

extern int16_t* hostResult;             // the host's result word of the current call
extern ParameterBlock* parameterBlock;  // valid between a successful lock and the unlock
extern PluginData* pluginData;

// The result word: routines record failures here and never clear it.
inline void SetResult(int16_t code) {
    if (hostResult) *hostResult = code;
}
inline int16_t GetResult() { return hostResult ? *hostResult : 0; }
