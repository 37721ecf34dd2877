// Loads each 64-bit module named on the command line the way an editor does, finds its
// entry point and drives it through parameters, prepare, start, continue and finish with a
// minimal filter record of a multichannel layer: the module keeps its blocks in our handles
// and refuses the layer without an alert (so no dialog can stop the run).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "pluginapi/PluginApi.h"

namespace {

// A handle is the address of its master pointer.
struct HostHandle {
    char* data;
    int32_t size;
};

int liveHandles = 0;

HostHandle* FromHandle(Handle h) { return reinterpret_cast<HostHandle*>(h); }

Handle NewHandle(int32_t size) {
    if (size < 0) return nullptr;
    auto* h = static_cast<HostHandle*>(std::calloc(1, sizeof(HostHandle)));
    h->data = static_cast<char*>(std::calloc(1, size ? size : 1));
    h->size = size;
    ++liveHandles;
    return &h->data;
}

void DisposeHandle(Handle h) {
    if (!h) return;
    std::free(FromHandle(h)->data);
    std::free(FromHandle(h));
    --liveHandles;
}

int32_t GetHandleSize(Handle h) { return h ? FromHandle(h)->size : 0; }

OSErr SetHandleSize(Handle h, int32_t size) {
    if (!h || size < 0) return nilHandleErr;
    char* data = static_cast<char*>(std::realloc(FromHandle(h)->data, size ? size : 1));
    if (!data) return memFullErr;
    FromHandle(h)->data = data;
    FromHandle(h)->size = size;
    return noErr;
}

// The module unlocks its handles after every selector, also where it locked nothing.
Ptr LockHandle(Handle h, Boolean) { return h ? FromHandle(h)->data : nullptr; }
void UnlockHandle(Handle) {}

void RecoverSpace(int32_t) {}

OSErr AdvanceState() { return filterBadParameters; }  // never reached: the layer is refused first
Boolean TestAbort() { return 0; }
void Progress(int32_t, int32_t) {}

HandleProcs handleProcs = {CurrentHandleProcsVersion, CurrentHandleProcsCount, NewHandle, DisposeHandle,
                           GetHandleSize, SetHandleSize, LockHandle, UnlockHandle, RecoverSpace, DisposeHandle};

bool RunModule(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module) {
        std::printf("FAILED: %s: LoadLibrary error %lu\n", path, GetLastError());
        return false;
    }
    auto entry = reinterpret_cast<PluginEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "PluginMain")));
    if (!entry) {
        std::printf("FAILED: %s: no PluginMain\n", path);
        FreeLibrary(module);
        return false;
    }

    static FilterRecord record;
    record = FilterRecord{};
    PlatformData platform{0};
    record.serialNumber = 0;
    record.abortProc = TestAbort;
    record.progressProc = Progress;
    record.handleProcs = &handleProcs;
    record.advanceState = AdvanceState;
    record.hostSig = PhotoshopSignature;
    record.imageMode = plugInModeMultichannel;
    record.filterCase = filterCaseEditableTransparencyNoSelection;
    record.planes = 4;
    record.depth = 8;
    record.imageSize = Point16{64, 64};
    record.filterRect = Rect16{0, 0, 64, 64};
    record.maxSpace = 1 << 20;
    record.platformData = &platform;

    intptr_t data = 0;
    const struct {
        int16_t selector;
        const char* name;
        int16_t expected;
    } steps[] = {
        {filterSelectorParameters, "parameters", noErr}, {filterSelectorPrepare, "prepare", noErr},
        {filterSelectorStart, "start", 1},                {filterSelectorContinue, "continue", noErr},
        {filterSelectorFinish, "finish", noErr},
    };
    bool ok = true;
    for (const auto& step : steps) {
        int16_t result = 0;
        entry(step.selector, &record, &data, &result);
        if (result != step.expected) {
            std::printf("FAILED: %s: %s answered %d, expected %d\n", path, step.name, result, step.expected);
            ok = false;
        }
    }
    if (!record.parameters || data == 0) {
        std::printf("FAILED: %s: the module kept no blocks in the host's handles\n", path);
        ok = false;
    }
    DisposeHandle(record.parameters);
    DisposeHandle(reinterpret_cast<Handle>(data));
    if (!FreeLibrary(module)) {
        std::printf("FAILED: %s: FreeLibrary\n", path);
        ok = false;
    }
    if (ok) std::printf("ok: %s\n", path);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: ModuleSmoke module.8bf...\n");
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) failed += RunModule(argv[i]) ? 0 : 1;
    if (liveHandles != 0) {
        std::printf("FAILED: %d handles left\n", liveHandles);
        ++failed;
    }
    std::printf("ModuleSmoke: %d of %d modules passed\n", argc - 1 - failed, argc - 1);
    return failed ? 1 : 0;
}
