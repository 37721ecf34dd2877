// Global memory stand-in: heap blocks, zero-filled unless asked otherwise (Linux has no
// moveable memory).
#include <cstdlib>

#include "platform/PlatformCommon.h"

void* PlatformGlobalAllocLocked(size_t size) {
    if (PlatformShouldFail(PlatformFailGlobalAlloc)) return nullptr;
    return std::calloc(1, size ? size : 1);
}

void* PlatformGlobalAllocLockedUncleared(size_t size) {
    if (PlatformShouldFail(PlatformFailGlobalAlloc)) return nullptr;
    return std::malloc(size ? size : 1);
}

void PlatformGlobalFreeLocked(void* block) { std::free(block); }
