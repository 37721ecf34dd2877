// Edition D on 2048 x 2048 and 4096 x 4096 layers: the whole run through our host, as
// `tarnwell fill --edition d` makes it, with the time of each stage and the peak memory, with
// one thread and with one per processor (BM_WholeRun); every step of the analysis on its own
// (BM_AnalysisSteps); the marches alone from every corner of the layer, with the mean march
// length per corner (BM_Marches); and the marches as the render pass has them made, tile by
// tile, in vector registers of sixteen lanes, of eight, and one march at a time in each lane,
// with the time per step (BM_MarchRows); and a step's own cost, its reads all in the nearest
// cache (BM_MarchStepInCache).
//
// Two layers: photo-like with a large hole, a cut-away strip along the right edge and thin
// scratches (/0), and a cut-out object, mostly transparent, where marches are long (/1). A
// march may take up to half the layer's larger side in steps; the counters show what that
// costs.
//
// The stages of the whole run are timed by bench/common/RunStages: render_s is the render pass
// from its start to its last tile written back, writeback_s the host's thread's share of it,
// render_work_s the render jobs' own time summed over the workers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/common/BenchLayers.h"
#include "bench/common/RunStages.h"
#include "bench/common/StepTimes.h"
#include "editions/d/DirectionField.h"
#include "editions/d/OpaqueMarch.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

using namespace bench;

BENCHMARK(BM_WholeRun)->Apply(WholeRunArgs);

