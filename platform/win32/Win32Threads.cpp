// Worker threads through the C runtime's thread start, so that the runtime sets up and
// tears down its per-thread state. stackSize is the stack committed at start; the handle
// is closed at once, as nobody waits for the thread itself.
#include <process.h>
#include <windows.h>

#include <new>

#include "platform/PlatformCommon.h"

namespace {

struct ThreadStart {
    PlatformThreadEntry entry;
    void* arg;
};

unsigned __stdcall ThreadMain(void* p) {
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.entry(start.arg);
    return 0;
}

}  // namespace

bool PlatformStartThread(PlatformThreadEntry entry, void* arg, uint32_t stackSize) {
    if (!entry || PlatformShouldFail(PlatformFailThreadStart)) return false;
    auto* start = new (std::nothrow) ThreadStart{entry, arg};
    if (!start) return false;
    uintptr_t thread = _beginthreadex(nullptr, stackSize, ThreadMain, start, 0, nullptr);
    if (thread == 0) {
        delete start;
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}
