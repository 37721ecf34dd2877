// The stages of a whole run through our host, timed by wrapping the run's steps at link time
// (see CMakeLists.txt): import of the layer (with the build of its levels inside it), the
// build of the levels, the edition's fill field and opacity mask, the colour bleed, the render
// pass, the write-back of finished tiles and the release of the fill images.
//
// The render pass renders tiles on the workers while the host's thread writes finished ones
// back: StageRender is the pass from its start to its last tile written back, StageWriteBack
// the host's thread's share of it (the host's delivery of each finished tile and its
// composition into the output buffer), RenderWorkSeconds() the render jobs' own time summed
// over the workers.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/HostDocument.h"

enum RunStage { StageImport, StageBuild, StageFillField, StageMask, StageBleed, StageRender, StageWriteBack,
                StageRelease, RunStageCount };

// Seconds spent in a stage, summed since the last ClearRunStages().
double RunStageSeconds(RunStage stage);
double RenderWorkSeconds();
void ClearRunStages();

// A photo-like 8-bit RGBA layer, side x side, transparent where transparent(x, y, side) holds.
HostDocument MakePhotoLayer(int32_t side, bool (*transparent)(int32_t x, int32_t y, int32_t side));

// Clears the stage times, then runs the whole filter through our host on a fresh copy of
// layer each iteration, timing the run alone. False, with the benchmark skipped, where a run
// failed.
bool TimeWholeRuns(benchmark::State& state, const HostDocument& layer);

// The process's peak resident memory since the last ResetPeakMemory(), in MiB (0 where the
// system cannot tell). TimeWholeRuns resets it before its runs; the stages reset it too.
void ResetPeakMemory();
double PeakMemoryMiB();
// The peak resident memory of the runs since the last ClearRunStages(), in MiB, and the peak
// within each stage (0 for a stage that did not run).
double RunPeakMiB();
double StagePeakMiB(RunStage stage);

// An edition's whole-run benchmark: times the runs of layer with `threads` threads (0: one per
// processor) and reports each stage's seconds per run (the import without the build of the
// levels inside it), the render jobs' own time, the peak memory against the layer's size, and
// the peak within each stage (peak_<stage>_mib).
void BenchWholeRun(benchmark::State& state, const HostDocument& layer, int threads);

// The editions' whole-run benchmark on the shaped layers of BenchLayers.h, registered with
// BENCHMARK(BM_WholeRun)->Apply(WholeRunArgs): arguments side (2048, 4096), cutout (the shape:
// 0 the photo with holes, 1 the cut-out) and threads (1, and 0 for one per processor), one run
// each.
void BM_WholeRun(benchmark::State& state);
void WholeRunArgs(benchmark::internal::Benchmark* bench);