// Times each step of the analysis in its order; the planes are made outside the timings.
void BM_AnalysisSteps(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, ShapeOf(state.range(1))));
    if (!layer.get()) return state.SkipWithError("no memory");
    StepTimes steps;
    for (auto _ : state) {
        ImagePyramid *f = CreateFramedPlane(n, n), *x = CreateFramedPlane(n, n), *y = CreateFramedPlane(n, n);
        ImagePyramid *fx = CreateFramedPlane(n, n), *fy = CreateFramedPlane(n, n);
        if (!f || !x || !y || !fx || !fy) return state.SkipWithError("no memory");
        steps.Start();
        ComputeBoundaryGradients(layer.get(), f, x, y);
        steps.Lap("1_gradients_s");
        ExtendBoundaryDirections(layer.get(), f, x, y, nullptr);
        steps.Lap("2_ring_s");
        FillLevel(fx, 0, 0.0f);
        FillLevel(fy, 0, 0.0f);
        HeldPlane* held = HeldPlaneFrom(f);
        SolveMultigrid(LaplaceProblem(fx, held, x), true, FillSolveSweeps);
        steps.Lap("3_solve_x_s");
        SolveMultigrid(LaplaceProblem(fy, held, y), true, FillSolveSweeps);
        DestroyHeldPlane(&held);
        steps.Lap("4_solve_y_s");
        NormalizeDirectionField(fx, fy);
        steps.Lap("5_normalise_s");
        ImagePyramid* mask = BuildOpacityMask(layer.get());
        steps.Lap("6_mask_s");
        for (ImagePyramid** p : {&f, &x, &y, &fx, &fy, &mask}) DestroyImagePyramid(p);
    }
    steps.Report(state);
}
BENCHMARK(BM_AnalysisSteps)
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->ArgNames({"side", "cutout"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// One march from every grid corner of the layer on one thread, as the render pass maps them:
// the mean and the longest march in steps, and the time per corner.
void BM_Marches(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, ShapeOf(state.range(1))));
    if (!layer.get()) return state.SkipWithError("no memory");
    Slots slots;
    BuildFillField(layer.get());
    slots.block.opacityMask = BuildOpacityMask(layer.get());
    if (slots.result != 0) return state.SkipWithError("the analysis failed");
    int64_t steps = 0, longest = 0, corners = 0;
    for (auto _ : state) {
        for (int32_t y = -1; y < n; ++y)
            for (int32_t x = -1; x < n; ++x) {
                float ex, ey;
                const int64_t s = MarchToOpaque(static_cast<float>(x), static_cast<float>(y), &ex, &ey);
                steps += s;
                longest = s > longest ? s : longest;
                ++corners;
            }
    }
    state.counters["mean_march_steps"] = benchmark::Counter(static_cast<double>(steps) / static_cast<double>(corners));
    state.counters["longest_march_steps"] = benchmark::Counter(static_cast<double>(longest));
    state.counters["march_limit_steps"] = benchmark::Counter(static_cast<double>((n + 2) / 2));
    state.SetItemsProcessed(corners);
}
BENCHMARK(BM_Marches)
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->ArgNames({"side", "cutout"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The marches the render pass makes, as it has them made: for each 128 x 128 tile its rows of
// corners, then its rows of pixel centres, each row side by side (MarchMany), in registers of
// at most /lanes:16 or /lanes:8 lanes, as far as the processor has them, or one march at a time
// in each lane (/lanes:1). Each iteration marches the whole layer's tiles.
void BM_MarchRows(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, ShapeOf(state.range(1))));
    if (!layer.get()) return state.SkipWithError("no memory");
    Slots slots;
    BuildFillField(layer.get());
    slots.block.opacityMask = BuildOpacityMask(layer.get());
    if (slots.result != 0) return state.SkipWithError("the analysis failed");
    WidestMarchLanes(static_cast<int32_t>(state.range(2)));
    MarchField field;
    PrepareMarchField(&field, slots.block.fillFieldX, slots.block.fillFieldY, slots.block.opacityMask);
    constexpr int32_t tile = 128;
    std::vector<float> xs(tile + 2), ys(xs.size()), endX(xs.size()), endY(xs.size());
    std::vector<int32_t> steps(xs.size());
    int64_t total = 0, marches = 0;
    auto row = [&](float x0, float y, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            xs[static_cast<size_t>(i)] = x0 + static_cast<float>(i);
            ys[static_cast<size_t>(i)] = y;
        }
        MarchMany(field, xs.data(), ys.data(), count, endX.data(), endY.data(), steps.data());
        for (int32_t i = 0; i < count; ++i) total += steps[static_cast<size_t>(i)];
        marches += count;
    };
    for (auto _ : state) {
        for (int32_t top = 0; top < n; top += tile)
            for (int32_t left = 0; left < n; left += tile) {
                const int32_t right = std::min(left + tile, n), bottom = std::min(top + tile, n);
                for (int32_t y = top - 1; y <= bottom; ++y)
                    row(static_cast<float>(left - 1), static_cast<float>(y), right - left + 2);
                for (int32_t y = top; y < bottom; ++y)
                    row(static_cast<float>(left) - 0.5f, static_cast<float>(y) - 0.5f, right - left);
            }
    }
    WidestMarchLanes(16);
    state.counters["mean_march_steps"] = benchmark::Counter(static_cast<double>(total) / static_cast<double>(marches));
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(marches);
}
BENCHMARK(BM_MarchRows)
    ->ArgsProduct({{2048, 4096}, {0, 1}, {1, 8, 16}})
    ->ArgNames({"side", "cutout", "lanes"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A step's own work, without waits on memory: 128 marches side by side over a field of zeros
// and a clear mask, 2048 x 2048, so that every march stands still on one pixel until the step
// limit, its taps in the nearest cache; lanes as in BM_MarchRows.
void BM_MarchStepInCache(benchmark::State& state) {
    constexpr int32_t n = 2048;
    constexpr int32_t count = 128;
    const ImagePtr fx(CreateFramedPlane(n, n));
    const ImagePtr fy(CreateFramedPlane(n, n));
    const ImagePtr mask(CreateImagePyramid(n, n, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false));
    if (!fx.get() || !fy.get() || !mask.get()) return state.SkipWithError("no memory");
    FillLevel(fx.get(), 0, 0.0f);
    FillLevel(fy.get(), 0, 0.0f);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) SetPixelValue(x, y, mask.get(), 0, 0.0f);
    MarchField field;
    PrepareMarchField(&field, fx.get(), fy.get(), mask.get());
    WidestMarchLanes(static_cast<int32_t>(state.range(0)));
    std::vector<float> xs(count), ys(count, 100.5f), endX(count), endY(count);
    std::vector<int32_t> steps(count);
    for (int32_t i = 0; i < count; ++i) xs[static_cast<size_t>(i)] = 100.25f + static_cast<float>(i);
    int64_t total = 0;
    for (auto _ : state) {
        MarchMany(field, xs.data(), ys.data(), count, endX.data(), endY.data(), steps.data());
        for (int32_t s : steps) total += s;
    }
    WidestMarchLanes(16);
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarchStepInCache)->ArgName("lanes")->Arg(1)->Arg(8)->Arg(16)->Iterations(50);

}  // namespace
