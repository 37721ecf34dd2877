#include "extras/RunStateGlue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "extras/RecordGetters.h"
#include "platform/Platform.h"
#include "resources/ModuleResources.h"
#include "shell/AboutBox.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/PluginEntry.h"
#include "shell/RunState.h"

namespace {

// The throttle's counters: the fourth and fifth words of the run's work block.
constexpr int ProgressCallCountWord = 3;
constexpr int ProgressLastDoneWord = 4;
static_assert((ProgressLastDoneWord + 1) * 4 <= WorkBlockSize, "the work block holds the counters");

int32_t ReadWord(const void* block, int word) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(block) + word * 4, sizeof v);
    return v;
}

void WriteWord(void* block, int word, int32_t v) { std::memcpy(static_cast<uint8_t*>(block) + word * 4, &v, sizeof v); }

VRect OnePixelAtFilterCorner() {
    const VRect filter = HostFilterRect();
    return VRect{filter.top, filter.left, filter.top + 1, filter.left + 1};
}

uint32_t CurrentRunMode() { return parameterBlock ? parameterBlock->runMode : RunModeHost; }

}  // namespace

void ConfigureHostRow(PluginData* data) {
    SetWorkingSize(data, workingRect, 1);
    const int32_t top = workingRect.top;
    const int32_t height = data->workingHeight;

    VRect in = workingRect;
    VRect out = workingRect;
    VRect mask = OnePixelAtFilterCorner();
    const int32_t row = std::max(0, std::min(data->bandRow, height - 1));
    in.top = out.top = top + row;
    in.bottom = out.bottom = top + row + 1;

    int32_t maskFirst = 0, maskLast = 0;
    if (HasMask()) {
        mask = workingRect;
        if (mask.bottom <= mask.top) mask.bottom = mask.top + 1;
        maskFirst = mask.top - top;
        maskLast = mask.bottom - top - 1;
    }
    if (!data->maskWanted) mask = OnePixelAtFilterCorner();
    RequestAllPlanes(1, -1);
    data->maskBandFirst = maskFirst;
    data->maskBandLast = maskLast;
    data->inBandFirst = in.top - top;
    data->inBandLast = in.bottom - top - 1;
    if (CurrentRunMode() == RunModeRenderOnly) {
        const VRect& stored = data->storedFilterRect;
        mask = VRect{stored.top, stored.left, stored.top, stored.left};
    }
    SetHostInRect(in);
    SetHostOutRect(out);
    SetHostMaskRect(mask);
}

void RestoreHostRects(const SavedHostState& state) {
    SetHostInRect(state.inRect);
    SetHostOutRect(state.outRect);
    SetHostMaskRect(state.maskRect);
}

void RestoreHostRectsForMode(const SavedHostState& state, PluginData* data) {
    RestoreHostRects(state);
    if (CurrentRunMode() == RunModePreview) {
        BandLimitsToWorkingRows(data);
    } else {
        ComputeBandLimits(data, HostFilterRect().top);
    }
}

void BandLimitsToWorkingRows(PluginData* data) {
    data->maskBandFirst = data->inBandFirst = data->workingBox.firstRow;
    data->maskBandLast = data->inBandLast = data->workingBox.lastRow;
}

void SetWorkingRectToFilterRect() { workingRect = HostFilterRect(); }

void ReportProgressThrottled(void* /*unused*/, int32_t done, int32_t total) {
    if (CurrentRunMode() != RunModeHost) return;
    void* block = pluginData ? pluginData->workBlock : nullptr;
    if (!block) {
        ReportProgress(done, total);  // nothing to count in
        return;
    }
    int32_t calls = ReadWord(block, ProgressCallCountWord) & 15;
    if (int64_t{done} - ReadWord(block, ProgressLastDoneWord) >= 5) calls = 0;
    if (calls == 0 || done == 0) ReportProgress(done, total);
    WriteWord(block, ProgressCallCountWord, calls + 1);
    WriteWord(block, ProgressLastDoneWord, done);
}

void ReportProgressOf(void* /*unused*/, int32_t done, int32_t total) { ReportProgress(done, total); }

void EnsureParameterBlock(int32_t create) {
    FilterRecord* record = HostFilterRecord();
    if (create == 0 || !record || record->parameters) return;
    Handle handle = NewHostHandle(static_cast<int32_t>(sizeof(ParameterBlock)));
    if (!handle) {
        SetFailure(memFullErr, StepCodeParameterHandleAlloc);
        return;
    }
    record->parameters = handle;
    MarkNewParameterHandle(handle);
    if (!pluginData) return;  // the next lock of both blocks gives it its clean state
    LockPluginBlocks();
    if (BlocksLocked()) InitRunAtPrepare();
}

intptr_t ShowMemoryAlert() { return ShowAlert(TW_DIALOG_NOT_ENOUGH_MEMORY); }

intptr_t OpenAddress(const char* text) {
    constexpr intptr_t FileNotFound = 2;
    if (!text) return FileNotFound;
    for (int i = 0; i < 8; ++i) {
        if (text[i] == '\0') return FileNotFound;
    }
    return PlatformOpenWebAddress(text + 8);
}

void OpenMakerSecondPage() { PlatformOpenWebAddress(TW_WEB_SECOND_PAGE); }

bool IsAffpHost() { return HostFilterRecord()->hostSig == AffinitySignature; }
bool HasAdvanceStateAlt() { return HasAdvanceState(); }
bool HostSupportsSampling() { return HostFilterRecord()->samplingSupport != 0; }

bool CanDisplayPixels() {
    const FilterRecord* record = HostFilterRecord();
    return record->advanceState != nullptr && record->displayPixels != nullptr;
}

bool IsNonZero(int32_t value) { return value != 0; }
bool IsInfinite(double x) { return std::isinf(x); }
bool IsNaNFloat(float x) { return std::isnan(static_cast<double>(x)); }

void ZeroBytes(void* pointer, int32_t count) {
    if (pointer && count > 0) std::memset(pointer, 0, static_cast<size_t>(count));
}

bool ReturnFalse() { return false; }
bool ReturnTrue() { return true; }
int32_t ReturnZero() { return 0; }
