#include "extras/LineFilterLaunchers.h"

#include <algorithm>

#include "engine/jobs/JobRunner.h"
#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "shell/JobHostServices.h"

namespace {

// A reduction needs the image's pixels and a coarser level to write.
bool HasCoarserLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level < image->lastLevel && level + 1 < PyramidMaxLevels;
}

void RunLevelReduce(ImagePyramid* image, int32_t level, JobKind kind) {
    // From the cleared record, as the pyramid build's own reduction starts.
    JobParams params{};
    params.sigma = 1.0f;
    params.image = image;
    params.level = level;
    params.region = GetLevelRect(image, level + 1);
    RunJob(kind, TilePlanMode::TilePlanTiles, params, ShellJobHost());
}

JobParams LineParams(ImagePyramid* image, VRect region, int32_t level, int32_t radiusBefore, int32_t radiusAfter) {
    JobParams params;
    InitJobParams(&params, nullptr);
    params.filterImage = image;
    params.region = region;
    params.filterLevel = level;
    params.radiusBefore = radiusBefore;
    params.radiusAfter = radiusAfter;
    return params;
}

// The batch of a line kind; false for a kind that is not one.
bool RunLineKind(JobKind kind, const JobParams& params) {
    switch (kind) {
        case JobKind::JobKindBoxRows:
        case JobKind::JobKindGaussianRows:
            RunJob(kind, TilePlanMode::TilePlanRowBands, params, ShellJobHost());
            return true;
        case JobKind::JobKindBoxColumns:
        case JobKind::JobKindGaussianColumns:
            RunJob(kind, TilePlanMode::TilePlanColumnBands, params, ShellJobHost());
            return true;
        case JobKind::JobKindBoxColumnsAlt:
            // Columns cut into bands of rows: every band is filtered on its own.
            RunJob(JobKind::JobKindBoxColumns, TilePlanMode::TilePlanRowBands, params, ShellJobHost());
            return true;
        default:
            return false;
    }
}

}  // namespace

void RunLineFilterJobs(JobKind kind, ImagePyramid* image, VRect region, int32_t level, int32_t radiusBefore,
                       int32_t radiusAfter, int32_t lineMode, float sigma) {
    JobParams params = LineParams(image, region, level, radiusBefore, radiusAfter);
    params.lineMode = lineMode;
    params.sigma = sigma;
    RunLineKind(kind, params);
}

void RunBoxFilterJob(JobKind kind, ImagePyramid* image, VRect region, int32_t level, int32_t radiusBefore,
                     int32_t radiusAfter) {
    if (kind != JobKind::JobKindBoxRows && kind != JobKind::JobKindBoxColumns && kind != JobKind::JobKindBoxColumnsAlt)
        return;
    RunLineKind(kind, LineParams(image, region, level, radiusBefore, radiusAfter));
}

void GaussianBlur(ImagePyramid* image, int32_t level, const VRect& region, float size) {
    JobParams params = LineParams(image, region, level, 0, 0);
    params.lineMode = 0;
    params.sigma = size * 0.5f;
    RunJob(JobKind::JobKindGaussianRows, TilePlanMode::TilePlanRowBands, params, ShellJobHost());
    RunJob(JobKind::JobKindGaussianColumns, TilePlanMode::TilePlanColumnBands, params, ShellJobHost());
}

void RunLevelReduceJobAlt(ImagePyramid* image, int32_t level) {
    if (!HasCoarserLevel(image, level)) return;
    RunLevelReduce(image, level,
                   image->weightedReduce != 0 ? JobKind::JobKindPyramidReduceFloat : JobKind::JobKindPyramidReduce);
}

void ReduceOneLevel(ImagePyramid* image, int32_t level) { RunLevelReduceJobAlt(image, level); }

void RunFloatLevelReduceJob(ImagePyramid* image, int32_t level) {
    if (!HasCoarserLevel(image, level)) return;
    RunLevelReduce(image, level, JobKind::JobKindPyramidReduceFloat);
}

void NextLevelRect(const ImagePyramid* image, int32_t level, VRect* rect) {
    if (!image || !rect || level < 0 || level >= image->lastLevel || level + 1 >= PyramidMaxLevels) return;
    rect->left = std::max(rect->left / 2 - 2, 0);
    rect->top = std::max(rect->top / 2 - 2, 0);
    rect->right = std::min(rect->right / 2 + 2, image->levelWidth[level + 1]);
    rect->bottom = std::min(rect->bottom / 2 + 2, image->levelHeight[level + 1]);
}
