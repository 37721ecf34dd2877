// Moveable global memory, locked, zero-filled unless asked otherwise.
#include <windows.h>

#include "platform/PlatformCommon.h"

namespace {

void* AllocLocked(size_t size, UINT flags) {
    if (PlatformShouldFail(PlatformFailGlobalAlloc)) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | flags, size);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

}  // namespace

void* PlatformGlobalAllocLocked(size_t size) { return AllocLocked(size, GMEM_ZEROINIT); }

void* PlatformGlobalAllocLockedUncleared(size_t size) { return AllocLocked(size, 0); }

void PlatformGlobalFreeLocked(void* block) {
    if (!block) return;
    HGLOBAL h = GlobalHandle(block);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}

// The heap's blocks keep the system's small pages: large ones need a privilege hosts rarely hold.
void PlatformAdviseLargeBlock(void* /*block*/, size_t /*size*/) {}
