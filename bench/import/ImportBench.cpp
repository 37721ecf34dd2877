// The source import through our host plus the pyramid build, on a 4096 x 4096 RGBA layer at 8
// and 16 bits, with one worker thread and with one per processor; and the build alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PyramidBuild.h"
#include "host/FilterHost.h"
#include "platform/Platform.h"
#include "shell/HostRecordAccess.h"
#include "shell/JobHostServices.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"

namespace {

// Side of the layer: 16,777,216 pixels per import or build.
constexpr int32_t Side = 4096;

// Every sample, alpha included, comes from one linear congruential sequence: at 8 bits the top 8
// bits (0 to 255), at 16 bits a value from 0 to 32768.
HostDocument MakeLayer(int32_t depth) {
    HostDocument doc = MakeHostDocument(Side, Side, true, depth);
    uint32_t seed = 1;
    for (int32_t y = 0; y < Side; ++y) {
        for (int32_t x = 0; x < Side; ++x) {
            for (int32_t p = 0; p < 4; ++p) {
                seed = seed * 1664525u + 1013904223u;
                doc.SetSample(x, y, p, depth == 8 ? (seed >> 24) : (seed >> 17) % 32769);
            }
        }
    }
    return doc;
}

// Function-local statics: the first call builds both layers, whichever depth is asked for, and
// later calls reuse them, so drawing the layers stays out of every timing.
HostDocument& Layer(int32_t depth) {
    static HostDocument layer8 = MakeLayer(8);
    static HostDocument layer16 = MakeLayer(16);
    return depth == 8 ? layer8 : layer16;
}

// Our host and the module's globals as a start sets them up.
struct Run {
    std::unique_ptr<FilterHost> host;
    int16_t result = 0;
    ParameterBlock parameters{};
    std::unique_ptr<PluginData> data = std::make_unique<PluginData>();

    // Points the module's globals at this run's host, result, parameters and data; with one set of
    // globals, only one Run can be live at a time.
    explicit Run(HostDocument& doc) : host(std::make_unique<FilterHost>(doc)) {
        host->BigDocument().PluginUsing32BitCoordinates = 1;
        hostRecord = &host->Record();
        hostResult = &result;
        parameters.samplingFactor = 1;
        parameters.runMode = RunModeHost;
        parameters.progressPhase = -1;
        parameters.progressPhaseCount = 1;
        parameterBlock = &parameters;
        ConstructImagePyramid(&data->sourceImage);
        data->storedFilterRect = HostFilterRect();
        pluginData = data.get();
    }
    // Releases the source levels and nulls every global, so nothing is left pointing into a
    // destroyed Run.
    ~Run() {
        ReleaseImagePyramid(&data->sourceImage);
        hostRecord = nullptr;
        hostResult = nullptr;
        parameterBlock = nullptr;
        pluginData = nullptr;
    }
    void Load() {
        // sourceLoaded is cleared before each call so that each Load imports the layer again
        // instead of finding it already loaded.
        parameters.sourceLoaded = 0;
        EnsureSourceLoaded(data.get());
    }
};

void Report(benchmark::State& state, int32_t depth, int32_t threads) {
    state.SetLabel(std::to_string(depth) + "-bit, " + (threads == 1 ? "1 thread" : "all threads"));
    // kIsIterationInvariantRate multiplies the 16.78 megapixels by the iteration count and divides
    // by the elapsed time, giving megapixels per second.
    state.counters["MP/s"] = benchmark::Counter(double(Side) * Side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// range(0): bits per sample; range(1): 1 for one worker, 0 for one per processor.
void ImportAndBuild(benchmark::State& state) {
    const int32_t depth = static_cast<int32_t>(state.range(0));
    const int32_t threads = static_cast<int32_t>(state.range(1));
    // The override is set back to 0 afterwards, so later benchmarks get one worker per processor.
    PlatformSetProcessorCountOverride(threads);
    Run run(Layer(depth));
    for (auto _ : state) {
        run.Load();
        if (run.result != 0) state.SkipWithError("the import failed");
        // Freeing the levels stays out of the timing and leaves the next Load to build them from
        // nothing.
        state.PauseTiming();
        ReleaseImagePyramid(&run.data->sourceImage);
        state.ResumeTiming();
    }
    Report(state, depth, threads);
    PlatformSetProcessorCountOverride(0);
}

void BuildOnly(benchmark::State& state) {
    const int32_t depth = static_cast<int32_t>(state.range(0));
    const int32_t threads = static_cast<int32_t>(state.range(1));
    PlatformSetProcessorCountOverride(threads);
    Run run(Layer(depth));
    run.Load();
    // The layer is imported once; each iteration rebuilds the levels from the same level 0.
    for (auto _ : state) BuildPyramid(&run.data->sourceImage, ShellJobHost());
    Report(state, depth, threads);
    PlatformSetProcessorCountOverride(0);
}

// The reduction of level 0 into level 1 on the calling thread: the cost of the jobs' work alone.
void ReduceLevel1(benchmark::State& state) {
    const int32_t depth = static_cast<int32_t>(state.range(0));
    Run run(Layer(depth));
    run.Load();
    ImagePyramid* image = &run.data->sourceImage;
    // No processor override and no job host: the reduction runs directly on this thread.
    for (auto _ : state) PyramidReduce(image, 0, GetLevelRect(image, 1));
    state.SetLabel(std::to_string(depth) + "-bit");
    state.counters["MP/s"] = benchmark::Counter(double(Side) * Side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(ReduceLevel1)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
// Real time, because the work runs on worker threads whose CPU time the main thread's clock does
// not include.
BENCHMARK(ImportAndBuild)->Args({8, 1})->Args({8, 0})->Args({16, 1})->Args({16, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BuildOnly)->Args({8, 1})->Args({8, 0})->Args({16, 1})->Args({16, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
