// Edition E on 2048 x 2048 and 4096 x 4096 layers: the whole run through our host, as
// `tarnwell fill --edition e` makes it, with the time of each stage and the peak memory
// (BM_WholeRun); every step of the analysis on its own (BM_AnalysisSteps, the seconds each took
// as its counters); both with one thread and with one per processor (threads 1 and 0); and
// the analysis entry as the fill preparation calls it, with the opacity mask and the release
// of the fill images (BM_BuildFillField).
//
// The stages of the whole run are timed by bench/common/RunStages: render_s is the render pass
// from its start to its last tile written back, writeback_s the host's thread's share of it,
// render_work_s the render jobs' own time summed over the workers.
//
// The layer is photo-like with the transparent regions a real layer has: a large hole, a
// cut-away strip along the right edge, and thin scratches; the whole run also fills a cut-out
// object, mostly transparent (cutout/1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "bench/common/BenchLayers.h"
#include "bench/common/RunStages.h"
#include "bench/common/StepTimes.h"
#include "editions/e/FillAnalysis.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

using namespace bench;

BENCHMARK(BM_WholeRun)->Apply(WholeRunArgs);

// Times each step of the analysis in its order; the planes are made outside the timings.
void BM_AnalysisSteps(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, PhotoWithHoles));
    if (!layer.get()) return state.SkipWithError("no memory");
    ImagePyramid* s = layer.get();
    StepTimes steps;
    const ThreadLimit threads(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ImagePyramid* d = CreateFramedPlane(n, n);
        ImagePyramid *dx = CreateFramedPlane(n, n), *dy = CreateFramedPlane(n, n);
        ImagePyramid *sx = CreateFramedPlane(n, n), *sy = CreateFramedPlane(n, n), *q = CreateFramedPlane(n, n);
        ImagePyramid *mx = CreateFramedPlane(n, n), *my = CreateFramedPlane(n, n);
        if (!d || !dx || !dy || !sx || !sy || !q || !mx || !my) return state.SkipWithError("no memory");
        steps.Start();
        SeedBoundaryPlane(s, d, 0, 0.0f, DistanceUnset);
        steps.Lap("1_seed");
        FillFrameAtLevel(BorderMode::BorderModeReplicate, d, 0);
        SweepDistance(d);
        steps.Lap("2_sweep");
        SignDistanceByOpacity(s, d, 0);
        steps.Lap("3_sign");
        ImagePyramid* r = DetectRidges(s, d, 0, RidgeAngleThreshold);
        steps.Lap("4_ridges");
        ThinRidges(r);
        steps.Lap("5_thin");
        ImagePyramid* m = BuildLevelConstraints(s, r, 0);
        steps.Lap("6_constraints");
        // The solves share their working memory, as the analysis runs them.
        SolveBuffers scratch;
        HeldPlane* held = HeldPlaneFrom(r);
        if (d->lastLevel > 0) FillFrameAtLevel(BorderMode::BorderModeZero, r, 0);
        SolveMultigrid(LaplaceProblem(d, held, m), true, FillSolveSweeps, &scratch);
        DestroyHeldPlane(&held);
        steps.Lap("7_level_solve");
        KeepTransparentRidges(s, r, 0);
        SeedBoundaryPlane(s, q, 0, 1.0f, 0.0f);
        steps.Lap("8_seeds");
        ComputeRidgeDisplacements(sx, sy, d, r, q, 0, s);
        steps.Lap("9_walks");
        held = HeldPlaneFrom(q);
        SolveMultigrid(LaplaceProblem(dx, held, sx), true, FillSolveSweeps, &scratch);
        SolveMultigrid(LaplaceProblem(dy, held, sy), true, FillSolveSweeps, &scratch);
        DestroyHeldPlane(&held);
        FreeSolveBuffers(&scratch);
        steps.Lap("10_displacement_solves");
        RasteriseInverseMap(s, dx, dy, mx, my);
        steps.Lap("11_rasterise");
        for (ImagePyramid** p : {&d, &r, &m, &dx, &dy, &sx, &sy, &q, &mx, &my}) DestroyImagePyramid(p);
    }
    steps.Report(state);
}
BENCHMARK(BM_AnalysisSteps)
    ->ArgsProduct({{2048, 4096}, {1, 0}})
    ->ArgNames({"side", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The analysis as the fill preparation runs it: fill field, mask, and their release.
void BM_BuildFillField(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    const ImagePtr layer(MakeLayerImage(n, PhotoWithHoles));
    if (!layer.get()) return state.SkipWithError("no memory");
    Slots slots;
    for (auto _ : state) {
        BuildFillField(layer.get());
        slots.block.opacityMask = BuildOpacityMask(layer.get());
        ReleaseFillImages(nullptr);
        if (slots.result != 0) return state.SkipWithError("the analysis failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}
BENCHMARK(BM_BuildFillField)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
