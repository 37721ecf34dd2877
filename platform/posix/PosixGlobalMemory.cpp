// Global memory stand-in: heap blocks, zero-filled unless asked otherwise (Linux has no
// moveable memory).
#include <sys/mman.h>

#include <cstdint>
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

void PlatformAdviseLargeBlock(void* block, size_t size) {
    // Only whole large pages inside the block can be backed by one.
    constexpr uintptr_t largePage = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + largePage - 1) & ~(largePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(largePage - 1);
    if (!block || end <= begin) return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
