// A whole run through our host, as `tarnwell fill` makes it, on a 4096 x 4096 RGBA layer that
// is mostly transparent, with the time of each stage: import of the layer, build of its
// levels, fill preparation (the edition's analysis and the colour bleed), render, and the
// write-back of the finished tiles.
//
// The stages are timed by wrapping the run's steps at link time (see CMakeLists.txt). The
// render pass renders tiles on the workers while the host's thread writes finished ones back,
// so it is reported three ways: render_ms, the pass from its start to its last tile written
// back; writeback_ms, the host's thread's share of it (the host's delivery of each finished
// tile and its composition into the output buffer); render_work_ms, the render jobs' own time
// summed over the workers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "host/FilterHost.h"

struct ImagePyramid;
struct JobRecord;
struct PluginData;

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

using Clock = std::chrono::steady_clock;

enum Stage { Import, Build, Preparation, RenderPass, WriteBack, StageCount };
double stageSeconds[StageCount];
bool inRenderPass = false;
std::atomic<int64_t> renderWorkNanoseconds{0};  // summed over the workers

struct Timed {
    Stage stage;
    Clock::time_point begin = Clock::now();
    explicit Timed(Stage s) : stage(s) {}
    ~Timed() { stageSeconds[stage] += std::chrono::duration<double>(Clock::now() - begin).count(); }
};

HostDocument MakeLayer(int32_t side) {
    HostDocument doc = MakeHostDocument(side, side, true, 8);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            uint8_t* p = doc.SampleAt(x, y, 0);
            p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01));
            p[1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.013));
            p[2] = static_cast<uint8_t>((x ^ y) & 0xff);
            // An opaque disc and a few opaque bars; the rest, about 80% of the layer, transparent.
            const double dx = x - side * 0.4, dy = y - side * 0.55;
            const bool opaque = dx * dx + dy * dy < side * side * 0.04 || (y % 700 < 24 && x % 1500 < 900);
            p[3] = opaque ? 255 : 0;
        }
    return doc;
}

void WholeRun(benchmark::State& state) {
    const HostDocument layer = MakeLayer(static_cast<int32_t>(state.range(0)));
    for (double& s : stageSeconds) s = 0.0;
    renderWorkNanoseconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        HostDocument doc = layer;
        FilterHost host(doc);
        host.SetEntry(&PluginMain);
        state.ResumeTiming();
        if (host.RunFilter() != 0) state.SkipWithError("the run failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["build_ms"] = stageSeconds[Build] / n * 1e3;
    state.counters["import_ms"] = (stageSeconds[Import] - stageSeconds[Build]) / n * 1e3;
    state.counters["preparation_ms"] = stageSeconds[Preparation] / n * 1e3;
    state.counters["render_ms"] = stageSeconds[RenderPass] / n * 1e3;
    state.counters["writeback_ms"] = stageSeconds[WriteBack] / n * 1e3;
    state.counters["render_work_ms"] = static_cast<double>(renderWorkNanoseconds.load()) / n * 1e-6;
}
BENCHMARK(WholeRun)->Arg(4096)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// ---- The wrapped steps (the linker sends every call from another file here).
extern "C" {
void __real__Z18EnsureSourceLoadedP10PluginData(PluginData* data);
void __wrap__Z18EnsureSourceLoadedP10PluginData(PluginData* data) {
    Timed t(Import);  // the build inside it is taken off afterwards
    __real__Z18EnsureSourceLoadedP10PluginData(data);
}
void __real__Z12BuildPyramidP12ImagePyramid(ImagePyramid* image);
void __wrap__Z12BuildPyramidP12ImagePyramid(ImagePyramid* image) {
    Timed t(Build);
    __real__Z12BuildPyramidP12ImagePyramid(image);
}
void __real__Z14BuildFillFieldP12ImagePyramid(ImagePyramid* source);
void __wrap__Z14BuildFillFieldP12ImagePyramid(ImagePyramid* source) {
    Timed t(Preparation);
    __real__Z14BuildFillFieldP12ImagePyramid(source);
}
ImagePyramid* __real__Z16BuildOpacityMaskP12ImagePyramid(ImagePyramid* source);
ImagePyramid* __wrap__Z16BuildOpacityMaskP12ImagePyramid(ImagePyramid* source) {
    Timed t(Preparation);
    return __real__Z16BuildOpacityMaskP12ImagePyramid(source);
}
void __real__Z18BleedPyramidColourP12ImagePyramidi(ImagePyramid* image, int32_t rounds);
void __wrap__Z18BleedPyramidColourP12ImagePyramidi(ImagePyramid* image, int32_t rounds) {
    Timed t(Preparation);
    __real__Z18BleedPyramidColourP12ImagePyramidi(image, rounds);
}
void __real__Z13RunRenderPassPv(void* argument);
void __wrap__Z13RunRenderPassPv(void* argument) {
    Timed t(RenderPass);
    inRenderPass = true;
    __real__Z13RunRenderPassPv(argument);
    inRenderPass = false;
}
void __real__Z14RenderJobEntryP9JobRecordi(JobRecord* job, int32_t kind);
void __wrap__Z14RenderJobEntryP9JobRecordi(JobRecord* job, int32_t kind) {  // on a worker
    const Clock::time_point begin = Clock::now();
    __real__Z14RenderJobEntryP9JobRecordi(job, kind);
    renderWorkNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
}
void __real__Z16AdvanceHostStatev();
void __wrap__Z16AdvanceHostStatev() {
    if (!inRenderPass) return __real__Z16AdvanceHostStatev();
    Timed t(WriteBack);  // the host delivers the finished tile's buffers
    __real__Z16AdvanceHostStatev();
}
void __real__Z13WriteBackTileP9JobRecord(JobRecord* record);
void __wrap__Z13WriteBackTileP9JobRecord(JobRecord* record) {
    Timed t(WriteBack);
    __real__Z13WriteBackTileP9JobRecord(record);
}
}
