/*
 * Times the stages of a whole filter run and tracks peak resident memory per stage, so that
 * BenchWholeRun can report them as benchmark counters. Each wrapper below builds a Timed on entry.
 * Its constructor and destructor add the call's seconds to stageSeconds and fold the memory
 * high-water mark into every open stage. The module state is cleared by ClearRunStages at the
 * start of TimeWholeRuns, filled during the runs, then read back through RunStageSeconds,
 * StagePeakMiB, RunPeakMiB and RenderWorkSeconds.
 */
#include "bench/common/RunStages.h"

#include "bench/common/LayerShapes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/FilterHost.h"
#include "platform/Platform.h"

struct ImagePyramid;
struct JobHost;
struct JobRecord;
struct PluginData;
struct RunSettings;
enum class JobKind : int32_t;

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

using Clock = std::chrono::steady_clock;

// Indexed by RunStage. Each call of a stage adds to its slot, so repeated calls within a run and
// across iterations accumulate until ClearRunStages.
double stageSeconds[RunStageCount];
// Lets the AdvanceHostState wrapper charge a call to StageWriteBack only while the render pass
// wrapper is inside the real pass.
bool inRenderPass = false;
// Atomic because render jobs on several workers add their durations at the same time.
std::atomic<int64_t> renderWorkNanoseconds{0};  // summed over the workers

// Peaks: the high-water mark is read and reset at each stage's start and end, so that each
// stage's peak is its own; the run's peak is the largest reading.
double stagePeakMiB[RunStageCount];
// Because a stage can be open while another starts, FoldPeak credits a reading to every stage with
// depth above zero. For example, the build of the levels runs inside the import, so a peak reached
// during the build also raises the import's peak.
int stageDepth[RunStageCount];  // how many calls of the stage are open
double runPeakMiB = 0.0;

// Folds the high-water mark since the last reset into the run's peak and every open stage's,
// then resets it.
void FoldPeak() {
    // The mark covers only the time since the last ResetPeakMemory, so folding it before each
    // reset keeps no rise unaccounted.
    const double peak = PeakMemoryMiB();
    runPeakMiB = std::max(runPeakMiB, peak);
    for (int s = 0; s < RunStageCount; ++s)
        if (stageDepth[s] > 0) stagePeakMiB[s] = std::max(stagePeakMiB[s], peak);
    ResetPeakMemory();
}

// A scope guard: a stage's time and peak cover exactly the lifetime of the object in a wrapper.
struct Timed {
    RunStage stage;
    bool peaks;
    Clock::time_point begin = Clock::now();
    // The write-back comes once a tile: it takes no readings of its own (the render pass's
    // peak holds it).
    explicit Timed(RunStage s) : stage(s), peaks(s != StageWriteBack) {
        if (peaks) {
            FoldPeak();
            ++stageDepth[stage];
        }
        // Taken again after FoldPeak so that the /proc reads and writes are left out of the
        // stage's seconds.
        begin = Clock::now();
    }
    ~Timed() {
        stageSeconds[stage] += std::chrono::duration<double>(Clock::now() - begin).count();
        if (peaks) {
            FoldPeak();
            --stageDepth[stage];
        }
    }
};

}  // namespace

double StagePeakMiB(RunStage stage) { return stagePeakMiB[stage]; }

// Folds first, so a mark reached after the last stage ended still counts.
double RunPeakMiB() {
    FoldPeak();
    return runPeakMiB;
}

double RunStageSeconds(RunStage stage) { return stageSeconds[stage]; }

double RenderWorkSeconds() { return static_cast<double>(renderWorkNanoseconds.load()) * 1e-9; }

void ClearRunStages() {
    for (double& s : stageSeconds) s = 0.0;
    for (double& peak : stagePeakMiB) peak = 0.0;
    runPeakMiB = 0.0;
    renderWorkNanoseconds = 0;
}

// The colours follow the same formulas as MakeLayerImage. Red and green stay within 28..228, so
// the casts never wrap; at x = 0, red is 128.
HostDocument MakePhotoLayer(int32_t side, bool (*transparent)(int32_t x, int32_t y, int32_t side)) {
    HostDocument doc = MakeHostDocument(side, side, true, 8);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* p = doc.SampleAt(x, y, 0);
            p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01));
            p[1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.013));
            p[2] = static_cast<uint8_t>((x ^ y) & 0xff);
            p[3] = transparent(x, y, side) ? 0 : 255;
        }
    return doc;
}

