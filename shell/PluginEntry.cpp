// The module's one exported entry point.
#include "pluginapi/PluginApi.h"
#include "shell/ModuleGlobals.h"

TW_EXPORT void TW_CDECL PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    hostRecord = record;
    hostDataSlot = data;
    hostResult = result;
    (void)selector;
}
