// The transparent regions of the edition benchmarks' layers: photo-like with a hole, a
// cut-away strip and scratches, and a cut-out object, mostly transparent.
#pragma once

#include <cmath>
#include <cstdint>

namespace bench {

// A large hole, a strip cut away along the right edge, and four thin scratches.
inline bool PhotoWithHoles(int32_t x, int32_t y, int32_t n) {
    const double cx = x - n * 0.45, cy = y - n * 0.45;
    if (cx * cx + cy * cy < (n * 0.15) * (n * 0.15)) return true;  // a hole
    if (x > n * 0.88 + n * 0.03 * std::sin(y * 12.0 / n)) return true;  // cut away along the edge
    for (int i = 0; i < 4; ++i) {  // scratches, a few pixels wide
        const double d = (x - n * (0.1 + 0.2 * i)) - (y - n * 0.5) * (0.3 - 0.2 * i);
        if (std::fabs(d) < 1.5 + i && y > n * 0.1 && y < n * 0.9) return true;
    }
    return false;
}

// A vase-like object in the middle third, transparent all around.
inline bool CutOut(int32_t x, int32_t y, int32_t n) {
    const double u = (x - n * 0.5) / (n * 0.16), v = (y - n * 0.5) / (n * 0.3);
    const double bulge = 1.0 - 0.35 * std::cos(v * 3.0);
    return !(std::fabs(v) < 1.0 && std::fabs(u) < bulge);
}

using Shape = bool (*)(int32_t x, int32_t y, int32_t n);

// A benchmark's shape argument: 0 the photo with holes, 1 the cut-out.
inline Shape ShapeOf(int64_t i) { return i == 0 ? PhotoWithHoles : CutOut; }

}  // namespace bench
