// Edition D on 2048 x 2048 and 4096 x 4096 layers: the whole run through our host, as
// `tarnwell fill --edition d` makes it, with the time of each stage (BM_WholeRun); every step
// of the analysis on its own (BM_AnalysisSteps); and the marches alone from every corner of
// the layer, with the mean march length per corner (BM_Marches).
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

#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "bench/common/RunStages.h"
#include "editions/d/DirectionField.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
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

struct Slots {
    ParameterBlock block{};
    int16_t result = 0;
    Slots() {
        parameterBlock = &block;
        hostResult = &result;
    }
    ~Slots() {
        ReleaseFillImages(nullptr);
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

// Times each step of the analysis in its order; the planes are made outside the timings.
void BM_AnalysisSteps(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Layer layer(n, ShapeOf(state.range(1)));
    if (!layer.image) return state.SkipWithError("no memory");
    std::map<std::string, double> seconds;
    for (auto _ : state) {
        ImagePyramid *f = CreateFramedPlane(n, n), *x = CreateFramedPlane(n, n), *y = CreateFramedPlane(n, n);
        ImagePyramid *fx = CreateFramedPlane(n, n), *fy = CreateFramedPlane(n, n);
        if (!f || !x || !y || !fx || !fy) return state.SkipWithError("no memory");
        auto t = Clock::now();
        auto step = [&](const char* name) {
            const auto now = Clock::now();
            seconds[name] += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        ComputeBoundaryGradients(layer.image, f, x, y);
        step("1_gradients_s");
        ExtendBoundaryDirections(layer.image, f, x, y, nullptr);
        step("2_ring_s");
        FillLevel(fx, 0, 0.0f);
        FillLevel(fy, 0, 0.0f);
        SolveMultigrid(fx, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, f, x, true, FillSolveSweeps);
        step("3_solve_x_s");
        SolveMultigrid(fy, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, f, y, true, FillSolveSweeps);
        step("4_solve_y_s");
        NormalizeDirectionField(fx, fy);
        step("5_normalise_s");
        ImagePyramid* mask = BuildOpacityMask(layer.image);
        step("6_mask_s");
        for (ImagePyramid** p : {&f, &x, &y, &fx, &fy, &mask}) DestroyImagePyramid(p);
    }
    for (const auto& [name, total] : seconds)
        state.counters[name] = benchmark::Counter(total / static_cast<double>(state.iterations()));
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
    Layer layer(n, ShapeOf(state.range(1)));
    if (!layer.image) return state.SkipWithError("no memory");
    Slots slots;
    BuildFillField(layer.image);
    slots.block.opacityMask = BuildOpacityMask(layer.image);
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

}  // namespace
