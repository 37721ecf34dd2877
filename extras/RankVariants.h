// The local rank equaliser outside a filter run: the launcher of its band jobs, a serial form
// over a whole level on the calling thread, and the second entry that clears a rank state.
// Source and destination are gray images of the same geometry; see engine/filters/RankEqualiser.h
// for what a row computes.
#pragma once

#include <cstdint>

#include "engine/filters/RankEqualiser.h"
#include "pluginapi/PluginApi.h"

// Equalises `region` of a level of `source` into `destination` as rank jobs over bands of 64
// rows, through the job runner and the host's side of the current call. Returns when every
// job has finished.
void RunRankEqualiseJob(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t radius,
                        VRect region);

// The same over the whole level, one row after another on the calling thread, with the radius
// clamped to [2, 200]. Nothing is written when the source is its own destination (the window
// would read pixels already replaced), or for a missing image or level.
void RankEqualiseLevel(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t radius);

// No blocks: a later free is harmless.
void ResetRankState(RankState* state);
