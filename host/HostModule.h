// A filter module loaded from a file (dlopen on Linux, LoadLibrary on Windows) and its entry
// point PluginMain.
#pragma once

#include <string>

#include "pluginapi/PluginApi.h"

class HostModule {
public:
    HostModule() = default;
    ~HostModule() { Unload(); }
    HostModule(const HostModule&) = delete;
    HostModule& operator=(const HostModule&) = delete;

    // Loads the module and finds PluginMain; on failure returns false with a message in error.
    bool Load(const std::string& path, std::string& error);
    void Unload();
    PluginEntryProc Entry() const { return entry_; }

private:
    void* library_ = nullptr;
    PluginEntryProc entry_ = nullptr;
};
