#include "extras/RunModePasses.h"

#include "engine/render/EditionHooks.h"
#include "engine/render/TileRenderJob.h"
#include "extras/HostFramework.h"
#include "extras/PreviewReaders.h"
#include "shell/JobHostServices.h"
#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/RunDriver.h"
#include "shell/RunServices.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"

void RunPreviewPass(void* argument) { RunFilter(RunModePreview, argument); }

void RunRenderOnlyPass(PluginData* data) {
    ResetPassRegion(data);
    EnsureSourceLoaded(data);
    // Without a source image there is nothing to prepare; the run itself stops there too.
    if (GetResult() != noErr) return;
    SetWorkingRect(data->storedFilterRect);
    SetWorkingSize(data, GetWorkingRect(), 1);
    PrepareFill(data);
    data->maskWanted = 1;
    // The run prepares the fill once more and its fill-field step does not free what it
    // finds in the slots: hand this preparation's images back first.
    ReleaseFillImages(data);
    RunFilter(RunModeRenderOnly, nullptr);
}

void LoadPreviewSource(PreviewBuffer* buffer) {
    SizePreviewBuffer(buffer);
    RequestRegion(VRect{0, 0, buffer->height, buffer->rowStride});
    ReadPreviewPlanes(buffer);
}

double UnitScale() { return 1.0; }

void RequestRegionOf(VRect rect) { RequestRegion(rect); }
