#include "engine/fields/DistanceTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

// The unit-speed solution at a pixel from its four neighbours. The rounding points are part
// of the result: the difference, its square and the neighbour sum in float; the root, the
// sum with it and the halving in double.
inline float EikonalCandidate(float left, float right, float up, float down) {
    const float a = std::min(left, right);
    const float b = std::min(up, down);
    const float d = a - b;
    float candidate;
    if (std::fabs(d) >= 1.0f) {
        // min + 1 in double rounded to float equals the float sum: double holds more than
        // twice float's precision, so rounding twice cannot differ from rounding once.
        candidate = std::min(a, b) + 1.0f;
    } else {
        const float d2 = d * d;
        const float sum = a + b;
        candidate = static_cast<float>((static_cast<double>(sum) + std::sqrt(2.0 - static_cast<double>(d2))) / 2.0);
    }
    return candidate;
}

// Pixel (x, y) of level 0 in its tile; the pixels to its right up to the tile's edge follow.
inline float* PixelPointer(ImagePyramid* plane, int32_t x, int32_t y) {
    const TileEntry& tile = plane->tileTable[plane->firstTile[0] + (y >> PyramidTileShift) * plane->tilesPerRow[0] +
                                             (x >> PyramidTileShift)];
    return static_cast<float*>(tile.data) + (static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) +
           static_cast<size_t>(x & PyramidTileMask);
}

// One sweep in the given directions. In a sweep every update reads, on each axis, the
// neighbour behind it already updated and the one ahead not yet, whichever of columns and
// rows forms the outer loop; so walking rows outer gives every update the same inputs, bit
// for bit, as walking columns outer, and reads the tiles along their rows.
void Sweep(ImagePyramid* plane, bool rightwards, bool downwards) {
    const int32_t width = plane->levelWidth[0];
    const int32_t height = plane->levelHeight[0];
    const int32_t tilesAcross = (width + PyramidTileMask) >> PyramidTileShift;
    for (int32_t k = 0; k < height; ++k) {
        const int32_t y = downwards ? k : height - 1 - k;
        for (int32_t t = 0; t < tilesAcross; ++t) {
            const int32_t x0 = (rightwards ? t : tilesAcross - 1 - t) << PyramidTileShift;
            const int32_t count = std::min(x0 + PyramidTileSize, width) - x0;
            float* row = PixelPointer(plane, x0, y);
            // At the level's edge the pixel itself stands in for the missing neighbour.
            const float* above = PixelPointer(plane, x0, std::max(y - 1, 0));
            const float* below = PixelPointer(plane, x0, std::min(y + 1, height - 1));
            // The pixel just visited (behind, in the sweep's direction) is carried along.
            const int32_t xBehind = rightwards ? x0 - 1 : x0 + count;
            float behind = xBehind >= 0 && xBehind < width ? *PixelPointer(plane, xBehind, y) : 0.0f;
            for (int32_t j = 0; j < count; ++j) {
                const int32_t i = rightwards ? j : count - 1 - j;
                const int32_t x = x0 + i;
                float value = row[i];
                if (!(value < 1.0f)) {  // not a seed
                    const bool firstInRow = rightwards ? x == 0 : x == width - 1;
                    const bool lastInRow = rightwards ? x == width - 1 : x == 0;
                    const int32_t ahead = rightwards ? i + 1 : i - 1;
                    const float back = firstInRow ? value : behind;
                    const float front = lastInRow ? value
                                        : (ahead >= 0 && ahead < PyramidTileSize)
                                            ? row[ahead]
                                            : *PixelPointer(plane, rightwards ? x + 1 : x - 1, y);
                    const float candidate = rightwards ? EikonalCandidate(back, front, above[i], below[i])
                                                       : EikonalCandidate(front, back, above[i], below[i]);
                    if (value > candidate) {
                        value = candidate;
                        row[i] = candidate;
                    }
                }
                behind = value;
            }
        }
    }
}

}  // namespace

void EikonalUpdate(int32_t x, int32_t y, ImagePyramid* plane) {
    if (!plane) return;
    const float value = GetFloat(x, y, plane, 0);
    if (value < 1.0f) return;  // a seed
    const float left = GetFloat(x - 1, y, plane, 0);
    const float right = GetFloat(x + 1, y, plane, 0);
    const float up = GetFloat(x, y - 1, plane, 0);
    const float down = GetFloat(x, y + 1, plane, 0);
    const float candidate = EikonalCandidate(left, right, up, down);
    if (value > candidate) SetFloat(x, y, plane, 0, candidate);
}

void SweepDistance(ImagePyramid* plane) {
    if (!plane || !plane->tileTable) return;
    if (plane->levelWidth[0] < 1 || plane->levelHeight[0] < 1) return;
    // Four directions, so that information crosses the plane along every diagonal in one pass:
    // x and y ascending; x descending, y ascending; both descending; x ascending, y descending.
    Sweep(plane, true, true);
    Sweep(plane, false, true);
    Sweep(plane, false, false);
    Sweep(plane, true, false);
}
