// Row bands of one analysis step run side by side on worker threads of the platform layer.
// The host's thread works on the bands too, so a step uses at most as many threads as the
// machine has processors; a step is cut into a few bands a thread, which the threads take
// one after another, so that a thread the system holds back delays little. Threads start when a step first has more than one band's
// worth of work and end, waited for, in EndBandWorkers, before the step returns. The bands
// of one round write disjoint rows and read nothing another band of the round writes, so a
// step cut into bands computes exactly what it computes in one piece.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Platform.h"

// Helper threads of one step, besides the host's thread, and bands a thread.
constexpr int32_t BandWorkersMaxHelpers = 63;
constexpr int32_t BandsPerThread = 4;
// Work below this (rows x work per row) is not worth a band of its own.
constexpr int64_t BandWorkDefaultMinimum = 32768;

// The body of a round: rows [begin, end) of the step.
using BandBody = void (*)(void* context, int32_t begin, int32_t end);

struct BandWorkers;

struct BandHelper {
    PlatformEvent start;  // a round (or the end) for this helper
    PlatformEvent done;   // its band of the round is finished
    BandWorkers* crew;
};

struct BandWorkers {
    int32_t helpers;      // threads running
    bool threadsTried;    // the threads have been asked for
    bool ending;
    BandBody body;        // the current round
    void* context;
    int32_t bandCount;    // bands of the current round; band k is rows [bandStart[k], bandStart[k + 1])
    int32_t bandStart[(BandWorkersMaxHelpers + 1) * BandsPerThread + 1];
    std::atomic<int32_t> nextBand;  // the next band of the round to be taken
    BandHelper helper[BandWorkersMaxHelpers];
};

// A crew with no thread yet.
void InitBandWorkers(BandWorkers* crew);
// Ends every helper thread and waits until each has left its work.
void EndBandWorkers(BandWorkers* crew);

// Runs body over rows [first, end) cut into bands (a few a thread, each with at least the
// minimum work) and returns when every band is done. The cut is left in
// bandCount and bandStart, for steps that finish the rows along the cuts afterwards.
void RunRowBands(BandWorkers* crew, int32_t first, int32_t end, int64_t workPerRow, BandBody body, void* context);

template <typename Body>
void RunRowBands(BandWorkers* crew, int32_t first, int32_t end, int64_t workPerRow, Body& body) {
    RunRowBands(
        crew, first, end, workPerRow,
        [](void* context, int32_t begin, int32_t stop) { (*static_cast<Body*>(context))(begin, stop); }, &body);
}

// A crew that lives for one call: for steps that run a single round.
template <typename Body>
void RunRowBandsOnce(int32_t first, int32_t end, int64_t workPerRow, Body body) {
    BandWorkers crew;
    InitBandWorkers(&crew);
    RunRowBands(&crew, first, end, workPerRow, body);
    EndBandWorkers(&crew);
}

// Test seam: the least work of a band (0 restores the default), so that small planes are cut too.
void SetBandWorkMinimum(int64_t minimum);
