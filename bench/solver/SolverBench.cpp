// The distance transform and the multigrid solver on a 4096 x 4096 framed plane, the size of
// a large layer: one pass of the four sweeps, and one solve with the editions' settings
// (replicated frame, weighted constraint, at most 30 sweeps a level).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

constexpr int32_t Size = 4096;

ImagePtr MakePlane() { return ImagePtr(CreateFramedPlane(Size, Size)); }

// An opaque disc in the middle and a band along the left edge, as a layer's opaque region.
bool Opaque(int32_t x, int32_t y) {
    const int64_t dx = x - Size / 2, dy = y - Size / 3;
    return dx * dx + dy * dy < int64_t{Size / 6} * (Size / 6) || x < Size / 16;
}

void FillDistanceStart(ImagePyramid* plane) {
    for (int32_t y = 0; y < Size + 2; ++y) {
        for (int32_t x = 0; x < Size + 2; ++x) SetFloatUnchecked(x, y, plane, 0, Opaque(x - 1, y - 1) ? 0.0f : 1e9f);
    }
}

void BM_SweepDistance(benchmark::State& state) {
    const ImagePtr plane = MakePlane();
    if (!plane.get()) return state.SkipWithError("no memory");
    for (auto _ : state) {
        state.PauseTiming();
        FillDistanceStart(plane.get());
        state.ResumeTiming();
        SweepDistance(plane.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{Size + 2} * (Size + 2));
}
BENCHMARK(BM_SweepDistance)->Unit(benchmark::kMillisecond);

// Values held on the edge of the opaque region, spread over the rest.
void BM_SolveMultigrid(benchmark::State& state) {
    const ImagePtr u = MakePlane(), m = MakePlane(), v = MakePlane();
    if (!u.get() || !m.get() || !v.get()) return state.SkipWithError("no memory");
    for (int32_t y = 0; y < Size; ++y) {
        for (int32_t x = 0; x < Size; ++x) {
            const bool edge = Opaque(x, y) && !(Opaque(x - 1, y) && Opaque(x + 1, y) && Opaque(x, y - 1) && Opaque(x, y + 1));
            SetFloatUnchecked(x + 1, y + 1, m.get(), 0, edge ? 1.0f : 0.0f);
            SetFloatUnchecked(x + 1, y + 1, v.get(), 0, edge ? static_cast<float>((x ^ y) & 255) / 255.0f : 0.0f);
        }
    }
    const HeldPlanePtr held(HeldPlaneFrom(m.get()));
    if (!held) return state.SkipWithError("no memory");
    for (auto _ : state) {
        SolveMultigrid(LaplaceProblem(u.get(), held.get(), v.get()), true, 30);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{Size} * Size);
}
BENCHMARK(BM_SolveMultigrid)->Unit(benchmark::kMillisecond);

// One Laplace sweep of level 0: the solve's inner loop, run 30 times a solve.
void BM_LaplaceSweep(benchmark::State& state) {
    const ImagePtr u = MakePlane(), m = MakePlane();
    if (!u.get() || !m.get()) return state.SkipWithError("no memory");
    for (auto _ : state) {
        benchmark::DoNotOptimize(LaplaceSweep(u.get(), 0, BorderMode::BorderModeReplicate, m.get()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t{Size} * Size);
}
BENCHMARK(BM_LaplaceSweep)->Unit(benchmark::kMillisecond);

}  // namespace
