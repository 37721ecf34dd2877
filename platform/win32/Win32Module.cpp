// The module's own instance handle.
#include <windows.h>

#include "platform/PlatformCommon.h"

namespace {
void* instance = nullptr;
}

void* PlatformModuleInstance() { return instance; }
void PlatformSetModuleInstance(void* value) { instance = value; }
