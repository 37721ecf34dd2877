// Allocation failures injected into the memory routines. A test program made with
// `tw_wrap_memory_routines` (tests/CMakeLists.txt) links the wrappers of MemoryWraps.cpp in
// place of the block and plain allocators and their frees (--wrap), so that any block call,
// or every plain allocation, can be made to fail; the wrappers count the blocks still alive.
#pragma once

namespace memory_wraps {

extern int failAtCall;  // 1-based call of the block routine that fails; 0: none
extern int blockCalls;  // calls of the block routine so far
extern bool failPlain;  // every plain allocation fails
extern int failPlainAtCall;  // 1-based call of the plain allocator that fails; 0: none
extern int plainCalls;       // calls of the plain allocator so far
extern int liveBlocks;  // blocks allocated and not yet freed

}  // namespace memory_wraps
