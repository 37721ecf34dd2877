#include "shell/MemoryRoutines.h"

#include <cstdlib>

#include "platform/Platform.h"

void* AllocBlock(size_t size, int64_t* idSlot, void* /*context*/) {
    if (idSlot) *idSlot = -1;
    return std::malloc(size);
}

void* AllocPlain(size_t size) { return std::malloc(size); }

void FreeBlock(void** slot, int64_t* idSlot, void* /*context*/) {
    if (idSlot) *idSlot = -1;
    FreeAndClear(slot);
}

void FreeAndClear(void** slot) {
    if (slot && *slot) {
        std::free(*slot);
        *slot = nullptr;
    }
}

void* GlobalAllocLocked(size_t size) { return PlatformGlobalAllocLocked(size); }
void* AllocGlobalBlock(size_t size) { return PlatformGlobalAllocLocked(size); }
void GlobalFreeLocked(void* block) { PlatformGlobalFreeLocked(block); }

void FreeGlobalBlock(void** slot) {
    if (slot && *slot) {
        PlatformGlobalFreeLocked(*slot);
        *slot = nullptr;
    }
}
