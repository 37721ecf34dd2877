#include "shell/RunState.h"

#include <algorithm>
#include <cstring>

#include "platform/MemoryRoutines.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"

namespace {

int32_t Width(const VRect& r) { return r.right - r.left; }
int32_t Height(const VRect& r) { return r.bottom - r.top; }

// Row-buffer sizes: products of host sizes, kept in range for hosts outside the advertised
// maximum image size.
int32_t ClampedBytes(int64_t bytes) { return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX)); }

void ClearRunBufferPointers(PluginData* data) {
    data->rowBuffer = nullptr;
    for (void*& scratch : data->scratchBuffers) scratch = nullptr;
    data->workBlock = nullptr;
    ConstructImagePyramid(&data->sourceImage);
}

// No phase runs until a pass starts one; the pyramid build of the import comes before it.
void InitProgressPhases(ParameterBlock* block) {
    block->progressPhase = -1;
    block->progressPhaseCount = 1;
}

}  // namespace

VRect GetWorkingRect() { return workingRect; }
void SetWorkingRect(const VRect& rect) { workingRect = rect; }
void RestoreWorkingRect(const VRect& rect) { workingRect = rect; }

void SwapWorkingRect(VRect* old, const VRect& rect) {
    *old = workingRect;
    workingRect = rect;
}

void SetWorkingSize(PluginData* data, const VRect& rect, int32_t samplingFactor) {
    workingRect = rect;
    parameterBlock->samplingFactor = samplingFactor;
    data->workingWidth = Width(rect);
    data->workingHeight = Height(rect);
    data->workingBox = WorkingBox{0, data->workingHeight - 1, 0, data->workingWidth - 1};
}

void UseFilterRect(PluginData* data) {
    workingRect = HostFilterRect();
    parameterBlock->samplingFactor = 1;
    ConfigureHostRegion(data, 1);
}

void ConfigureHostRegion(PluginData* data, int32_t samplingFactor) {
    SetWorkingSize(data, workingRect, samplingFactor);
    SetHostInRect(workingRect);
    SetHostOutRect(workingRect);
    if (HasMask() && data->maskWanted) {
        SetHostMaskRect(workingRect);
    } else {
        // A one-pixel mask request: the host must get some rectangle, and this one costs nothing.
        VRect filter = HostFilterRect();
        SetHostMaskRect(VRect{filter.top, filter.left, filter.top + 1, filter.left + 1});
    }
    RequestAllPlanes(samplingFactor, -1);
    ComputeBandLimits(data, workingRect.top);
}

void ComputeBandLimits(PluginData* data, int32_t top) {
    VRect mask = HostMaskRect();
    VRect in = HostInRect();
    data->maskBandFirst = mask.top - top;
    data->maskBandLast = mask.bottom - top - 1;
    data->inBandFirst = in.top - top;
    data->inBandLast = in.bottom - top - 1;
}

void ResetPassRegion(PluginData* data) {
    SetProgressPhaseCount(1);
    SetProgressPhase(1);
    SetWorkingSize(data, workingRect, 1);
    parameterBlock->regionOffsetX = 0;
    parameterBlock->regionOffsetY = 0;
}

void ClearHostRects() {
    const VRect empty{0, 0, 0, 0};
    SetHostInRect(empty);
    SetHostOutRect(empty);
    SetHostMaskRect(empty);
}

void SaveHostState(SavedHostState* state) {
    state->regionOffsetX = parameterBlock->regionOffsetX;
    state->regionOffsetY = parameterBlock->regionOffsetY;
    state->runMode = parameterBlock->runMode;
    state->inRect = HostInRect();
    state->outRect = HostOutRect();
    state->maskRect = HostMaskRect();
    state->samplingFactor = parameterBlock->samplingFactor;
}

void RestoreHostState(const SavedHostState& state) {
    parameterBlock->regionOffsetX = state.regionOffsetX;
    parameterBlock->regionOffsetY = state.regionOffsetY;
    parameterBlock->runMode = state.runMode;
    SetHostInRect(state.inRect);
    SetHostOutRect(state.outRect);
    SetHostMaskRect(state.maskRect);
    parameterBlock->samplingFactor = state.samplingFactor;
}

void InitNewParameterBlock(ParameterBlock* block) {
    *block = ParameterBlock{};
    block->blendMode = 1;
    block->samplingFactor = 1;
    block->runMode = RunModeHost;
    InitProgressPhases(block);
}

void InitNewPluginData(PluginData* data) { *data = PluginData{}; }

void InitRunAtPrepare() {
    // No buffers are held at prepare: the pointers are cleared, nothing is freed.
    ClearRunBufferPointers(pluginData);
    parameterBlock->samplingFactor = 1;
    parameterBlock->runMode = RunModeHost;
    parameterBlock->blendMode = 1;
    InitProgressPhases(parameterBlock);
}

void StoreFilterRect(PluginData* data) {
    SetBufferSpace(0);
    data->storedFilterRect = HostFilterRect();
    workingRect = data->storedFilterRect;
    parameterBlock->samplingFactor = 1;
}

void SetDefaultBufferSizes(PluginData* data) {
    int64_t w = Width(data->storedFilterRect);
    int64_t h = Height(data->storedFilterRect);
    int64_t rows = std::max({2 * (std::max(w, h) + 4), 3 * (w + 728), int64_t{4}});
    data->rowBufferSize = ClampedBytes(rows * 64);
    SetBufferSpace(0);
}

void ResetRunStateAtPrepare(PluginData* /*data*/) {
    aboutBoxOpen = 0;
    SeedCRandomFromClock();
}

void InitRunAtStart(PluginData* data) {
    ConstructImagePyramid(&data->sourceImage);
    parameterBlock->sourceLoaded = 0;
    SeedRule30Tables(&data->rule30Tables);
}

bool AllocateRunBuffers(PluginData* data) {
    ClearRunBufferPointers(data);
    data->rowBuffer = AllocBlock(static_cast<size_t>(std::max(data->rowBufferSize, 0)), nullptr, nullptr);
    for (void*& scratch : data->scratchBuffers) scratch = AllocBlock(ScratchBufferSize, nullptr, nullptr);
    data->workBlock = AllocBlock(WorkBlockSize, nullptr, nullptr);
    if (data->workBlock) std::memset(data->workBlock, 0, WorkBlockSize);  // counters start from zero
    // Only the first scratch buffer is tested: nothing reads any of them.
    if (data->rowBuffer && data->scratchBuffers[0] && data->workBlock) return true;
    FreeRunBuffers(data);
    SetFailure(ResultRunBuffersFailed, StepCodeRunBuffersAlloc);
    ClearHostRects();
    return false;
}

void FreeRunBuffers(PluginData* data) {
    FreeBlock(&data->rowBuffer, nullptr, nullptr);
    for (void*& scratch : data->scratchBuffers) FreeBlock(&scratch, nullptr, nullptr);
    FreeBlock(&data->workBlock, nullptr, nullptr);
    ReleaseImagePyramid(&data->sourceImage);
}

void EndRun(PluginData* data) { FreeRunBuffers(data); }

void EnsureRowBuffer(PluginData* data) {
    UseFilterRect(data);
    int32_t needed = ClampedBytes((int64_t{Width(workingRect)} + 4) * 64);
    if (needed <= data->rowBufferSize) return;
    FreeBlock(&data->rowBuffer, nullptr, nullptr);
    data->rowBufferSize = needed;
    data->rowBuffer = AllocBlock(static_cast<size_t>(needed), nullptr, nullptr);
    if (!data->rowBuffer) SetFailure(userCanceledErr, StepCodeRowBufferAlloc);
}
