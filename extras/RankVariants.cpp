#include "extras/RankVariants.h"

#include <algorithm>

#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "shell/JobHostServices.h"

void RunRankEqualiseJob(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t radius,
                        VRect region) {
    JobParams params;
    InitJobParams(&params, nullptr);
    params.filterImage = source;
    params.destImage = destination;
    params.filterLevel = level;
    params.rankRadius = radius;
    params.region = region;
    RunJob(JobKind::JobKindRankEqualise, TilePlanMode::TilePlanRowBands, params, ShellJobHost());
}

void RankEqualiseLevel(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t radius) {
    if (source == nullptr || destination == nullptr || source == destination) return;
    if (level < 0 || level > source->lastLevel || level > destination->lastLevel) return;
    const int32_t width = source->levelWidth[level];
    const int32_t height = source->levelHeight[level];
    const int32_t r = std::max(std::clamp(radius, 1, 200), RankRadiusMin);

    RankState state{};
    ClearRankState(&state);
    AllocRankState(&state, width, radius, source->bytesPerPixel);
    const bool eightBit = source->pixelType == PixelType::PixelTypeGray8 || source->pixelType == PixelType::PixelTypeRgba8;
    for (int32_t y = 0; y < height; ++y) {
        if (eightBit)
            RankEqualiseRow8(source, destination, level, y, r, 0, width, &state);
        else
            RankEqualiseRow16(source, destination, level, y, r, 0, width, &state);
    }
    FreeRankState(&state);
}

void ResetRankState(RankState* state) { ClearRankState(state); }
