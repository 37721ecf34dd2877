// Moveable global memory, zero-filled and locked.
#include <windows.h>

#include "platform/PlatformCommon.h"

void* PlatformGlobalAllocLocked(size_t size) {
    if (PlatformShouldFail(PlatformFailGlobalAlloc)) return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

void PlatformGlobalFreeLocked(void* block) {
    if (!block) return;
    HGLOBAL h = GlobalHandle(block);
    if (!h) return;
    GlobalUnlock(h);
    GlobalFree(h);
}
