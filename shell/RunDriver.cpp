#include "shell/RunDriver.h"

#include "engine/EditionSettings.h"
#include "engine/fields/ColourBleed.h"
#include "engine/render/EditionHooks.h"
#include "engine/render/TileRenderJob.h"
#include "shell/HostRecordAccess.h"
#include "shell/JobHostServices.h"
#include "shell/ModuleGlobals.h"
#include "shell/PendingSteps.h"
#include "shell/RunServices.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"

void RunFilterOnHost() { RunFilter(RunModeHost, nullptr); }

void RunFilter(uint32_t runMode, void* argument) {
    PluginData* data = pluginData;
    parameterBlock->runMode = runMode;
    EnsureSourceLoaded(data);
    // Without a complete source image (allocation, a host read or the pyramid build failed,
    // or the user cancelled) there is nothing to fill.
    if (GetResult() != noErr) return;
    parameterBlock->runMode = runMode;  // the import restores the host state, run mode included

    SavedHostState saved;
    SaveHostState(&saved);
    VRect savedRect;
    if (runMode == RunModePreview) {
        SwapWorkingRect(&savedRect, data->previewRect);
        ConfigureHostRegion(data, parameterBlock->samplingFactor);
    } else if (runMode == RunModeRenderOnly) {
        SwapWorkingRect(&savedRect, data->storedFilterRect);
        UseFilterRect(data);
        ResetPassRegion(data);
    } else {
        SwapWorkingRect(&savedRect, HostFilterRect());
        UseFilterRect(data);
        ResetPassRegion(data);
    }

    // From here on the result word is not tested: a cancel or a missing row buffer makes the
    // render batch write nothing, and the fill images must still be released and the host's
    // rectangles given back.
    FinishPass(savedRect, saved, argument);
}

void FinishPass(const VRect& savedRect, const SavedHostState& savedState, void* argument) {
    PluginData* data = pluginData;
    PrepareFill(data);
    const RunSettings run = CurrentRunSettings();
    RunRenderPass(argument, run, ShellJobHost());
    EndProgressPhases();
    ReleaseFillImages(data);
    RestoreWorkingRect(savedRect);
    RestoreHostState(savedState);
}

void PrepareFill(PluginData* data) {
    EnsureRowBuffer(data);
    data->maskWanted = 0;
    data->bandRow = 0;
    BuildFillField(&data->sourceImage);
    if (!FillFieldBuildsOpacityMask) {
        parameterBlock->opacityMask = nullptr;
        parameterBlock->opacityMask = BuildOpacityMask(&data->sourceImage);
    }
    BleedPyramidColour(&data->sourceImage, 3);
    data->maskWanted = 1;
}
