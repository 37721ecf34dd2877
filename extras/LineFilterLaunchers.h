// Launchers of the line-filter jobs and of the level reductions, as the 32-bit module carries
// them beside the edition's own blur: each fills a job's parameters and hands one batch (or
// two, one after the other) to the job runner on the calling thread, which must be the
// host's. No entry point reaches them.
#pragma once

#include <cstdint>

#include "engine/jobs/TilePlan.h"
#include "pluginapi/PluginApi.h"

struct ImagePyramid;

// One batch of a line-filter kind over a region of a level: the row kinds (box -1002,
// Gaussian -1005) in bands of 64 rows, the column kinds (-1003, -1006) in bands of 64
// columns. Kind -1004 runs the column box filter in bands of 64 rows, so each band is
// filtered on its own and a column shows a seam at every band boundary. Other kinds: nothing.
void RunLineFilterJobs(JobKind kind, ImagePyramid* image, VRect region, int32_t level, int32_t radiusBefore,
                       int32_t radiusAfter, int32_t lineMode, float sigma);
// The same for the three box kinds only, in the default line mode.
void RunBoxFilterJob(JobKind kind, ImagePyramid* image, VRect region, int32_t level, int32_t radiusBefore,
                     int32_t radiusAfter);
// The recursive Gaussian of width size / 2 over a region: rows, then columns.
void GaussianBlur(ImagePyramid* image, int32_t level, const VRect& region, float size);

// Reduces level into level + 1 as one batch of reduction jobs over the whole coarser level
// (the float reduction when the image asks for it); nothing without such a level.
void RunLevelReduceJobAlt(ImagePyramid* image, int32_t level);
void ReduceOneLevel(ImagePyramid* image, int32_t level);
// As RunLevelReduceJobAlt, always with the float reduction.
void RunFloatLevelReduceJob(ImagePyramid* image, int32_t level);

// The part of level + 1 that a change inside rect (in level coordinates) reaches: halved,
// widened by 2 on each side, kept inside level + 1.
void NextLevelRect(const ImagePyramid* image, int32_t level, VRect* rect);
