// Memory routines every subsystem allocates through. Worker threads call them too: they
// keep no state and rely on the heap's own thread safety.
#pragma once

#include <cstddef>
#include <cstdint>

// A block from the general-purpose heap; the identifier slot (when given) is set to -1.
void* AllocBlock(size_t size, int64_t* idSlot, void* context);
void* AllocPlain(size_t size);
// Frees the slot's block when there is one and clears the slot; freeing twice is harmless.
void FreeBlock(void** slot, int64_t* idSlot, void* context);
void FreeAndClear(void** slot);

// Test seam: after `skip` more heap blocks (AllocBlock, AllocPlain), the next `count` are
// refused; a count of 0 ends it.
void InjectBlockAllocFailures(int count, int skip = 0);
// How many of the injected refusals are still to come.
int PendingBlockAllocFailures();

template <typename T>
void FreeAndClear(T** slot) {
    void* p = *slot;
    FreeAndClear(&p);
    *slot = nullptr;
}

// Moveable global memory, zero-filled and locked (the render-cell grids).
void* GlobalAllocLocked(size_t size);
// The same without the zero fill: for a block its user clears before reading it.
void* GlobalAllocLockedUncleared(size_t size);
void* AllocGlobalBlock(size_t size);
void GlobalFreeLocked(void* block);
void FreeGlobalBlock(void** slot);
