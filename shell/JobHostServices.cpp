#include "shell/JobHostServices.h"

#include <algorithm>

#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/RunServices.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"

namespace {

// One second before now, so that the first progress report is due at once.
void StartProgressClock(void* /*context*/) {
    lastProgressTime = static_cast<uint32_t>(static_cast<double>(CurrentTimeSeconds()) - 0.5);
}

// Only a host run is cancelled from the host: by the user, or by a row buffer that could not
// be grown, which leaves a cancel in the result word.
bool CancelRequested(void* /*context*/) {
    // Without kept records (a batch outside any call) there is no host to ask.
    if (!parameterBlock || parameterBlock->runMode != RunModeHost) return false;
    bool cancel = false;
    if (TestHostAbort()) {
        cancel = true;
        SetFailure(userCanceledErr, StepCodeCancelled);
    }
    if (GetResult() == userCanceledErr) cancel = true;
    return cancel;
}

// A preview or a render-only pass asks the host for nothing.
bool ImportTile(void* /*context*/, const VRect& tile) {
    const uint32_t runMode = parameterBlock->runMode;
    if (runMode == RunModePreview || runMode == RunModeRenderOnly) return true;
    const int16_t before = GetResult();
    RequestRegion(tile);
    AdvanceHostState();
    const int16_t answer = GetResult();
    // The first error stays the run's result.
    if (before != noErr) SetResult(before);
    return answer == noErr;
}

void WriteBack(void* /*context*/, JobRecord* record) { WriteBackTile(record); }

// At most one report a second (the clock counts whole seconds), only in a host run.
void ReportBatchProgress(void* /*context*/, int32_t finished, int32_t total) {
    if (!parameterBlock) return;
    const int32_t phase = parameterBlock->progressPhase;
    if (phase < 1) return;
    const uint32_t now = CurrentTimeSeconds();
    if (static_cast<double>(now) - static_cast<double>(lastProgressTime) < 0.5) return;
    lastProgressTime = now;
    const int32_t phases = parameterBlock->progressPhaseCount;
    if (parameterBlock->runMode != RunModeHost || phases < 1 || total < 1) return;
    const float done = static_cast<float>(int64_t{phase - 1} * total + finished);
    const float whole = static_cast<float>(int64_t{phases} * total);
    const float f = done / whole;
    // The host is told done + 1: 999 at most, so a report never passes its total.
    const int32_t value = f > 0.0f ? static_cast<int32_t>(std::min(f, 1.0f) * 1000.0f) : 0;
    ReportProgress(std::min(value, 999), 1000);
}

// The host must not take a run with missing tiles or levels for a success.
void ReportBatchFailure(void* /*context*/) { SetFailure(userCanceledErr, StepCodeJobRunnerFailed); }

const JobHost shellJobHost{nullptr,         &StartProgressClock,  &CancelRequested,   &ImportTile,
                           &WriteBack,      &ReportBatchProgress, &ReportBatchFailure};

}  // namespace

const JobHost& ShellJobHost() { return shellJobHost; }

RunSettings CurrentRunSettings() {
    RunSettings run{};
    run.source = SourcePyramid();
    run.rowBuffer = pluginData ? pluginData->rowBuffer : nullptr;
    run.samplingFactor = parameterBlock ? parameterBlock->samplingFactor : 1;
    run.regionOffsetX = parameterBlock ? parameterBlock->regionOffsetX : 0;
    run.regionOffsetY = parameterBlock ? parameterBlock->regionOffsetY : 0;
    run.workingRect = GetWorkingRect();
    return run;
}
