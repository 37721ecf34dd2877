/*
 * Every heap block the modules take through AllocBlock or AllocPlain passes HeapBlock, which can
 * refuse blocks on a test's request before falling through to malloc. FreeBlock and FreeAndClear
 * release such blocks and null the caller's slot. The global-memory routines only forward to the
 * platform layer, so any injected failures they show come from there.
 */
#include "platform/MemoryRoutines.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "platform/Platform.h"

namespace {
// Injected failures: blocks still to pass, then blocks to refuse. Worker threads allocate
// too, so the common case is one relaxed load.
std::atomic<bool> failuresArmed{false};
std::atomic<int> blocksToPass{0};
std::atomic<int> blocksToRefuse{0};

void* HeapBlock(size_t size) {
    if (failuresArmed.load(std::memory_order_relaxed)) {
        // fetch_sub returns the old value, so with skip 1 and count 2 the first call passes and
        // the next two refuse. The fourth call finds refusals at 0, disarms and is served.
        if (blocksToPass.fetch_sub(1) <= 0) {
            if (blocksToRefuse.fetch_sub(1) > 0) return nullptr;
            failuresArmed.store(false);
        }
    }
    return std::malloc(size);
}
}  // namespace

int PendingBlockAllocFailures() { return failuresArmed.load() ? std::max(blocksToRefuse.load(), 0) : 0; }

void InjectBlockAllocFailures(int count, int skip) {
    blocksToPass.store(skip > 0 ? skip : 0);
    blocksToRefuse.store(count > 0 ? count : 0);
    failuresArmed.store(count > 0);
}

void* AllocBlock(size_t size, int64_t* idSlot, void* /*context*/) {
    if (idSlot) *idSlot = -1;
    return HeapBlock(size);
}

void* AllocPlain(size_t size) { return HeapBlock(size); }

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
void* GlobalAllocLockedUncleared(size_t size) { return PlatformGlobalAllocLockedUncleared(size); }
void* AllocGlobalBlock(size_t size) { return PlatformGlobalAllocLocked(size); }
void GlobalFreeLocked(void* block) { PlatformGlobalFreeLocked(block); }

void FreeGlobalBlock(void** slot) {
    if (slot && *slot) {
        PlatformGlobalFreeLocked(*slot);
        *slot = nullptr;
    }
}
