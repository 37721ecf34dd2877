// A whole run through our host, as `tarnwell fill` makes it, on a 4096 x 4096 RGBA layer that
// is mostly transparent, with the time of each stage: import of the layer, build of its
// levels, fill preparation (the edition's analysis and the colour bleed), render, and the
// write-back of the finished tiles.
//
// The stages are timed by bench/common/RunStages. The render pass renders tiles on the workers
// while the host's thread writes finished ones back, so it is reported three ways: render_ms,
// the pass from its start to its last tile written back; writeback_ms, the host's thread's
// share of it (the host's delivery of each finished tile and its composition into the output
// buffer); render_work_ms, the render jobs' own time summed over the workers.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/common/RunStages.h"

namespace {

// An opaque disc and a few opaque bars; the rest, about 80% of the layer, transparent.
bool Transparent(int32_t x, int32_t y, int32_t side) {
    const double dx = x - side * 0.4, dy = y - side * 0.55;
    const bool opaque = dx * dx + dy * dy < side * side * 0.04 || (y % 700 < 24 && x % 1500 < 900);
    return !opaque;
}

void WholeRun(benchmark::State& state) {
    const HostDocument layer = MakePhotoLayer(static_cast<int32_t>(state.range(0)), Transparent);
    TimeWholeRuns(state, layer);
    const double n = static_cast<double>(state.iterations());
    const double preparation =
        RunStageSeconds(StageFillField) + RunStageSeconds(StageMask) + RunStageSeconds(StageBleed);
    state.counters["build_ms"] = RunStageSeconds(StageBuild) / n * 1e3;
    state.counters["import_ms"] = (RunStageSeconds(StageImport) - RunStageSeconds(StageBuild)) / n * 1e3;
    state.counters["preparation_ms"] = preparation / n * 1e3;
    state.counters["render_ms"] = RunStageSeconds(StageRender) / n * 1e3;
    state.counters["writeback_ms"] = RunStageSeconds(StageWriteBack) / n * 1e3;
    state.counters["render_work_ms"] = RenderWorkSeconds() / n * 1e3;
}
BENCHMARK(WholeRun)->Arg(4096)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
