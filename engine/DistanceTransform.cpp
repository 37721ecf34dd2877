#include "engine/DistanceTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/ImagePyramid.h"
#include "engine/PixelAccess.h"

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
        candidate = static_cast<float>(static_cast<double>(std::min(a, b)) + 1.0);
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

// One sweep in the given directions. Within a sweep that runs forward along both axes (or
// backward along either), a pixel's update reads the two neighbours behind it on each axis
// already updated and the two ahead not yet updated, whether columns or rows form the outer
// loop, so the rows-outer walk used here gives every update the same inputs, bit for bit, as
// the columns-outer order, while reading the tiles along their rows.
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
            for (int32_t j = 0; j < count; ++j) {
                const int32_t i = rightwards ? j : count - 1 - j;
                const int32_t x = x0 + i;
                const float value = row[i];
                if (value < 1.0f) continue;  // a seed
                const float left = x == 0 ? value : (i > 0 ? row[i - 1] : *PixelPointer(plane, x - 1, y));
                const float right =
                    x == width - 1 ? value : (i < PyramidTileMask ? row[i + 1] : *PixelPointer(plane, x + 1, y));
                const float candidate = EikonalCandidate(left, right, above[i], below[i]);
                if (value > candidate) row[i] = candidate;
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
