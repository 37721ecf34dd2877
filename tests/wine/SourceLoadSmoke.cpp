// Loads each 64-bit module named on the command line as an editor does and runs whole filters
// through our host: every start loads the layer into the source pyramid with every level built
// before the fill begins (read from the host's side at the pass's first progress report), and
// a cancel during the build ends the start with -128 and nothing of the run left.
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

void CheckLoad(const std::string& path, PluginEntryProc entry, int32_t depth) {
    HostDocument layer = PatternLayer(530, 140, depth != 16, depth);
    FilterHost host(layer);
    host.SetEntry(entry);
    std::string found = "no progress report";
    host.onProgress = [&](int32_t, int32_t) {
        if (found != "no progress report") return;
        const PluginData* data = ModuleData(host.DataSlot());
        found = data ? SourceMismatch(data->sourceImage, layer) : "no data block";
    };
    const std::string run = std::to_string(depth) + "-bit layer: ";
    const int16_t result = host.RunFilter();
    if (result != noErr) Fail(path, run + "the run answered " + std::to_string(result));
    if (!found.empty()) Fail(path, run + found);
    const PluginData* data = ModuleData(host.DataSlot());
    if (!data || data->sourceImage.tileTable) Fail(path, run + "the source image outlived the run");
}

void CheckCancel(const std::string& path, PluginEntryProc entry) {
    HostDocument layer = PatternLayer(530, 140, true, 8);
    for (int32_t at : {1, 4}) {
        const std::string run = "cancel at the build's cancel test " + std::to_string(at) + ": ";
        FilterHost host(layer);
        host.SetEntry(entry);
        host.faults.abortFromCall = at;
        const int16_t result = host.RunFilter();
        if (result != userCanceledErr) Fail(path, run + "the run answered " + std::to_string(result));
        if (!host.log.progress.empty()) Fail(path, run + "the pass began");
        const PluginData* data = ModuleData(host.DataSlot());
        if (!data) {
            Fail(path, run + "no data block");
        } else if (data->sourceImage.tileTable || data->rowBuffer) {
            Fail(path, run + "the run's buffers were not freed");
        }
        if (host.LiveHandleCount() != 2) Fail(path, run + "handles left: " + std::to_string(host.LiveHandleCount()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: SourceLoadSmoke module.8bf...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        // Kept loaded until the process ends, as an editor keeps its filters.
        auto* module = new HostModule;
        std::string error;
        if (!module->Load(path, error)) {
            Fail(path, error);
            continue;
        }
        const int before = failures;
        for (int32_t depth : {8, 16, 32}) CheckLoad(path, module->Entry(), depth);
        CheckCancel(path, module->Entry());
        if (failures == before) std::printf("ok: %s\n", path.c_str());
    }
    std::printf("SourceLoadSmoke: %d failures\n", failures);
    return failures ? 1 : 0;
}
