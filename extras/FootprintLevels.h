// The pyramid level for a sampling footprint given as three normalised positions: the
// position (u, v) and its two neighbours (ua, va) and (ub, vb). Coordinate differences are
// folded into [0, 0.5] before they are scaled by the level-0 size, so two positions on
// either side of the unit square's edge count as close (the texture repeats).
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// The caller's cache of the last level chosen; locked (1) keeps that level.
struct FootprintLevelCache {
    float level;
    int32_t locked;
};

// A whole level: the floor of log2 of the footprint shrunk by half the blur, at most the
// image's footprintLevelLimit; 0 for a footprint of a pixel or less. ua = -1 (no first
// neighbour) or a locked cache gives the cached level.
int32_t FootprintLevelCached(float ua, float va, float ub, float vb, float u, float v, const ImagePyramid* image,
                             float blur, FootprintLevelCache* cache);
// A fractional level: log2 of the footprint, at most lastLevel; 0 for a footprint of a pixel
// or less and when ua is -1.
float FootprintLevelContinuous(float ua, float va, float ub, float vb, float u, float v, const ImagePyramid* image);
