// The module's one exported entry point and the handlers of the host's selectors.
#include <algorithm>

#include "platform/Platform.h"
#include "pluginapi/PluginApi.h"
#include "shell/AboutBox.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/PluginEntry.h"
#include "shell/RunDriver.h"
#include "shell/RunState.h"

Handle NewHostHandle(int32_t size) {
    HandleProcs* procs = HostFilterRecord()->handleProcs;
    return procs && procs->newProc ? procs->newProc(size) : nullptr;
}

Ptr LockHostHandle(Handle handle) {
    HandleProcs* procs = HostFilterRecord()->handleProcs;
    return procs && procs->lockProc ? procs->lockProc(handle, 1) : nullptr;
}

void UnlockHostHandle(Handle handle) {
    HandleProcs* procs = HostFilterRecord()->handleProcs;
    if (procs && procs->unlockProc) procs->unlockProc(handle);
}

Handle DataHandle() { return reinterpret_cast<Handle>(*hostDataSlot); }

bool BlocksLocked() { return parameterBlock != nullptr && pluginData != nullptr; }

namespace {

// Rectangles of documents beyond 32,767 pixels a side exist only in the big-document block.
void UseBigDocumentCoordinates() {
    if (BigDocumentStruct* big = HostFilterRecord()->bigDocumentData) big->PluginUsing32BitCoordinates = 1;
}

// Blocks the host has created for us and we have not yet written: they hold whatever the
// host's memory held until the first lock gives them a clean state.
Handle newParameterHandle = nullptr;
Handle newDataHandle = nullptr;

}  // namespace

void MarkNewParameterHandle(Handle handle) { newParameterHandle = handle; }
void MarkNewDataHandle(Handle handle) { newDataHandle = handle; }

void LockPluginBlocks() {
    FilterRecord* record = HostFilterRecord();
    if (!record->parameters || *hostDataSlot == 0) {
        SetFailure(filterBadParameters, StepCodeHandleMissing);
        return;
    }
    parameterBlock = reinterpret_cast<ParameterBlock*>(LockHostHandle(record->parameters));
    pluginData = reinterpret_cast<PluginData*>(LockHostHandle(DataHandle()));
    if (!parameterBlock || !pluginData) {
        SetFailure(memFullErr, StepCodeLockFailed);
        parameterBlock = nullptr;
        pluginData = nullptr;
        return;
    }
    if (record->parameters == newParameterHandle) {
        InitNewParameterBlock(parameterBlock);
        newParameterHandle = nullptr;
    }
    if (DataHandle() == newDataHandle) {
        InitNewPluginData(pluginData);
        newDataHandle = nullptr;
    }
}

namespace {

// Creates whichever host-kept block is missing; both are attempted whatever the first did.
void CreateMissingBlocks() {
    FilterRecord* record = HostFilterRecord();
    if (!record->parameters) {
        record->parameters = NewHostHandle(static_cast<int32_t>(sizeof(ParameterBlock)));
        if (record->parameters) {
            MarkNewParameterHandle(record->parameters);
        } else {
            SetFailure(memFullErr, StepCodeParameterBlockAlloc);
        }
    }
    if (*hostDataSlot == 0) {
        Handle handle = NewHostHandle(static_cast<int32_t>(sizeof(PluginData)));
        if (handle) {
            *hostDataSlot = reinterpret_cast<intptr_t>(handle);
            MarkNewDataHandle(handle);
        } else {
            SetFailure(memFullErr, StepCodeDataBlockAlloc);
        }
    }
}

// Creates the missing blocks, then locks them when that succeeded and sets the preview
// defaults.
void CreateAndLockBlocks() {
    CreateMissingBlocks();
    if (GetResult() != noErr) return;
    LockPluginBlocks();
    if (!BlocksLocked()) return;
    pluginData->previewRect = VRect{0, 0, 0, 0};
    pluginData->previewScale = 1.0f;
}

void OnParameters() { CreateAndLockBlocks(); }

// Tells the host how much memory it may keep for itself: the planes of a 256 x 256 region
// at two bytes a sample.
void LowerHostMemoryAllowance() {
    FilterRecord* record = HostFilterRecord();
    VRect filter = HostFilterRect();
    int64_t width = filter.right - filter.left;
    int64_t height = filter.bottom - filter.top;
    int64_t planes = GetPlanes() + (GetMaskData() ? 1 : 0);
    int32_t budget = static_cast<int32_t>(planes * std::min<int64_t>(height, 256) * std::min<int64_t>(width, 256) * 2);
    if (record->maxSpace > budget) record->maxSpace = budget;
}

void OnPrepare() {
    if (HostFilterRecord()->parameters && *hostDataSlot != 0) {
        LockPluginBlocks();
    } else {
        CreateAndLockBlocks();
    }
    SetBufferSpace(0);
    LowerHostMemoryAllowance();
    if (!BlocksLocked()) return;
    InitRunAtPrepare();
    StoreFilterRect(pluginData);
    SetDefaultBufferSizes(pluginData);
    ResetRunStateAtPrepare(pluginData);
}

void OnStart() {
    LockPluginBlocks();
    if (!BlocksLocked()) return;
    AllocateRunBuffers(pluginData);  // a failure is in the result word; the refusals still run
    InitRunAtStart(pluginData);

    // Every test runs, so the user learns every reason at once.
    FilterRecord* record = HostFilterRecord();
    if (!IsTransparencyEditable()) {
        ShowRefusalNoTransparency();
        SetFailure(ResultRefusalShown, StepCodeRefusedTransparency);
    }
    if (!IsProcPresent(record->advanceState)) {
        ShowRefusalOldHost();
        SetFailure(ResultRefusalShown, StepCodeRefusedOldHost);
    }
    if (record->imageMode == plugInModeMultichannel) {
        SetFailure(ResultRefusalShown, StepCodeRefusedMultichannel);
    }
    if (GetResult() != noErr) {
        EndRun(pluginData);
        ClearHostRects();
        return;
    }

    RunFilterOnHost();
    // The host sends no finish after a failed or cancelled start: free the run now.
    if (GetResult() != noErr) EndRun(pluginData);
}

void OnContinue() { ClearHostRects(); }

void OnFinish() {
    LockPluginBlocks();
    if (BlocksLocked()) EndRun(pluginData);
}

}  // namespace

void UnlockPluginBlocks() {
    if (*hostDataSlot != 0) UnlockHostHandle(DataHandle());
    if (Handle parameters = HostFilterRecord()->parameters) UnlockHostHandle(parameters);
}

TW_EXPORT void TW_CDECL PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    hostRecord = record;
    hostDataSlot = data;
    hostResult = result;
    moduleInstance = PlatformModuleInstance();

    if (selector == filterSelectorAbout) {
        // The about box touches neither block, so the blocks of a call it interrupts stay as they are.
        hostBasicSuite = record ? static_cast<AboutRecord*>(record)->sSPBasic : nullptr;
        ShowAboutBox();
        return;
    }
    // Only a lock within this call makes the blocks usable.
    parameterBlock = nullptr;
    pluginData = nullptr;
    if (!record || !data) return;  // nothing to work on
    hostBasicSuite = HostFilterRecord()->sSPBasic;
    UseBigDocumentCoordinates();

    switch (selector) {
        case filterSelectorParameters: OnParameters(); break;
        case filterSelectorPrepare: OnPrepare(); break;
        case filterSelectorStart: OnStart(); break;
        case filterSelectorContinue: OnContinue(); break;
        case filterSelectorFinish: OnFinish(); break;
        default: break;
    }
    UnlockPluginBlocks();
}
