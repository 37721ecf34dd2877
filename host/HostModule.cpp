/*
 * Loads a shared library with the platform loader and looks up its PluginMain symbol. It keeps the
 * library handle and entry pointer until Unload. Load first unloads any module already held, so
 * one object holds at most one module, and the destructor releases it.
 */
#include "host/HostModule.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

bool HostModule::Load(const std::string& path, std::string& error) {
    // Because the old module is released first, a failed Load leaves the object empty rather than
    // holding the previous module.
    Unload();
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error = "cannot load the module " + path + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    FARPROC entry = GetProcAddress(module, "PluginMain");
    if (!entry) {
        error = "the module " + path + " has no entry point PluginMain";
        // The library is freed again so that a module without the entry point is neither kept nor
        // leaked.
        FreeLibrary(module);
        return false;
    }
    library_ = module;
    entry_ = reinterpret_cast<PluginEntryProc>(reinterpret_cast<void*>(entry));
#else
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // on the first call. RTLD_LOCAL keeps the module's symbols out of reach of libraries loaded
    // later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror can return null, which the fallback text covers.
        const char* why = dlerror();
        error = "cannot load the module " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    void* entry = dlsym(library, "PluginMain");
    if (!entry) {
        error = "the module " + path + " has no entry point PluginMain";
        dlclose(library);
        return false;
    }
    library_ = library;
    entry_ = reinterpret_cast<PluginEntryProc>(entry);
#endif
    return true;
}

void HostModule::Unload() {
    if (!library_) return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library_));
#else
    dlclose(library_);
#endif
    // Clearing both fields makes a second Unload a no-op and makes Entry return null until the
    // next successful Load.
    library_ = nullptr;
    entry_ = nullptr;
}
