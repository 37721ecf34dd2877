// The layer's import into the source image: once per start, before any fill work.
#pragma once

struct PluginData;

// Makes the source image of the stored filter rectangle's size and loads the layer into it,
// unless this start has loaded it already. A source image that cannot be allocated ends the
// run with ResultSourceImageFailed.
void EnsureSourceLoaded(PluginData* data);
