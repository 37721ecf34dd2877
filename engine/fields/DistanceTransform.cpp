#include "engine/fields/DistanceTransform.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/jobs/BandWorkers.h"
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
// for bit, as walking columns outer. Nor does it matter whether a row is swept whole before
// the next begins, as long as each stretch of a row comes after the same stretch of the row
// before it and after the stretch before it in its own row: a sweep may walk a band of rows
// strip by strip, which reads the tiles down their columns of rows.
struct SweepOrder {
    ImagePyramid* plane;
    int32_t width, height;
    bool rightwards, downwards;
};

// Columns of a strip: a few cache lines of a tile row, so that a band's strip is a short
// piece of work and the band after it waits little.
constexpr int32_t StripWidth = 128;
static_assert(PyramidTileSize % StripWidth == 0, "a strip lies in one tile");

// Strip t (in the sweep's order) of the k-th row of the sweep.
void SweepStrip(const SweepOrder& s, int32_t k, int32_t t) {
    ImagePyramid* plane = s.plane;
    const bool rightwards = s.rightwards;
    const int32_t width = s.width;
    const int32_t strips = (width + StripWidth - 1) / StripWidth;
    const int32_t y = s.downwards ? k : s.height - 1 - k;
    const int32_t xs = (rightwards ? t : strips - 1 - t) * StripWidth;
    const int32_t x0 = xs & ~PyramidTileMask;  // the strip's tile
    const int32_t first = xs - x0;
    const int32_t last = std::min(xs + StripWidth, width) - x0;  // columns [first, last) of the tile
    float* row = PixelPointer(plane, x0, y);
    // At the level's edge the pixel itself stands in for the missing neighbour.
    const float* above = PixelPointer(plane, x0, std::max(y - 1, 0));
    const float* below = PixelPointer(plane, x0, std::min(y + 1, s.height - 1));
    // The pixel just visited (behind, in the sweep's direction) is carried along.
    const int32_t xBehind = rightwards ? x0 + first - 1 : x0 + last;
    float behind = xBehind >= 0 && xBehind < width ? *PixelPointer(plane, xBehind, y) : 0.0f;
    const int32_t count = last - first;
    for (int32_t j = 0; j < count; ++j) {
        const int32_t i = rightwards ? first + j : last - 1 - j;
        const int32_t x = x0 + i;
        float value = row[i];
        if (!(value < 1.0f)) {  // not a seed
            const bool firstInRow = rightwards ? x == 0 : x == width - 1;
            const bool lastInRow = rightwards ? x == width - 1 : x == 0;
            const int32_t ahead = rightwards ? i + 1 : i - 1;
            const float back = firstInRow ? value : behind;
            const float front = lastInRow                                 ? value
                                : (ahead >= 0 && ahead < PyramidTileSize) ? row[ahead]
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

// A sweep as a wavefront of row bands on several threads. A band walks its strips in order,
// each strip down the band's rows, and starts a strip only when the band before it has
// finished that strip: so every pixel reads the row before it as updated and the row after
// it as not yet, exactly as in the sweep done in one piece. Bands are taken in order and a
// band waits only on the one taken before it, so the oldest band never waits, whatever the
// number of threads.
constexpr int32_t MaxBands = (BandWorkersMaxHelpers + 1) * BandsPerThread;

struct alignas(64) BandProgress {
    std::atomic<int32_t> strips;  // strips the band has finished
};

struct Wavefront {
    SweepOrder order;
    int32_t strips;
    const BandWorkers* crew;  // its cut of the rows
    BandProgress band[MaxBands];
};

void WaitForStrips(const std::atomic<int32_t>& done, int32_t wanted) {
    for (int32_t spins = 0; done.load(std::memory_order_acquire) < wanted; ++spins) {
        if (spins < 64) {
            _mm_pause();
        } else {
            PlatformYieldThread();  // the band before may be on a thread the system holds back
        }
    }
}

void SweepBand(Wavefront* front, int32_t begin, int32_t end) {
    const BandWorkers* crew = front->crew;
    const int32_t b = static_cast<int32_t>(std::upper_bound(crew->bandStart, crew->bandStart + crew->bandCount, begin) -
                                           crew->bandStart) - 1;
    std::atomic<int32_t>& mine = front->band[b].strips;
    const std::atomic<int32_t>* before = b > 0 ? &front->band[b - 1].strips : nullptr;
    for (int32_t t = 0; t < front->strips; ++t) {
        if (before) WaitForStrips(*before, t + 1);
        for (int32_t k = begin; k < end; ++k) SweepStrip(front->order, k, t);
        mine.store(t + 1, std::memory_order_release);
    }
}

void Sweep(BandWorkers* crew, ImagePyramid* plane, bool rightwards, bool downwards) {
    const int32_t width = plane->levelWidth[0];
    const int32_t height = plane->levelHeight[0];
    Wavefront front;
    front.order = SweepOrder{plane, width, height, rightwards, downwards};
    front.strips = (width + StripWidth - 1) / StripWidth;
    front.crew = crew;
    for (BandProgress& band : front.band) band.strips.store(0, std::memory_order_relaxed);
    // Rows in the sweep's order: band 0 holds the rows the sweep visits first.
    auto band = [&front](int32_t begin, int32_t end) { SweepBand(&front, begin, end); };
    RunRowBands(crew, 0, height, width, band);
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
    BandWorkers crew;
    InitBandWorkers(&crew);
    Sweep(&crew, plane, true, true);
    Sweep(&crew, plane, false, true);
    Sweep(&crew, plane, false, false);
    Sweep(&crew, plane, true, false);
    EndBandWorkers(&crew);
}
