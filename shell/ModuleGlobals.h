// Module globals: the host's pointers of the current call; the locked host-kept blocks and the
// result word are declared with what editions may reach (shell/EditionAccess.h).
// Every module has its own copy; they are touched only on the host's thread.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"
#include "shell/EditionAccess.h"

extern void* hostRecord;             // AboutRecord for selector 0, FilterRecord otherwise
extern intptr_t* hostDataSlot;       // holds the PluginData handle between calls
extern void* moduleInstance;
extern void* hostBasicSuite;         // the host's basic suite, kept for completeness; no step uses it

// Run state shared by the bridge and the engine.
extern VRect workingRect;        // the rectangle the current pass works on, in host image coordinates
extern int16_t failedStep;       // step code of the last failing step; never shown
extern uint8_t aboutBoxOpen;     // set while the about box is shown; cleared at every prepare
extern uint32_t lastProgressTime;  // whole seconds of the job runner's last progress report

// The FilterRecord of the current call (every selector but about).
inline FilterRecord* HostFilterRecord() { return static_cast<FilterRecord*>(hostRecord); }

// Records a failure: the result word and the step that failed.
inline void SetFailure(int16_t code, int16_t step) {
    SetResult(code);
    failedStep = step;
}
