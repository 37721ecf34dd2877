#include "shell/RunServices.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Platform.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

int32_t GetProgressPhase() { return parameterBlock->progressPhase; }
int32_t GetProgressPhaseCount() { return parameterBlock->progressPhaseCount; }

void SetProgressPhaseCount(int32_t count) {
    parameterBlock->progressPhaseCount = std::max(1, count);
    ResetProgressIfHostRun();
}

void SetProgressPhase(int32_t phase) {
    parameterBlock->progressPhase = phase >= 1 ? std::min(phase, parameterBlock->progressPhaseCount) : 1;
}

void EndProgressPhases() { parameterBlock->progressPhase = -1; }

void ResetProgressIfHostRun() {
    if (parameterBlock->runMode == RunModeHost) ResetProgressClock();
}

void ResetProgressClock() {
    ReportProgress(1, 100);
    // Half a second back, truncated: one second before now, so the next report is due at once.
    lastProgressTime = static_cast<uint32_t>(static_cast<double>(CurrentTimeSeconds()) - 0.5);
}

uint32_t CurrentTimeSeconds() { return static_cast<uint32_t>(PlatformCalendarTime()); }

void SeedCRandomFromClock() { std::srand(CurrentTimeSeconds()); }

void SeedRule30Tables(Rule30Tables* tables) { BuildRule30Tables(tables, CurrentTimeSeconds()); }

namespace {
// Rule 30 for the window (left << 2) | (centre << 1) | right.
uint8_t Rule30(unsigned window) { return static_cast<uint8_t>((30u >> window) & 1u); }
}  // namespace

void BuildRule30Tables(Rule30Tables* tables, uint32_t seed) {
    for (unsigned v = 0; v < 256; ++v) {
        unsigned inner = 0;
        for (unsigned k = 0; k <= 5; ++k) inner |= static_cast<unsigned>(Rule30((v >> k) & 7u)) << (k + 1);
        tables->inner[v] = static_cast<uint8_t>(inner);
        tables->lowEdge[v] = Rule30(((v & 3u) << 1) | (v >> 7));
        tables->highEdge[v] = static_cast<uint8_t>(Rule30(((v & 1u) << 2) | ((v >> 6) & 3u)) * 128u);
    }
    tables->s0 = static_cast<uint8_t>(seed >> 24);
    tables->s1 = static_cast<uint8_t>(seed >> 16);
    tables->s2 = static_cast<uint8_t>(seed >> 8);
    tables->s3 = static_cast<uint8_t>((seed + 64u) & 255u);
}
