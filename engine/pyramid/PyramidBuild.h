// The pyramid build: every coarser level of an image computed from the one before it by a
// 6 x 6 low-pass kernel and decimation by two, each level as one batch of parallel jobs.
#pragma once

#include <cstdint>

#include "engine/jobs/TilePlan.h"
#include "pluginapi/PluginApi.h"

struct ImagePyramid;
struct JobHost;

// Weights of the fine pixels (2X - 2 + i, 2Y - 2 + j) around coarse pixel (X, Y), row j
// first. They sum to 1640; the corners are 0, so 32 fine pixels contribute.
extern const int32_t ReduceKernel6x6[6][6];

// Builds levels 1 to lastLevel from level 0; nothing for an image without a pyramid. The
// host's side of the job runner comes with it.
void BuildPyramid(ImagePyramid* image, const JobHost& host);
// Reduces level into level + 1 as one batch of jobs; returns when the level is complete.
void RunLevelReduceJob(ImagePyramid* image, int32_t level, const JobHost& host);

// The body of a level job: the pixels of level + 1 inside rect (clamped to that level) from
// level. The float variant samples level bilinearly at the kernel's tap centres.
void PyramidReduce(ImagePyramid* image, int32_t level, VRect rect);
void PyramidReduceFloat(ImagePyramid* image, int32_t level, VRect rect);
// A job of either level-reduction kind, as the job dispatch runs it over the job's rect:
// true once it has run; false for any other kind, which it leaves alone.
bool RunReductionJobKind(JobKind kind, const JobParams& params, const VRect& rect);

// Writes value into every pixel of a single-channel float level, frame included.
void FillLevel(ImagePyramid* image, int32_t level, float value);
