// The wrappers of the memory routines that MemoryWraps.h describes.
#include "tests/common/MemoryWraps.h"

#include <cstddef>
#include <cstdint>

namespace memory_wraps {

int failAtCall = 0;
int blockCalls = 0;
bool failPlain = false;
int failPlainAtCall = 0;
int plainCalls = 0;
int liveBlocks = 0;

}  // namespace memory_wraps

using namespace memory_wraps;

extern "C" {

void* __real__Z10AllocBlockmPlPv(size_t size, int64_t* idSlot, void* context);
void* __real__Z10AllocPlainm(size_t size);
void __real__Z9FreeBlockPPvPlS_(void** slot, int64_t* idSlot, void* context);
void __real__Z12FreeAndClearPPv(void** slot);

void* __wrap__Z10AllocBlockmPlPv(size_t size, int64_t* idSlot, void* context) {
    if (++blockCalls == failAtCall) {
        if (idSlot) *idSlot = -1;
        return nullptr;
    }
    void* block = __real__Z10AllocBlockmPlPv(size, idSlot, context);
    if (block) ++liveBlocks;
    return block;
}

void* __wrap__Z10AllocPlainm(size_t size) {
    if (++plainCalls == failPlainAtCall || failPlain) return nullptr;
    void* block = __real__Z10AllocPlainm(size);
    if (block) ++liveBlocks;
    return block;
}

void __wrap__Z9FreeBlockPPvPlS_(void** slot, int64_t* idSlot, void* context) {
    if (slot && *slot) --liveBlocks;
    __real__Z9FreeBlockPPvPlS_(slot, idSlot, context);
}

void __wrap__Z12FreeAndClearPPv(void** slot) {
    if (slot && *slot) --liveBlocks;
    __real__Z12FreeAndClearPPv(slot);
}
}
