// The start both extras probes share: `PROGRAM MODULE.8bf OUT_DIR`, the watchdog, and the
// edition-F module mapped for its resources (none of its code runs) as the instance the
// extras load their dialogs and pictures from.
#pragma once

#include <windows.h>

#include <cstdio>

#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"
#include "tests/resources/wine/DialogProbe.h"

// The mapped module, or null when the probe cannot start; `status` is then its exit status:
// 2 for a wrong command line, 1 for a module that cannot be mapped.
inline HMODULE StartExtrasProbe(int argc, char** argv, const char* program, int* status) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE.8bf OUT_DIR\n", program);
        *status = 2;
        return nullptr;
    }
    StartWatchdog();
    HMODULE module = MapModuleResources(argv[1]);
    if (!module) {
        *status = 1;
        return nullptr;
    }
    PlatformSetModuleInstance(module);
    moduleInstance = module;
    return module;
}
