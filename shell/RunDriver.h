// The run driver: one whole filter pass inside the start call, and the fill preparation.
#pragma once

#include <cstdint>

struct PluginData;

// A host run: the filter rectangle, written back to the host tile by tile.
void RunFilterOnHost();
// One pass in the given run mode; the argument goes to the render jobs (the preview buffer
// of a preview run, null otherwise).
void RunFilter(uint32_t runMode, void* argument);
// The edition's analysis of the layer, its opacity mask and the colour bleed of the source.
void PrepareFill(PluginData* data);
