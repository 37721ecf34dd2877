// Global memory stand-in: zero-filled heap blocks (Linux has no moveable memory).
#include <cstdlib>

#include "platform/PlatformCommon.h"

void* PlatformGlobalAllocLocked(size_t size) {
    if (PlatformShouldFail(PlatformFailGlobalAlloc)) return nullptr;
    return std::calloc(1, size ? size : 1);
}

void PlatformGlobalFreeLocked(void* block) { std::free(block); }
