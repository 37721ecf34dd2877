#include "extras/FootprintLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "extras/ScalarRoutines.h"

namespace {

// An absolute coordinate difference folded across the edge of the unit square.
float Fold(float d) { return d <= 0.5f ? d : 1.0f - d; }

// The mean of the two neighbours' larger scaled, folded differences, in level-0 texels.
float FootprintExtent(float ua, float va, float ub, float vb, float u, float v, const ImagePyramid* image) {
    const float w = static_cast<float>(image->levelWidth[0]);
    const float h = static_cast<float>(image->levelHeight[0]);
    const float m1 = std::max(w * Fold(std::fabs(u - ua)), h * Fold(std::fabs(v - va)));
    const float m2 = std::max(w * Fold(std::fabs(u - ub)), h * Fold(std::fabs(v - vb)));
    return m1 + (m2 - m1) * 0.5f;
}

}  // namespace

int32_t FootprintLevelCached(float ua, float va, float ub, float vb, float u, float v, const ImagePyramid* image,
                             float blur, FootprintLevelCache* cache) {
    if (ua == -1.0f || cache->locked == 1) return TruncSaturated(cache->level);
    const float m = FootprintExtent(ua, va, ub, vb, u, v, image);
    if (!(m > 1.0f)) {  // a NaN footprint counts as a pixel
        cache->level = 0.0f;
        return 0;
    }
    const float shrunk = (1.0f - 0.5f * blur) * m;
    uint32_t bits;
    std::memcpy(&bits, &shrunk, sizeof bits);
    const int32_t e = FloatExponent(bits);
    const int32_t level = e >= 0 ? std::min(e, image->footprintLevelLimit) : 0;
    cache->level = static_cast<float>(level);
    return level;
}

float FootprintLevelContinuous(float ua, float va, float ub, float vb, float u, float v, const ImagePyramid* image) {
    if (ua == -1.0f) return 0.0f;
    const float m = FootprintExtent(ua, va, ub, vb, u, v, image);
    if (!(m > 1.0f)) return 0.0f;
    return std::min(std::log2(m), static_cast<float>(image->lastLevel));
}
