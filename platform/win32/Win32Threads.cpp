// Worker threads through the C runtime's thread start, so that the runtime sets up and
// tears down its per-thread state. stackSize is the stack committed at start; the handle
// is closed at once, as nobody waits for the thread itself.
//
// A worker signals its job done a few instructions before its thread ends, and a host may
// unload the module as soon as the run returns. So each worker holds a reference to the
// module and ends through FreeLibraryAndExitThread: the module stays loaded until its last
// worker has left its code.
#include <process.h>
#include <windows.h>

#include <new>

#include "platform/PlatformCommon.h"

namespace {

struct ThreadStart {
    PlatformThreadEntry entry;
    void* arg;
    HMODULE module;
};

unsigned __stdcall ThreadMain(void* p) {
    ThreadStart start = *static_cast<ThreadStart*>(p);
    delete static_cast<ThreadStart*>(p);
    start.entry(start.arg);
    if (start.module) FreeLibraryAndExitThread(start.module, 0);
    return 0;
}

// A counted reference to the module holding this code (the module, or a program that links it).
HMODULE ReferenceOwnModule() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&ThreadMain)), &module))
        return nullptr;
    return module;
}

}  // namespace

bool PlatformStartThread(PlatformThreadEntry entry, void* arg, uint32_t stackSize) {
    if (!entry || PlatformShouldFail(PlatformFailThreadStart)) return false;
    auto* start = new (std::nothrow) ThreadStart{entry, arg, ReferenceOwnModule()};
    if (!start) return false;
    const HMODULE module = start->module;
    uintptr_t thread = _beginthreadex(nullptr, stackSize, ThreadMain, start, 0, nullptr);
    if (thread == 0) {
        delete start;
        if (module) FreeLibrary(module);
        return false;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

void PlatformYieldThread() { SwitchToThread(); }
