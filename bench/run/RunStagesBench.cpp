// A whole run through our host, as `tarnwell fill` makes it, on a 4096 x 4096 RGBA layer that
// is mostly transparent, with the time of each stage, once with one thread and once with one
// per processor: import of the layer, build of its levels, fill preparation (the edition's
// fill field and opacity mask, and the colour bleed), render, and the write-back of the
// finished tiles; and the peak resident memory of the runs.
//
// The stages are timed by bench/common/RunStages. The render pass renders tiles on the workers
// while the host's thread writes finished ones back, so it is reported three ways: render_ms,
// the pass from its start to its last tile written back; writeback_ms, the host's thread's
// share of it (the host's delivery of each finished tile and its composition into the output
// buffer); render_work_ms, the render jobs' own time summed over the workers. peak_mib is the
// process's peak resident memory during the runs, the benchmark's own copy of the layer
// (layer_mib) included; peak_x_layer is that peak over the layer's size; peak_fill_field_mib and
// peak_render_mib the peaks within the edition's fill field and within the render pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/common/RunStages.h"
#include "platform/Platform.h"

namespace {

// An opaque disc and a few opaque bars; the rest, about 80% of the layer, transparent.
bool Transparent(int32_t x, int32_t y, int32_t side) {
    const double dx = x - side * 0.4, dy = y - side * 0.55;
    const bool opaque = dx * dx + dy * dy < side * side * 0.04 || (y % 700 < 24 && x % 1500 < 900);
    return !opaque;
}

// Arguments: the layer's side, and the threads the run may use (0: one per processor).
void WholeRun(benchmark::State& state) {
    const int32_t side = static_cast<int32_t>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const HostDocument layer = MakePhotoLayer(side, Transparent);
    PlatformSetProcessorCountOverride(threads);
    TimeWholeRuns(state, layer);
    PlatformSetProcessorCountOverride(0);
    state.SetLabel(threads == 1 ? "1 thread" : "threads: " + std::to_string(PlatformProcessorCount()));
    const double n = static_cast<double>(state.iterations());
    auto ms = [n](double seconds) { return seconds / n * 1e3; };
    state.counters["import_ms"] = ms(RunStageSeconds(StageImport) - RunStageSeconds(StageBuild));
    state.counters["build_ms"] = ms(RunStageSeconds(StageBuild));
    state.counters["fill_field_ms"] = ms(RunStageSeconds(StageFillField));
    state.counters["mask_ms"] = ms(RunStageSeconds(StageMask));
    state.counters["bleed_ms"] = ms(RunStageSeconds(StageBleed));
    state.counters["preparation_ms"] =
        ms(RunStageSeconds(StageFillField) + RunStageSeconds(StageMask) + RunStageSeconds(StageBleed));
    state.counters["render_ms"] = ms(RunStageSeconds(StageRender));
    state.counters["writeback_ms"] = ms(RunStageSeconds(StageWriteBack));
    state.counters["render_work_ms"] = ms(RenderWorkSeconds());
    const double layerMiB = static_cast<double>(layer.pixels.size()) / (1 << 20);
    state.counters["layer_mib"] = layerMiB;
    const double peak = RunPeakMiB();
    state.counters["peak_mib"] = peak;
    state.counters["peak_x_layer"] = peak / layerMiB;
    state.counters["peak_fill_field_mib"] = StagePeakMiB(StageFillField);
    state.counters["peak_render_mib"] = StagePeakMiB(StageRender);
}
BENCHMARK(WholeRun)
    ->Args({4096, 1})
    ->Args({4096, 0})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
