// An editor may unload a filter as soon as its run returns, while the run's last worker
// threads are still leaving the module's code. Each module here is loaded, run on a layer
// with transparent regions and unloaded at once, many times over; afterwards it must be gone
// from the process (the workers gave their hold on it back).
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/FilterHost.h"
#include "host/HostModule.h"
#include "tests/import/SourceLevelsCheck.h"

namespace {

int failures = 0;

void Fail(const std::string& path, const std::string& what) {
    std::printf("FAILED: %s: %s\n", path.c_str(), what.c_str());
    ++failures;
}

bool StillLoaded(const std::string& path) {
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path.c_str(), &module) && module;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: UnloadSmoke module.8bf...\n");
        return 2;
    }
    const HostDocument layer = PatternLayer(300, 140, true, 8);
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const int before = failures;
        for (int run = 0; run < 25 && failures == before; ++run) {
            HostModule module;
            std::string error;
            if (!module.Load(path, error)) {
                Fail(path, error);
                break;
            }
            HostDocument document = layer;
            FilterHost host(document);
            host.SetEntry(module.Entry());
            const int16_t result = host.RunFilter();
            if (result != noErr) Fail(path, "run " + std::to_string(run) + " answered " + std::to_string(result));
        }  // unloaded here, right after the run
        bool gone = false;
        for (int wait = 0; wait < 500 && !gone; ++wait) {
            gone = !StillLoaded(path);
            if (!gone) Sleep(10);
        }
        if (!gone) Fail(path, "still loaded after its last run's workers ended");
        if (failures == before) std::printf("ok: %s\n", path.c_str());
    }
    std::printf("UnloadSmoke: %d failures\n", failures);
    return failures ? 1 : 0;
}
