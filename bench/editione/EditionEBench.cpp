// Edition E on 2048 x 2048 and 4096 x 4096 layers: the whole run through our host, as
// `tarnwell fill --edition e` makes it, with the time of each stage (BM_WholeRun); every step
// of the analysis on its own (BM_AnalysisSteps, the seconds each took as its counters); and
// the analysis entry as the fill preparation calls it, with the opacity mask and the release
// of the fill images (BM_BuildFillField).
//
// The stages of the whole run are timed by bench/common/RunStages: render_s is the render pass
// from its start to its last tile written back, writeback_s the host's thread's share of it,
// render_work_s the render jobs' own time summed over the workers.
//
// The layer is photo-like with the transparent regions a real layer has: a large hole, a
// cut-away strip along the right edge, and thin scratches.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "bench/common/RunStages.h"
#include "editions/e/FillAnalysis.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Transparent(int32_t x, int32_t y, int32_t n) {
    const double cx = x - n * 0.45, cy = y - n * 0.45;
    if (cx * cx + cy * cy < (n * 0.15) * (n * 0.15)) return true;  // a hole
    if (x > n * 0.88 + n * 0.03 * std::sin(y * 12.0 / n)) return true;  // cut away along the edge
    for (int i = 0; i < 4; ++i) {  // scratches, a few pixels wide
        const double d = (x - n * (0.1 + 0.2 * i)) - (y - n * 0.5) * (0.3 - 0.2 * i);
        if (std::fabs(d) < 1.5 + i && y > n * 0.1 && y < n * 0.9) return true;
    }
    return false;
}

ImagePyramid* MakeLayer(int32_t n) {
    ImagePyramid* layer = CreateImagePyramid(n, n, PixelTypeRgba8, TapEdgeClamp, false);
    if (!layer) return nullptr;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            SetTexelRgba8Unchecked(x, y, layer, 0, (x / 3) & 255, (y / 5) & 255, (x ^ y) & 255,
                                   Transparent(x, y, n) ? 0 : 255);
    return layer;
}

struct Layer {
    ImagePyramid* image;
    explicit Layer(int32_t n) : image(MakeLayer(n)) {}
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
    const HostDocument layer = MakePhotoLayer(static_cast<int32_t>(state.range(0)), Transparent);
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
BENCHMARK(BM_WholeRun)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Times each step of the analysis in its order; the planes are made outside the timings.
void BM_AnalysisSteps(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Layer layer(n);
    if (!layer.image) return state.SkipWithError("no memory");
    ImagePyramid* s = layer.image;
    std::map<std::string, double> seconds;
    for (auto _ : state) {
        auto t = Clock::now();
        auto step = [&](const char* name) {
            const auto now = Clock::now();
            seconds[name] += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        ImagePyramid* d = CreateFramedPlane(n, n);
        ImagePyramid *dx = CreateFramedPlane(n, n), *dy = CreateFramedPlane(n, n);
        ImagePyramid *sx = CreateFramedPlane(n, n), *sy = CreateFramedPlane(n, n), *q = CreateFramedPlane(n, n);
        ImagePyramid *mx = CreateFramedPlane(n, n), *my = CreateFramedPlane(n, n);
        if (!d || !dx || !dy || !sx || !sy || !q || !mx || !my) return state.SkipWithError("no memory");
        t = Clock::now();
        SeedBoundaryPlane(s, d, 0, 0.0f, DistanceUnset);
        step("1_seed");
        FillFrameAtLevel(BorderModeReplicate, d, 0);
        SweepDistance(d);
        step("2_sweep");
        SignDistanceByOpacity(s, d, 0);
        step("3_sign");
        ImagePyramid* r = DetectRidges(s, d, 0, RidgeAngleThreshold);
        step("4_ridges");
        ThinRidges(r);
        step("5_thin");
        ImagePyramid* m = BuildLevelConstraints(s, r, 0);
        step("6_constraints");
        SolveMultigrid(d, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, r, m, true, FillSolveSweeps);
        step("7_level_solve");
        KeepTransparentRidges(s, r, 0);
        SeedBoundaryPlane(s, q, 0, 1.0f, 0.0f);
        step("8_seeds");
        ComputeRidgeDisplacements(sx, sy, d, r, q, 0, s);
        step("9_walks");
        SolveMultigrid(dx, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, q, sx, true, FillSolveSweeps);
        SolveMultigrid(dy, BorderModeReplicate, nullptr, nullptr, BorderModeReplicate, q, sy, true, FillSolveSweeps);
        step("10_displacement_solves");
        RasteriseInverseMap(s, dx, dy, mx, my);
        step("11_rasterise");
        for (ImagePyramid** p : {&d, &r, &m, &dx, &dy, &sx, &sy, &q, &mx, &my}) DestroyImagePyramid(p);
    }
    for (const auto& [name, total] : seconds)
        state.counters[name] = benchmark::Counter(total / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AnalysisSteps)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kSecond);

// The analysis as the fill preparation runs it: fill field, mask, and their release.
void BM_BuildFillField(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Layer layer(n);
    if (!layer.image) return state.SkipWithError("no memory");
    Slots slots;
    for (auto _ : state) {
        BuildFillField(layer.image);
        slots.block.opacityMask = BuildOpacityMask(layer.image);
        ReleaseFillImages(nullptr);
        if (slots.result != 0) return state.SkipWithError("the analysis failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}
BENCHMARK(BM_BuildFillField)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
