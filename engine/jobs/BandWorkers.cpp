#include "engine/jobs/BandWorkers.h"

#include <algorithm>
#include <atomic>

#include "engine/jobs/JobRunner.h"

namespace {

std::atomic<int64_t> workMinimum{0};

int64_t WorkMinimum() {
    const int64_t minimum = workMinimum.load(std::memory_order_relaxed);
    return minimum > 0 ? minimum : BandWorkDefaultMinimum;
}

// Takes the round's bands one after another until none is left.
void TakeBands(BandWorkers* crew) {
    for (;;) {
        const int32_t k = crew->nextBand.fetch_add(1, std::memory_order_relaxed);
        if (k >= crew->bandCount) return;
        crew->body(crew->context, crew->bandStart[k], crew->bandStart[k + 1]);
    }
}

void HelperMain(void* arg) {
    auto* helper = static_cast<BandHelper*>(arg);
    for (;;) {
        if (!PlatformWaitEvent(helper->start)) return;
        BandWorkers* crew = helper->crew;
        if (crew->ending) {
            // The last touch of the crew: it may be gone as soon as this is seen.
            PlatformSignalEvent(helper->done);
            return;
        }
        TakeBands(crew);
        PlatformSignalEvent(helper->done);
    }
}

// Starts up to one helper a processor besides the host's thread; a helper whose events or
// thread cannot be had is done without.
void StartHelpers(BandWorkers* crew) {
    crew->threadsTried = true;
    const int32_t wanted = std::min(std::max(1, PlatformProcessorCount()) - 1, BandWorkersMaxHelpers);
    for (int32_t i = 0; i < wanted; ++i) {
        BandHelper& helper = crew->helper[crew->helpers];
        helper = BandHelper{PlatformCreateEvent(), PlatformCreateEvent(), crew};
        if (helper.start && helper.done && PlatformStartThread(&HelperMain, &helper, WorkerStackSize)) {
            ++crew->helpers;
            continue;
        }
        PlatformCloseEvent(helper.start);
        PlatformCloseEvent(helper.done);
        helper = BandHelper{};
    }
}

}  // namespace

void SetBandWorkMinimum(int64_t minimum) { workMinimum.store(minimum, std::memory_order_relaxed); }

void InitBandWorkers(BandWorkers* crew) {
    crew->helpers = 0;
    crew->threadsTried = false;
    crew->ending = false;
    crew->body = nullptr;
    crew->context = nullptr;
    crew->bandCount = 0;
    crew->bandStart[0] = 0;
    crew->nextBand.store(0, std::memory_order_relaxed);
}

void EndBandWorkers(BandWorkers* crew) {
    crew->ending = true;
    for (int32_t i = 0; i < crew->helpers; ++i) {
        BandHelper& helper = crew->helper[i];
        // A helper that cannot be told to end keeps waiting on its events: they stay open.
        if (!PlatformSignalEvent(helper.start)) continue;
        PlatformWaitEvent(helper.done);
        PlatformCloseEvent(helper.start);
        PlatformCloseEvent(helper.done);
    }
    crew->helpers = 0;
}

void RunRowBands(BandWorkers* crew, int32_t first, int32_t end, int64_t workPerRow, BandBody body, void* context) {
    const int32_t rows = end - first;
    if (rows <= 0) {
        crew->bandCount = 0;
        crew->bandStart[0] = first;
        return;
    }
    const int64_t work = static_cast<int64_t>(rows) * std::max<int64_t>(workPerRow, 1);
    int64_t bands = std::min<int64_t>(rows, work / WorkMinimum());
    if (bands > 1 && !crew->threadsTried) StartHelpers(crew);
    bands = std::max<int64_t>(1, std::min<int64_t>(bands, int64_t{crew->helpers + 1} * BandsPerThread));
    const int32_t helpers = static_cast<int32_t>(std::min<int64_t>(crew->helpers, bands - 1));

    crew->body = body;
    crew->context = context;
    crew->bandCount = static_cast<int32_t>(bands);
    for (int32_t k = 0; k <= crew->bandCount; ++k)
        crew->bandStart[k] = first + static_cast<int32_t>(static_cast<int64_t>(rows) * k / bands);
    crew->nextBand.store(0, std::memory_order_relaxed);

    // A helper that cannot be signalled takes no band: the others, the host's thread among
    // them, take them all.
    bool signalled[BandWorkersMaxHelpers] = {};
    for (int32_t i = 0; i < helpers; ++i) signalled[i] = PlatformSignalEvent(crew->helper[i].start);
    TakeBands(crew);
    for (int32_t i = 0; i < helpers; ++i)
        if (signalled[i]) PlatformWaitEvent(crew->helper[i].done);
}
