// Edition F on 2048 x 2048 and 4096 x 4096 layers: the whole run through our host, as
// `tarnwell fill --edition f` makes it, with the time of each stage (BM_WholeRun); every step
// of the analysis on its own, with one worker and with all (BM_AnalysisSteps: the blur's six
// passes are the analysis's only parallel part); and the search alone from every corner of the
// layer, with the mean number of steps per corner (BM_Searches).
//
// Two layers: photo-like with a large hole, a cut-away strip along the right edge and thin
// scratches (/0), and a cut-out object, mostly transparent (/1).
//
// Edition F builds its opacity mask inside its fill field, so the whole run's mask stage is
// part of 3_fill_field_s and 4_opacity_mask_s stays at 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "bench/common/RunStages.h"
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

using Clock = std::chrono::steady_clock;

bool PhotoWithHoles(int32_t x, int32_t y, int32_t n) {
    const double cx = x - n * 0.45, cy = y - n * 0.45;
    if (cx * cx + cy * cy < (n * 0.15) * (n * 0.15)) return true;  // a hole
    if (x > n * 0.88 + n * 0.03 * std::sin(y * 12.0 / n)) return true;  // cut away along the edge
    for (int i = 0; i < 4; ++i) {  // scratches, a few pixels wide
        const double d = (x - n * (0.1 + 0.2 * i)) - (y - n * 0.5) * (0.3 - 0.2 * i);
        if (std::fabs(d) < 1.5 + i && y > n * 0.1 && y < n * 0.9) return true;
    }
    return false;
}

// A vase-like object in the middle third, transparent all around.
bool CutOut(int32_t x, int32_t y, int32_t n) {
    const double u = (x - n * 0.5) / (n * 0.16), v = (y - n * 0.5) / (n * 0.3);
    const double bulge = 1.0 - 0.35 * std::cos(v * 3.0);
    return !(std::fabs(v) < 1.0 && std::fabs(u) < bulge);
}

using Shape = bool (*)(int32_t, int32_t, int32_t);
Shape ShapeOf(int64_t i) { return i == 0 ? PhotoWithHoles : CutOut; }

ImagePyramid* MakeLayer(int32_t n, Shape transparent) {
    ImagePyramid* layer = CreateImagePyramid(n, n, PixelTypeRgba8, TapEdgeClamp, false);
    if (!layer) return nullptr;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            SetTexelRgba8Unchecked(x, y, layer, 0, static_cast<int32_t>(128 + 100 * std::sin(x * 0.01)),
                                   static_cast<int32_t>(128 + 100 * std::cos(y * 0.013)), (x ^ y) & 255,
                                   transparent(x, y, n) ? 0 : 255);
    return layer;
}

struct Layer {
    ImagePyramid* image;
    Layer(int32_t n, Shape shape) : image(MakeLayer(n, shape)) {}
    ~Layer() { DestroyImagePyramid(&image); }
};

// The fill slots and a result word; the blur's batches run without a host (nothing requested,
// no cancel test, no progress).
struct Slots {
    ParameterBlock block{};
    int16_t result = 0;
    Slots() {
        block.runMode = RunModeRenderOnly;
        block.samplingFactor = 1;
        parameterBlock = &block;
        hostResult = &result;
    }
    ~Slots() {
        ReleaseFillImages(nullptr);
        PlatformSetProcessorCountOverride(0);
        parameterBlock = nullptr;
        hostResult = nullptr;
    }
};

void BM_WholeRun(benchmark::State& state) {
    const HostDocument layer = MakePhotoLayer(static_cast<int32_t>(state.range(0)), ShapeOf(state.range(1)));
    if (!TimeWholeRuns(state, layer)) return;
    const double n = static_cast<double>(state.iterations());
    auto counter = [&](const char* name, double seconds) { state.counters[name] = benchmark::Counter(seconds / n); };
    counter("1_import_s", RunStageSeconds(StageImport) - RunStageSeconds(StageBuild));
    counter("2_levels_s", RunStageSeconds(StageBuild));
    counter("3_fill_field_s", RunStageSeconds(StageFillField));
    counter("4_opacity_mask_s", RunStageSeconds(StageMask));
    counter("5_bleed_s", RunStageSeconds(StageBleed));
    counter("6_render_s", RunStageSeconds(StageRender));
    counter("7_writeback_s", RunStageSeconds(StageWriteBack));
    counter("8_release_s", RunStageSeconds(StageRelease));
    counter("render_work_s", RenderWorkSeconds());
}
BENCHMARK(BM_WholeRun)
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->ArgNames({"side", "cutout"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Times each step of the analysis in its order, the blur pass by pass; the images are made
// outside the timings. workers 0: one per processor.
void BM_AnalysisSteps(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Layer layer(n, ShapeOf(state.range(1)));
    if (!layer.image) return state.SkipWithError("no memory");
    Slots slots;
    PlatformSetProcessorCountOverride(static_cast<int>(state.range(2)));
    std::map<std::string, double> seconds;
    for (auto _ : state) {
        ImagePyramid* d =
            CreateImagePyramid(n + 2 * DistanceMargin, n + 2 * DistanceMargin, PixelTypeGrayFloat, TapEdgeClamp, true);
        if (!d) return state.SkipWithError("no memory");
        auto t = Clock::now();
        auto step = [&](const std::string& name) {
            const auto now = Clock::now();
            seconds[name] += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        ImagePyramid* mask = BuildOpacityMask(layer.image);
        step("1_mask_s");
        SeedDistanceField(layer.image, d, 0);
        step("2_seed_s");
        SweepDistance(d);
        step("3_sweep_s");
        FlipDistanceField(d);
        step("4_flip_s");
        SweepDistance(d);
        step("5_sweep_s");
        // The blur pass by pass: a size whose windows are those of the full blur's passes.
        const VRect rect = LevelRect(d, 0);
        const struct {
            int32_t kind, plan, before, after;
        } passes[6] = {{JobKindBoxRows, TilePlanRowBands, 2, 3},    {JobKindBoxColumns, TilePlanColumnBands, 2, 3},
                       {JobKindBoxRows, TilePlanRowBands, 3, 2},    {JobKindBoxColumns, TilePlanColumnBands, 3, 2},
                       {JobKindBoxRows, TilePlanRowBands, 2, 3},    {JobKindBoxColumns, TilePlanColumnBands, 2, 3}};
        for (int i = 0; i < 6; ++i) {
            JobParams params;
            InitJobParams(&params, nullptr);
            params.region = rect;
            params.filterImage = d;
            params.filterLevel = 0;
            params.radiusBefore = passes[i].before;
            params.radiusAfter = passes[i].after;
            RunJob(passes[i].kind, passes[i].plan, params, ShellJobHost());
            step("6_blur_pass" + std::to_string(i + 1) + (i % 2 ? "_columns_s" : "_rows_s"));
        }
        if (slots.result != 0) return state.SkipWithError("the blur failed");
        DestroyImagePyramid(&d);
        DestroyImagePyramid(&mask);
    }
    for (const auto& [name, total] : seconds)
        state.counters[name] = benchmark::Counter(total / static_cast<double>(state.iterations()));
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
    Layer layer(n, ShapeOf(state.range(1)));
    if (!layer.image) return state.SkipWithError("no memory");
    Slots slots;
    BuildFillField(layer.image);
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