// Linux keeps the high-water mark of the resident set (VmHWM) and resets it to the present
// size when "5" is written to clear_refs.
void ResetPeakMemory() {
    // Where the file cannot be opened, this does nothing, and PeakMemoryMiB keeps reporting the
    // unreset mark.
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

double PeakMemoryMiB() {
    double mib = 0.0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // Scans every line. A VmHWM line sets mib; with none, the result stays 0.
        while (std::fgets(line, sizeof line, f)) {
            unsigned long kb = 0;
            if (std::sscanf(line, "VmHWM: %lu kB", &kb) == 1) mib = static_cast<double>(kb) / 1024.0;
        }
        std::fclose(f);
    }
    return mib;
}

bool TimeWholeRuns(benchmark::State& state, const HostDocument& layer) {
    ClearRunStages();
    ResetPeakMemory();
    for (auto _ : state) {
        // The copy of the layer and the host setup happen with timing paused, so each iteration
        // times RunFilter alone.
        state.PauseTiming();
        HostDocument doc = layer;
        FilterHost host(doc);
        host.SetEntry(&PluginMain);
        state.ResumeTiming();
        // A failed run ends the loop at once; the stage times gathered so far stay as they are.
        if (host.RunFilter() != 0) {
            state.SkipWithError("the run failed");
            return false;
        }
    }
    return true;
}

void BenchWholeRun(benchmark::State& state, const HostDocument& layer, int threads) {
    // The override is restored to 0 before the early return too, so a failed run leaves the
    // processor count as it was.
    PlatformSetProcessorCountOverride(threads);
    const bool ran = TimeWholeRuns(state, layer);
    PlatformSetProcessorCountOverride(0);
    if (!ran) return;
    state.SetLabel(threads == 1 ? "1 thread" : "threads: " + std::to_string(PlatformProcessorCount()));
    const double n = static_cast<double>(state.iterations());
    // Divides each stage's summed seconds by the iteration count, giving the mean per run.
    auto counter = [&](const char* name, double seconds) { state.counters[name] = benchmark::Counter(seconds / n); };
    // The build is timed inside the import, so its seconds are subtracted. For example, 3.0 s of
    // import holding 1.2 s of build reports 1.8 s.
    counter("1_import_s", RunStageSeconds(StageImport) - RunStageSeconds(StageBuild));
    counter("2_levels_s", RunStageSeconds(StageBuild));
    counter("3_fill_field_s", RunStageSeconds(StageFillField));
    counter("4_opacity_mask_s", RunStageSeconds(StageMask));
    counter("5_bleed_s", RunStageSeconds(StageBleed));
    counter("6_render_s", RunStageSeconds(StageRender));
    counter("7_writeback_s", RunStageSeconds(StageWriteBack));
    counter("8_release_s", RunStageSeconds(StageRelease));
    counter("render_work_s", RenderWorkSeconds());
    const double layerMiB = static_cast<double>(layer.pixels.size()) / (1 << 20);
    const double peak = RunPeakMiB();
    state.counters["peak_mib"] = peak;
    state.counters["peak_x_layer"] = peak / layerMiB;
    for (const auto& [name, stage] : {std::pair{"peak_1_import_mib", StageImport}, {"peak_3_fill_field_mib", StageFillField},
                                      {"peak_4_opacity_mask_mib", StageMask}, {"peak_5_bleed_mib", StageBleed},
                                      {"peak_6_render_mib", StageRender}})
        state.counters[name] = StagePeakMiB(stage);
}

void BM_WholeRun(benchmark::State& state) {
    const HostDocument layer =
        MakePhotoLayer(static_cast<int32_t>(state.range(0)), bench::ShapeOf(state.range(1)));
    BenchWholeRun(state, layer, static_cast<int>(state.range(2)));
}

