// Calendar time: the C library's clock, or a test's own.
#include <atomic>
#include <ctime>

#include "platform/PlatformCommon.h"

namespace {
std::atomic<PlatformClock> clockOverride{nullptr};
}

int64_t PlatformCalendarTime() {
    if (PlatformClock clock = clockOverride.load()) return clock();
    return static_cast<int64_t>(std::time(nullptr));
}

void PlatformSetClockOverride(PlatformClock clock) { clockOverride.store(clock); }

PlatformClock PlatformCurrentClockOverride() { return clockOverride.load(); }
