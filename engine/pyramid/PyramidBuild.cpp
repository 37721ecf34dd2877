#include "engine/pyramid/PyramidBuild.h"

#include <algorithm>

#include "engine/jobs/BandWorkers.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

void BuildPyramid(ImagePyramid* image, const JobHost& host) {
    if (image->tapEdgeMode == TapEdgeMode::TapEdgeNoPyramid) return;
    // Each batch returns only when its level is complete, so every level is reduced from a
    // finished one. A cancel is the runner's matter: the later batches cancel themselves.
    for (int32_t level = 0; level < image->lastLevel; ++level) RunLevelReduceJob(image, level, host);
    image->buildState = PyramidState::PyramidStateBuilt;
}

bool RunReductionJobKind(JobKind kind, const JobParams& params, const VRect& rect) {
    switch (kind) {
        case JobKind::JobKindPyramidReduce:
            PyramidReduce(params.image, params.level, rect);
            return true;
        case JobKind::JobKindPyramidReduceFloat:
            PyramidReduceFloat(params.image, params.level, rect);
            return true;
        default:
            return false;
    }
}

void RunLevelReduceJob(ImagePyramid* image, int32_t level, const JobHost& host) {
    JobParams params{};
    params.image = image;
    params.level = level;
    params.region = VRect{0, 0, image->levelHeight[level + 1], image->levelWidth[level + 1]};
    params.sigma = 1.0f;
    RunJob(image->weightedReduce != 0 ? JobKind::JobKindPyramidReduceFloat : JobKind::JobKindPyramidReduce,
           TilePlanMode::TilePlanTiles, params, host);
}

void FillLevel(ImagePyramid* image, int32_t level, float value) {
    level = std::max(0, std::min(level, image->lastLevel - 1));
    const int32_t width = image->levelWidth[level];
    const int32_t height = image->levelHeight[level];
    // Row by row, a tile's stretch of the row at a time; the rows run in bands.
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < width; x += PyramidTileSize) {
                float* row = FloatTexelPointer(x, y, image, level);
                std::fill(row, row + std::min(PyramidTileSize, width - x), value);
            }
        }
    };
    RunRowBandsOnce(0, height, width, rows);
}
