// The run buffers of a start, the working rectangle of a pass and the host state a pass
// restores; the kept records themselves are in shell/KeptRecords.h.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"
#include "shell/KeptRecords.h"

// What a pass changes of the host's request and gives back when it ends.
struct SavedHostState {
    VRect inRect;
    VRect outRect;
    VRect maskRect;
    int32_t samplingFactor;
    int32_t regionOffsetX;
    int32_t regionOffsetY;
    uint32_t runMode;
};

// Working rectangle and host region.
VRect GetWorkingRect();
void SetWorkingRect(const VRect& rect);
void RestoreWorkingRect(const VRect& rect);
void SwapWorkingRect(VRect* old, const VRect& rect);
void SetWorkingSize(PluginData* data, const VRect& rect, int32_t samplingFactor);
void UseFilterRect(PluginData* data);
void ConfigureHostRegion(PluginData* data, int32_t samplingFactor);
void ComputeBandLimits(PluginData* data, int32_t top);
void ResetPassRegion(PluginData* data);
void ClearHostRects();

// Saved host state.
void SaveHostState(SavedHostState* state);
void RestoreHostState(const SavedHostState& state);

// A block the host has just created: no buffers, no images, no progress phase running.
void InitNewParameterBlock(ParameterBlock* block);
void InitNewPluginData(PluginData* data);

// Initialisers of prepare and start.
void InitRunAtPrepare();
void StoreFilterRect(PluginData* data);
void SetDefaultBufferSizes(PluginData* data);
void ResetRunStateAtPrepare(PluginData* data);
void InitRunAtStart(PluginData* data);

// Run buffers.
bool AllocateRunBuffers(PluginData* data);
void FreeRunBuffers(PluginData* data);
void EndRun(PluginData* data);
void EnsureRowBuffer(PluginData* data);
