// The run driver: one whole filter pass inside the start call, and the fill preparation.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

struct PluginData;
struct SavedHostState;

// A host run: the filter rectangle, written back to the host tile by tile.
void RunFilterOnHost();
// One pass in the given run mode; the argument goes to the render jobs (the preview buffer
// of a preview run, null otherwise).
void RunFilter(uint32_t runMode, void* argument);
// The second half of a pass, once the working rectangle is set: the fill prepared, the render
// pass, the progress phases ended, the fill images released, the working rectangle and the
// host's state given back.
void FinishPass(const VRect& savedRect, const SavedHostState& savedState, void* argument);
// The edition's analysis of the layer, its opacity mask and the colour bleed of the source.
void PrepareFill(PluginData* data);