void WholeRunArgs(benchmark::internal::Benchmark* bench) {
    // Eight combinations, one iteration each. Real time is used because the render work runs on
    // worker threads, not the benchmark's thread.
    bench->ArgsProduct({{2048, 4096}, {0, 1}, {1, 0}})
        ->ArgNames({"side", "cutout", "threads"})
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
}

// ---- The wrapped steps of the run (the linker sends every call from another file here).
extern "C" {
void __real__Z18EnsureSourceLoadedP10PluginData(PluginData* data);
void __wrap__Z18EnsureSourceLoadedP10PluginData(PluginData* data) {
    Timed t(StageImport);  // the build of the levels inside it is taken off by the reports
    __real__Z18EnsureSourceLoadedP10PluginData(data);
}
void __real__Z12BuildPyramidP12ImagePyramidRK7JobHost(ImagePyramid* image, const JobHost& host);
void __wrap__Z12BuildPyramidP12ImagePyramidRK7JobHost(ImagePyramid* image, const JobHost& host) {
    Timed t(StageBuild);
    __real__Z12BuildPyramidP12ImagePyramidRK7JobHost(image, host);
}
void __real__Z14BuildFillFieldP12ImagePyramid(ImagePyramid* source);
void __wrap__Z14BuildFillFieldP12ImagePyramid(ImagePyramid* source) {
    Timed t(StageFillField);
    __real__Z14BuildFillFieldP12ImagePyramid(source);
}
ImagePyramid* __real__Z16BuildOpacityMaskP12ImagePyramid(ImagePyramid* source);
ImagePyramid* __wrap__Z16BuildOpacityMaskP12ImagePyramid(ImagePyramid* source) {
    Timed t(StageMask);
    return __real__Z16BuildOpacityMaskP12ImagePyramid(source);
}
void __real__Z18BleedPyramidColourP12ImagePyramidi(ImagePyramid* image, int32_t rounds);
void __wrap__Z18BleedPyramidColourP12ImagePyramidi(ImagePyramid* image, int32_t rounds) {
    Timed t(StageBleed);
    __real__Z18BleedPyramidColourP12ImagePyramidi(image, rounds);
}
void __real__Z13RunRenderPassPvRK11RunSettingsRK7JobHost(void* argument, const RunSettings& run,
                                                         const JobHost& host);
void __wrap__Z13RunRenderPassPvRK11RunSettingsRK7JobHost(void* argument, const RunSettings& run,
                                                         const JobHost& host) {
    Timed t(StageRender);
    // Set only around the real pass, so AdvanceHostState calls made before or after it go untimed.
    inRenderPass = true;
    __real__Z13RunRenderPassPvRK11RunSettingsRK7JobHost(argument, run, host);
    inRenderPass = false;
}
void __real__Z14RenderJobEntryP9JobRecord7JobKind(JobRecord* job, JobKind kind);
void __wrap__Z14RenderJobEntryP9JobRecord7JobKind(JobRecord* job, JobKind kind) {  // on a worker
    // Not a Timed: this runs on a worker, and the stage arrays are not shared safely between
    // threads, so only the atomic is touched here.
    const Clock::time_point begin = Clock::now();
    __real__Z14RenderJobEntryP9JobRecord7JobKind(job, kind);
    renderWorkNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
}
void __real__Z16AdvanceHostStatev();
void __wrap__Z16AdvanceHostStatev() {
    // Outside the render pass, the call passes straight through and no stage is charged.
    if (!inRenderPass) return __real__Z16AdvanceHostStatev();
    Timed t(StageWriteBack);  // the host delivers the finished tile's buffers
    __real__Z16AdvanceHostStatev();
}
void __real__Z13WriteBackTileP9JobRecord(JobRecord* record);
void __wrap__Z13WriteBackTileP9JobRecord(JobRecord* record) {
    // StageWriteBack takes no peak readings, so this adds only seconds; any memory it uses shows
    // in the render pass's peak.
    Timed t(StageWriteBack);
    __real__Z13WriteBackTileP9JobRecord(record);
}
void __real__Z17ReleaseFillImagesP10PluginData(PluginData* data);
void __wrap__Z17ReleaseFillImagesP10PluginData(PluginData* data) {
    Timed t(StageRelease);
    __real__Z17ReleaseFillImagesP10PluginData(data);
}
}
