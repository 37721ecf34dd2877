// Edition F on 2048 x 2048 and 4096 x 4096 layers: the whole run through our host, as
// `tarnwell fill --edition f` makes it, with the time of each stage and the peak memory, with
// one thread and with one per processor (BM_WholeRun); every step of the analysis on its own,
// with one worker and with all (BM_AnalysisSteps: the blur's six passes are the analysis's
// only parallel part); and the search alone from every corner of the layer, with the mean
// number of steps per corner (BM_Searches).
//
// Two layers: photo-like with a large hole, a cut-away strip along the right edge and thin
// scratches (/0), and a cut-out object, mostly transparent (/1).
//
// Edition F builds its opacity mask inside its fill field, so the whole run's mask stage is
// part of 3_fill_field_s and 4_opacity_mask_s stays at 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench/common/BenchLayers.h"
#include "bench/common/RunStages.h"
#include "bench/common/StepTimes.h"
#include "editions/f/MirrorFill.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "platform/Platform.h"
#include "shell/JobHostServices.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

using namespace bench;

// The slots of a render-only run; the blur's batches run without a host (nothing requested, no
// cancel test, no progress).
struct RenderOnlySlots : Slots {
    RenderOnlySlots() {
        block.runMode = RunModeRenderOnly;
        block.samplingFactor = 1;
    }
};
BENCHMARK(BM_WholeRun)->Apply(WholeRunArgs);

// Times each step of the analysis in its order, the blur pass by pass; the images are made
// outside the timings. workers 0: one per processor.
void BM_AnalysisSteps(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, ShapeOf(state.range(1))));
    if (!layer.get()) return state.SkipWithError("no memory");
    RenderOnlySlots slots;
    const ThreadLimit workers(static_cast<int>(state.range(2)));
    StepTimes steps;
    for (auto _ : state) {
        ImagePyramid* d = CreateImagePyramid(n + 2 * DistanceMargin, n + 2 * DistanceMargin, PixelType::PixelTypeGrayFloat,
                                             TapEdgeMode::TapEdgeClamp, true);
        if (!d) return state.SkipWithError("no memory");
        steps.Start();
        ImagePyramid* mask = BuildOpacityMask(layer.get());
        steps.Lap("1_mask_s");
        SeedDistanceField(layer.get(), d, 0);
        steps.Lap("2_seed_s");
        SweepDistance(d);
        steps.Lap("3_sweep_s");
        FlipDistanceField(d);
        steps.Lap("4_flip_s");
        SweepDistance(d);
        steps.Lap("5_sweep_s");
        // The blur pass by pass: a size whose windows are those of the full blur's passes.
        const VRect rect = GetLevelRect(d, 0);
        const struct {
            JobKind kind;
            TilePlanMode plan;
            int32_t before, after;
        } passes[6] = {{JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 2, 3},
                       {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 2, 3},
                       {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 3, 2},
                       {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 3, 2},
                       {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, 2, 3},
                       {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, 2, 3}};
        for (int i = 0; i < 6; ++i) {
            JobParams params;
            InitJobParams(&params, nullptr);
            params.region = rect;
            params.filterImage = d;
            params.filterLevel = 0;
            params.radiusBefore = passes[i].before;
            params.radiusAfter = passes[i].after;
            RunJob(passes[i].kind, passes[i].plan, params, ShellJobHost());
            steps.Lap("6_blur_pass" + std::to_string(i + 1) + (i % 2 ? "_columns_s" : "_rows_s"));
        }
        if (slots.result != 0) return state.SkipWithError("the blur failed");
        DestroyImagePyramid(&d);
        DestroyImagePyramid(&mask);
    }
    steps.Report(state);
}
BENCHMARK(BM_AnalysisSteps)
    ->ArgsProduct({{2048, 4096}, {0, 1}, {1, 0}})
    ->ArgNames({"side", "cutout", "workers"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One search from every grid corner of the layer on one thread, as the render pass maps them:
// the mean number of steps per corner, and the time per corner.
void BM_Searches(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, ShapeOf(state.range(1))));
    if (!layer.get()) return state.SkipWithError("no memory");
    RenderOnlySlots slots;
    BuildFillField(layer.get());
    if (slots.result != 0) return state.SkipWithError("the analysis failed");
    int64_t steps = 0, capped = 0, corners = 0;
    for (auto _ : state) {
        for (int32_t y = -1; y < n; ++y)
            for (int32_t x = -1; x < n; ++x) {
                float sx, sy;
                const int64_t s = FindNearestOpaque(static_cast<float>(x), static_cast<float>(y), &sx, &sy);
                steps += s;
                capped += s == NearestOpaqueMaxSteps;
                ++corners;
            }
    }
    state.counters["mean_search_steps"] = benchmark::Counter(static_cast<double>(steps) / static_cast<double>(corners));
    state.counters["corners_at_step_limit"] =
        benchmark::Counter(static_cast<double>(capped) / static_cast<double>(corners));
    state.SetItemsProcessed(corners);
}
BENCHMARK(BM_Searches)
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->ArgNames({"side", "cutout"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
