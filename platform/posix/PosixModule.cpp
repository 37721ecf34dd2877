// Linux has no module instance handle; the slot is kept for symmetry with Windows.
#include "platform/PlatformCommon.h"

namespace {
void* instance = nullptr;
}

void* PlatformModuleInstance() { return instance; }
void PlatformSetModuleInstance(void* value) { instance = value; }
