// Starters of the two run modes besides the host's: the preview pass, which renders the
// preview rectangle into the 8-bit preview buffer over a grey checkerboard, and the
// render-only pass, which renders the stored filter rectangle and asks the host for nothing
// and stores nothing. Also the preview buffer's loader; the second half of a run,
// `FinishPass`, is the run driver's own (shell/RunDriver.h). Host's thread, with both blocks
// locked.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"
#include "shell/RunDriver.h"

struct PluginData;
struct PreviewBuffer;

// A run in preview mode; the argument (the preview buffer) goes to the render jobs.
void RunPreviewPass(void* argument);
// Loads the source, prepares the fill on the stored filter rectangle and runs the pass in
// render-only mode. The preparation's own fill images are released before the run prepares
// them again, so none is lost.
void RunRenderOnlyPass(PluginData* data);
// Sizes the buffer from the preview rectangle (its bytes must have been allocated for a
// rectangle of the same size), asks the host for that region and reads it plane by plane.
void LoadPreviewSource(PreviewBuffer* buffer);

// The scale of one unit: 1.0.
double UnitScale();
// Asks the host for the region, as the source import does.
void RequestRegionOf(VRect rect);
