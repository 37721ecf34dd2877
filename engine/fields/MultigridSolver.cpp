#include "engine/fields/MultigridSolver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <emmintrin.h>

#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/MemoryRoutines.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel;
}

// Pixel (x, y) of a level in its tile; the pixels to its right up to the tile's edge follow.
inline float* PixelPointer(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    const TileEntry& tile = image->tileTable[image->firstTile[level] + (y >> PyramidTileShift) * image->tilesPerRow[level] +
                                             (x >> PyramidTileShift)];
    return static_cast<float*>(tile.data) + (static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) +
           static_cast<size_t>(x & PyramidTileMask);
}

inline float ReadOrZero(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    return HasLevel(image, level) ? GetFloat(x, y, image, level) : 0.0f;
}

// A sweep's float sum as a 32-bit integer, saturated (a huge sum would otherwise not fit);
// NaN counts as 0.
int32_t SaturateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The Laplace update of one free pixel: the mean of the neighbours that are not on the frame,
// summed in the order up, down, left, right. A frame neighbour is left out of the sum, not
// added and taken away again, so a large frame value cannot swallow the others.
inline float LaplaceValue(float up, float down, float left, float right, int32_t x, int32_t y, int32_t width,
                          int32_t height) {
    if (y > 1 && y < height - 2 && x > 1 && x < width - 2) return (up + down + left + right) * 0.25f;  // = sum / 4
    const bool dropUp = y == 1;
    const bool dropDown = !dropUp && y == height - 2;
    const bool dropLeft = x == 1;
    const bool dropRight = !dropLeft && x == width - 2;
    float sum = 0.0f;
    float divisor = 0.0f;
    bool first = true;
    for (const auto& [value, dropped] : {std::pair{up, dropUp}, std::pair{down, dropDown}, std::pair{left, dropLeft},
                                         std::pair{right, dropRight}}) {
        if (dropped) continue;
        sum = first ? value : sum + value;
        first = false;
        divisor += 1.0f;
    }
    return sum / divisor;
}

}  // namespace

// ---- The Laplace sweep, cut into row bands.
//
// Within one half-sweep every updated pixel reads only pixels of the other parity, so the
// rows of a half-sweep are independent of each other, and the odd half of row y - 1 may run
// as soon as the even half of row y is done: a band walks its rows once, each row's first
// half followed by the second half of the row above. The second halves of a band's first
// and last rows read rows of the neighbouring bands, so they wait until every band is
// through. Every pixel thus sees exactly the values it sees in the plain order. (A run of
// several sweeps below goes the same way; one sweep is a run of one.)
//
// The sum of the squared changes is a float sum in the plain order (first half, rows top to
// bottom, left to right; then the second half). Where the caller reads it, each band keeps
// its changes per pixel, and the sum is taken afterwards in that order: the changes of each
// half lie one after another in that order, a held pixel's as 0, so that the sum is one
// chain of additions over contiguous memory (adding +0 to a sum of squares, never -0,
// leaves it as it is).

namespace {

// Where a row half's squared changes go: pixel x of row y at ChangeIndex(width, height, y,
// parity) + x / 2.
inline size_t ChangeRowStride(int32_t width) { return static_cast<size_t>(width) / 2 + 1; }
inline size_t ChangeCount(int32_t width, int32_t height) {
    return 2 * static_cast<size_t>(height) * ChangeRowStride(width);
}
inline size_t ChangeIndex(int32_t width, int32_t height, int32_t y, int32_t parity) {
    return (static_cast<size_t>(parity) * static_cast<size_t>(height) + static_cast<size_t>(y)) * ChangeRowStride(width);
}

// One solve's working state: its threads and the per-pixel buffers, its own or the caller's.
struct SweepWork {
    BandWorkers crew;
    SolveBuffers own;
    SolveBuffers* buffers;
};

void InitSweepWork(SweepWork* work, SolveBuffers* buffers = nullptr) {
    InitBandWorkers(&work->crew);
    work->own = SolveBuffers{};
    work->buffers = buffers ? buffers : &work->own;
}

void EndSweepWork(SweepWork* work) {
    EndBandWorkers(&work->crew);
    FreeSolveBuffers(&work->own);
}

// A buffer of at least `count` elements, kept from call to call; null when it cannot be had.
template <typename T>
T* WorkBuffer(T** buffer, size_t* size, size_t count) {
    if (*size >= count && *buffer) return *buffer;
    FreeAndClear(buffer);
    *size = 0;
    *buffer = static_cast<T*>(AllocPlain(count * sizeof(T)));
    if (*buffer) *size = count;
    return *buffer;
}

// The level a sweep works on.
struct SweepLevel {
    ImagePyramid* u;
    int32_t level;
    int32_t width;
    int32_t height;
    const ImagePyramid* m;     // a float mask as given (null: none)
    bool maskAligned;          // m has the level's geometry
    const HeldPlane* heldPlane;  // a held plane of another size, read clamped (null: none)
    const uint8_t* held;       // the mask as bytes, or null to read m or heldPlane
    float* changes;            // where squared changes go (ChangeIndex), or null
};

inline bool HeldAt(const SweepLevel& s, const float* maskRow, int32_t i, int32_t x, int32_t y) {
    if (s.held) return s.held[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] != 0;
    if (s.heldPlane) return HeldAtClamped(s.heldPlane, x, y, s.level) != 0;
    if (!s.m) return false;
    const float mask = maskRow ? maskRow[i] : GetFloat(x, y, s.m, s.level);
    return mask != 0.0f;  // a NaN mask holds too
}

// Pixels x, x + 2, x + 4, x + 6 of the half of a row, away from the frame's neighbours, with
// x - 1 to x + 7 in the tile: the scalar update's float operations, in its order, four pixels
// at a time. Beside a neighbouring band's rows (not Alone), only the half's own pixels are
// stored and the rows above and below are read at the other parity only: the neighbour may
// meanwhile write their pixels of this parity, or read the other parity of this row. Alone,
// whole vectors are read and stored, the other parity stored back as it was read; pixel x - 1
// comes in lane 3 of *otherBefore, the other parity's pixels x - 7 .. x - 1 (a load across the
// vectors just stored would wait for them), and the group leaves its own there.
template <bool Alone>
inline void SweepFourPixels(float* row, const float* above, const float* below, const uint8_t* heldRow, int32_t i,
                            int32_t x, float* changeRow, __m128* otherBefore) {
    const __m128 lo = _mm_loadu_ps(row + i);
    const __m128 hi = _mm_loadu_ps(row + i + 4);
    const __m128 old = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 right = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    __m128 left;
    if (Alone) {
        // x - 1, x + 1, x + 3, x + 5
        left = _mm_shuffle_ps(_mm_shuffle_ps(*otherBefore, right, _MM_SHUFFLE(0, 0, 3, 3)), right, _MM_SHUFFLE(2, 1, 2, 0));
        *otherBefore = right;
    } else {
        left = _mm_shuffle_ps(_mm_loadu_ps(row + i - 1), _mm_loadu_ps(row + i + 3), _MM_SHUFFLE(2, 0, 2, 0));
    }
    __m128 up, down;
    if (Alone) {
        up = _mm_shuffle_ps(_mm_loadu_ps(above + i), _mm_loadu_ps(above + i + 4), _MM_SHUFFLE(2, 0, 2, 0));
        down = _mm_shuffle_ps(_mm_loadu_ps(below + i), _mm_loadu_ps(below + i + 4), _MM_SHUFFLE(2, 0, 2, 0));
    } else {
        up = _mm_setr_ps(above[i], above[i + 2], above[i + 4], above[i + 6]);
        down = _mm_setr_ps(below[i], below[i + 2], below[i + 4], below[i + 6]);
    }
    const __m128 mean = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(up, down), left), right), _mm_set1_ps(0.25f));
    // The held bytes x .. x + 7 as 0 / all ones, widened to words; lanes x, x + 2, x + 4, x + 6.
    const __m128i heldBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(heldRow + x));
    const __m128i isZero = _mm_cmpeq_epi8(heldBytes, _mm_setzero_si128());
    const __m128i words = _mm_unpacklo_epi8(isZero, isZero);
    const __m128 freeLanes = _mm_shuffle_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(words, words)),
                                            _mm_castsi128_ps(_mm_unpackhi_epi16(words, words)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 value = _mm_or_ps(_mm_and_ps(freeLanes, mean), _mm_andnot_ps(freeLanes, old));
    if (Alone) {
        _mm_storeu_ps(row + i, _mm_unpacklo_ps(value, right));
        _mm_storeu_ps(row + i + 4, _mm_unpackhi_ps(value, right));
    } else {
        float values[4];
        _mm_storeu_ps(values, value);
        for (int32_t k = 0; k < 4; ++k) row[i + 2 * k] = values[k];
    }
    if (!changeRow) return;
    // A held pixel's change is 0 (old - old might be NaN).
    const __m128 change = _mm_sub_ps(old, value);
    _mm_storeu_ps(changeRow + x / 2, _mm_and_ps(freeLanes, _mm_mul_ps(change, change)));
}

// One half of one row: the pixels with x + y of the parity. The squared changes go to the
// change buffer, or are added to *sum in the plain order, or nowhere. `alone`: no other thread
// touches rows y - 1 to y + 1 meanwhile.
void SweepRow(const SweepLevel& s, int32_t y, int32_t parity, float* sum, bool alone) {
    const int32_t width = s.width;
    const int32_t xStart = ((y + parity) & 1) ? 1 : 2;
    float* changeRow = s.changes ? s.changes + ChangeIndex(width, s.height, y, parity) : nullptr;
    // Four pixels at a time need the held bytes, and no sum added as it comes.
    const bool fourAtOnce = s.held && (changeRow || !sum) && y > 1 && y < s.height - 2;
    // The row one tile at a time, with row pointers into that tile.
    for (int32_t tileX = 0; tileX < width; tileX += PyramidTileSize) {
        const int32_t xEnd = std::min(tileX + PyramidTileSize, width - 1);  // exclusive
        int32_t x = std::max(tileX, xStart);
        if ((x - xStart) & 1) ++x;
        if (x >= xEnd) continue;
        float* row = PixelPointer(s.u, tileX, y, s.level);
        const float* above = PixelPointer(s.u, tileX, y - 1, s.level);
        const float* below = PixelPointer(s.u, tileX, y + 1, s.level);
        const float* maskRow = !s.held && s.maskAligned ? PixelPointer(s.m, tileX, y, s.level) : nullptr;
        auto sweepPixel = [&](int32_t px) {
            const int32_t i = px - tileX;
            if (HeldAt(s, maskRow, i, px, y)) {
                if (changeRow) changeRow[px / 2] = 0.0f;
                return;
            }
            const float left = i > 0 ? row[i - 1] : GetFloatUnchecked(px - 1, y, s.u, s.level);
            const float right = i < PyramidTileMask ? row[i + 1] : GetFloatUnchecked(px + 1, y, s.u, s.level);
            const float old = row[i];
            const float value = LaplaceValue(above[i], below[i], left, right, px, y, width, s.height);
            row[i] = value;
            const float change = old - value;
            if (changeRow) {
                changeRow[px / 2] = change * change;
            } else if (sum) {
                *sum += change * change;
            }
        };
        if (fourAtOnce) {
            for (; x < xEnd && (x == tileX || x < 2); x += 2) sweepPixel(x);
            const uint8_t* heldRow = s.held + static_cast<size_t>(y) * static_cast<size_t>(width);
            const int32_t lastFour = std::min(tileX + PyramidTileSize - 8, width - 9);  // x + 7 inside both
            if (x <= lastFour) {
                __m128 otherBefore = _mm_set1_ps(row[x - tileX - 1]);  // x > tileX here
                if (alone) {
                    for (; x <= lastFour; x += 8)
                        SweepFourPixels<true>(row, above, below, heldRow, x - tileX, x, changeRow, &otherBefore);
                } else {
                    for (; x <= lastFour; x += 8)
                        SweepFourPixels<false>(row, above, below, heldRow, x - tileX, x, changeRow, &otherBefore);
                }
            }
        }
        for (; x < xEnd; x += 2) sweepPixel(x);
    }
}

// The held bytes of the level from the mask, a band of rows at a time.
void MarkHeld(SweepWork* work, const SweepLevel& s, uint8_t* held) {
    auto band = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* out = held + static_cast<size_t>(y) * static_cast<size_t>(s.width);
            if (!s.m) {
                std::fill(out, out + s.width, uint8_t{0});
                continue;
            }
            for (int32_t tileX = 0; tileX < s.width; tileX += PyramidTileSize) {
                const int32_t xEnd = std::min(tileX + PyramidTileSize, s.width);
                const float* maskRow = s.maskAligned ? PixelPointer(s.m, tileX, y, s.level) : nullptr;
                for (int32_t x = tileX; x < xEnd; ++x) {
                    const float mask = maskRow ? maskRow[x - tileX] : GetFloat(x, y, s.m, s.level);
                    out[x] = mask != 0.0f ? 1 : 0;
                }
            }
        }
    };
    RunRowBands(&work->crew, 0, s.height, s.width, band);
}

// ---- Several sweeps in one pass over the level.
//
// Half-sweep h of a run of sweeps updates the pixels of parity h & 1 and reads only the
// other parity, as left by half-sweep h - 1. So half-sweep h of row y may run as soon as
// half-sweep h - 1 of rows y - 1 .. y + 1 is done, and must run before half-sweep h + 1 of
// those rows: a band walks down its rows once, doing at step t half-sweep h of row t - h for
// every h, and the rows in flight stay in the cache while several sweeps pass over them.
// Half-sweep h of a row within h rows of a cut would read rows of the neighbouring band, or
// be read by it, at a half-sweep the band does not hold; these triangles around each cut are
// finished afterwards, cut by cut, half-sweep by half-sweep. The frame is read by no sweep
// of a level at least four pixels wide and high, so on such a level a run of sweeps needs
// the frame filled only once, after it.

// Sweeps one pass may carry: the rows in flight, twice as many, stay in the cache.
constexpr int32_t SweepRunMaxDepth = 4;

// Half-sweep h of rows [top, bottom] of the level, each row once.
inline void SweepRowsOfHalf(const SweepLevel& s, int32_t top, int32_t bottom, int32_t h) {
    for (int32_t y = top; y <= bottom; ++y) SweepRow(s, y, h & 1, nullptr, true);
}

// `depth` sweeps of the level (of one, its squared changes where s.changes is set), the rows
// cut into bands of at least four times `depth` rows, so that the triangles of two cuts
// never meet.
void SweepLevelRun(SweepWork* work, const SweepLevel& s, int32_t depth) {
    const int32_t first = 1;
    const int32_t end = s.height - 1;  // rows 1 .. height - 2
    const int32_t rows = end - first;
    const int32_t halves = 2 * depth;
    const int32_t bandRows = 4 * depth;
    const int32_t bands =
        std::max(1, std::min(std::max(1, PlatformProcessorCount()) * BandsPerThread, rows / bandRows));
    const auto bandStart = [&](int32_t k) {
        return first + static_cast<int32_t>(static_cast<int64_t>(rows) * k / bands);
    };
    auto walk = [&](int32_t firstBand, int32_t stopBand) {
        for (int32_t k = firstBand; k < stopBand; ++k) {
            const int32_t b = bandStart(k);
            const int32_t e = bandStart(k + 1);
            const int32_t topCut = k > 0 ? 1 : 0;
            const int32_t bottomCut = k + 1 < bands ? 1 : 0;
            for (int32_t t = b; t < e + halves - 1; ++t) {
                for (int32_t h = 0; h < halves; ++h) {
                    const int32_t y = t - h;
                    if (y < b + topCut * h || y > e - 1 - bottomCut * h) continue;
                    // Only the first half-sweep reaches the rows beside the cuts, which the
                    // neighbouring bands read and write meanwhile.
                    const bool alone = h > 0 || ((!topCut || y > b) && (!bottomCut || y < e - 1));
                    SweepRow(s, y, h & 1, nullptr, alone);
                }
            }
        }
    };
    const int64_t bandWork = static_cast<int64_t>(rows / bands + 1) * s.width * depth;
    RunRowBands(&work->crew, 0, bands, bandWork, walk);
    if (bands < 2) return;
    auto finishCuts = [&](int32_t firstCut, int32_t stopCut) {
        for (int32_t k = firstCut; k < stopCut; ++k) {
            const int32_t c = bandStart(k);
            for (int32_t h = 1; h < halves; ++h) SweepRowsOfHalf(s, c - h, c + h - 1, h);
        }
    };
    RunRowBands(&work->crew, 1, bands, int64_t{depth} * depth * s.width * 4, finishCuts);
}

// One red-black sweep of the level; the sum of the squared changes when wanted, else 0.
float SweepLevelBands(SweepWork* work, SweepLevel s, bool wantSum) {
    const int32_t first = 1;
    const int32_t end = s.height - 1;  // rows 1 .. height - 2
    if (end <= first || s.width < 3) return 0.0f;
    if (wantSum) {
        s.changes = WorkBuffer(&work->buffers->changes, &work->buffers->changesSize, ChangeCount(s.width, s.height));
        if (!s.changes) {
            // Without a buffer for the changes: the plain order, one half after the other.
            float sum = 0.0f;
            for (int32_t parity = 0; parity < 2; ++parity)
                for (int32_t y = first; y < end; ++y) SweepRow(s, y, parity, &sum, true);
            return sum;
        }
    }
    SweepLevelRun(work, s, 1);
    if (!wantSum) return 0.0f;
    float sum = 0.0f;
    for (int32_t parity = 0; parity < 2; ++parity) {
        for (int32_t y = first; y < end; ++y) {
            const float* changeRow = s.changes + ChangeIndex(s.width, s.height, y, parity);
            for (int32_t x = ((y + parity) & 1) ? 1 : 2; x < s.width - 1; x += 2) sum += changeRow[x / 2];
        }
    }
    return sum;
}

SweepLevel DescribeLevel(ImagePyramid* u, int32_t level, const ImagePyramid* m) {
    SweepLevel s{};
    s.u = u;
    s.level = level;
    s.width = u->levelWidth[level];
    s.height = u->levelHeight[level];
    // A mask of another geometry is read pixel by pixel, clamped; an absent one holds nothing.
    s.m = HasLevel(m, level) ? m : nullptr;
    s.maskAligned = s.m && s.m->levelWidth[level] == s.width && s.m->levelHeight[level] == s.height;
    return s;
}

// The level's held bytes straight from the held plane when it has the level's size; else
// (absent, or of another size: read clamped) in the buffer, when it can be had.
void PrepareHeldFrom(SweepWork* work, SweepLevel* s, const HeldPlane* m) {
    s->m = nullptr;
    const bool has = HeldPlaneHasLevel(m, s->level);
    if (has && m->levelWidth[s->level] == s->width && m->levelHeight[s->level] == s->height) {
        s->held = m->levels[s->level];
        return;
    }
    const size_t pixels = static_cast<size_t>(s->width) * static_cast<size_t>(s->height);
    s->heldPlane = has ? m : nullptr;
    uint8_t* held = WorkBuffer(&work->buffers->held, &work->buffers->heldSize, pixels);
    if (!held) return;
    auto band = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* out = held + static_cast<size_t>(y) * static_cast<size_t>(s->width);
            for (int32_t x = 0; x < s->width; ++x) out[x] = has ? HeldAtClamped(m, x, y, s->level) : 0;
        }
    };
    RunRowBands(&work->crew, 0, s->height, s->width, band);
    s->held = held;
}

// The level's mask as bytes, when a buffer can be had.
void PrepareHeld(SweepWork* work, SweepLevel* s) {
    const size_t pixels = static_cast<size_t>(s->width) * static_cast<size_t>(s->height);
    uint8_t* held = WorkBuffer(&work->buffers->held, &work->buffers->heldSize, pixels);
    if (!held) return;
    MarkHeld(work, *s, held);
    s->held = held;
}

// U := V * M + (1 - M) * U over the level, a band of rows at a time.
void ApplyFixedValuesBands(SweepWork* work, ImagePyramid* u, int32_t level, const ImagePyramid* m,
                           const ImagePyramid* v) {
    if (!HasLevel(u, level) || !HasLevel(m, level) || !HasLevel(v, level)) return;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    auto band = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const float mask = GetFloat(x, y, m, level);
                const float held = GetFloat(x, y, v, level) * mask;
                const double blended = static_cast<double>(held) +
                                       (1.0 - static_cast<double>(mask)) * static_cast<double>(GetFloatUnchecked(x, y, u, level));
                SetFloatUnchecked(x, y, u, level, static_cast<float>(blended));
            }
        }
    };
    RunRowBands(&work->crew, 0, height, width, band);
}

// U := V * M + (1 - M) * U over the level with M from the held plane as 1 and 0: the float
// operations of the float mask's pass, a quarter of its mask traffic.
void ApplyHeldValuesBands(SweepWork* work, ImagePyramid* u, int32_t level, const HeldPlane* m,
                          const ImagePyramid* v) {
    if (!HasLevel(u, level) || !HeldPlaneHasLevel(m, level) || !HasLevel(v, level)) return;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    const bool heldAligned = m->levelWidth[level] == width && m->levelHeight[level] == height;
    const bool valuesAligned = v->levelWidth[level] == width && v->levelHeight[level] == height;
    auto band = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* heldRow = heldAligned ? HeldRow(m, level, y) : nullptr;
            for (int32_t tileX = 0; tileX < width; tileX += PyramidTileSize) {
                const int32_t xEnd = std::min(tileX + PyramidTileSize, width);
                float* row = PixelPointer(u, tileX, y, level);
                const float* valueRow = valuesAligned ? PixelPointer(v, tileX, y, level) : nullptr;
                for (int32_t x = tileX; x < xEnd; ++x) {
                    const uint8_t isHeld = heldRow ? heldRow[x] : HeldAtClamped(m, x, y, level);
                    const float mask = isHeld ? 1.0f : 0.0f;
                    const float value = valueRow ? valueRow[x - tileX] : GetFloat(x, y, v, level);
                    const float held = value * mask;
                    const double blended = static_cast<double>(held) +
                                           (1.0 - static_cast<double>(mask)) * static_cast<double>(row[x - tileX]);
                    row[x - tileX] = static_cast<float>(blended);
                }
            }
        }
    };
    RunRowBands(&work->crew, 0, height, width, band);
}

// The guided sweep without the constraint: the float sum of its squared changes.
float GuidedSweepOnly(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level,
                      BorderMode borderMode);

// Sizes the buffers once for the whole solve: the held bytes for level 0 unless the held
// plane gives them, the changes for the finest level whose sums the stopping test reads.
void ReserveSweepWork(SweepWork* work, const ImagePyramid* u, const HeldPlane* m, int32_t maxSweeps) {
    const auto pixels = [&](int32_t level) {
        return static_cast<size_t>(u->levelWidth[level]) * static_cast<size_t>(u->levelHeight[level]);
    };
    const bool heldGiven = HeldPlaneHasLevel(m, 0) && m->levelWidth[0] == u->levelWidth[0] &&
                           m->levelHeight[0] == u->levelHeight[0];
    if (!heldGiven) WorkBuffer(&work->buffers->held, &work->buffers->heldSize, pixels(0));
    for (int32_t level = 0; level < std::max(u->lastLevel, 1); ++level) {
        const int32_t minSweeps = level == 0 ? MultigridMinSweepsFinest : MultigridMinSweepsCoarse;
        if (maxSweeps > minSweeps + 1) {
            WorkBuffer(&work->buffers->changes, &work->buffers->changesSize,
                       ChangeCount(u->levelWidth[level], u->levelHeight[level]));
            return;
        }
    }
}

// Whether the stopping test reads sweep i's sum: from the sweep after the minimum on, and
// the minimum's own sweep as the first previous value, when another sweep follows it.
bool SweepSumRead(int32_t i, int32_t minSweeps, int32_t maxSweeps) {
    return i > minSweeps || (i == minSweeps && i + 1 < maxSweeps);
}

void RelaxLevelWith(SweepWork* work, const MultigridProblem& problem, int32_t level, int32_t minSweeps,
                    int32_t maxSweeps) {
    ImagePyramid* u = problem.u;
    ImagePyramid* p = problem.p;
    ImagePyramid* q = problem.q;
    const HeldPlane* m = problem.m;
    const ImagePyramid* v = problem.v;
    const BorderMode borderMode = problem.borderMode;
    const BorderMode guideBorderMode = problem.guideBorderMode;
    if (!HasLevel(u, level)) return;
    FillFrameAtLevel(borderMode, u, level);
    if (p) FillFrameAtLevel(guideBorderMode, p, level);
    if (q) FillFrameAtLevel(guideBorderMode, q, level);
    if (m && v) {
        ApplyHeldValuesBands(work, u, level, m, v);
        FillFrameAtLevel(borderMode, u, level);
    }
    if (maxSweeps < 1) return;
    SweepLevel s = DescribeLevel(u, level, nullptr);
    if (!p) PrepareHeldFrom(work, &s, m);
    // The frame is read by no sweep of a level at least four pixels wide and high: there the
    // sweeps run several to a pass where no sum is read, and the frame, which every border
    // mode fills from the inner pixels alone (or leaves), is filled once, after the last.
    const bool runs = !p && s.width >= 4 && s.height >= 4;
    int64_t previous = 0;
    for (int32_t i = 0; i < maxSweeps; ++i) {
        const bool read = SweepSumRead(i, minSweeps, maxSweeps);
        if (runs && !read) {
            // The sweeps up to the next one whose sum is read, a few in each pass.
            int32_t unread = 1;
            while (i + unread < maxSweeps && !SweepSumRead(i + unread, minSweeps, maxSweeps)) ++unread;
            const int32_t depth = std::min(unread, SweepRunMaxDepth);
            SweepLevelRun(work, s, depth);
            i += depth - 1;
            continue;
        }
        float change;
        if (p) {
            change = GuidedSweepOnly(u, p, q, level, borderMode);
            if (m && v) ApplyHeldValuesBands(work, u, level, m, v);
        } else {
            change = SweepLevelBands(work, s, read);
            if (!runs) FillFrameAtLevel(borderMode, u, level);
        }
        if (!read) continue;
        const int64_t r = SaturateToInt32(change);
        if (i > minSweeps) {
            const int64_t magnitude = r < 0 ? -r : r;
            const int64_t step = r - previous < 0 ? previous - r : r - previous;
            if (static_cast<float>(magnitude) * MultigridTolerance >= static_cast<float>(step)) break;
        }
        previous = r;
    }
    if (runs) FillFrameAtLevel(borderMode, u, level);
}

}  // namespace

void ApplyFixedValues(ImagePyramid* u, int32_t level, const ImagePyramid* m, const ImagePyramid* v) {
    SweepWork work;
    InitSweepWork(&work);
    ApplyFixedValuesBands(&work, u, level, m, v);
    EndSweepWork(&work);
}

void ApplyFixedValues(ImagePyramid* u, int32_t level, const HeldPlane* m, const ImagePyramid* v) {
    SweepWork work;
    InitSweepWork(&work);
    ApplyHeldValuesBands(&work, u, level, m, v);
    EndSweepWork(&work);
}

float LaplaceSweep(ImagePyramid* u, int32_t level, BorderMode borderMode, const ImagePyramid* m) {
    if (!HasLevel(u, level)) return 0.0f;
    SweepWork work;
    InitSweepWork(&work);
    SweepLevel s = DescribeLevel(u, level, m);
    PrepareHeld(&work, &s);
    const float result = SweepLevelBands(&work, s, true);
    EndSweepWork(&work);
    FillFrameAtLevel(borderMode, u, level);
    return result;
}

namespace {

float GuidedSweepOnly(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level,
                      BorderMode borderMode) {
    if (!HasLevel(u, level)) return 0.0f;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    float result = 0.0f;
    for (int32_t parity = 0; parity < 2; ++parity) {
        for (int32_t y = 1; y <= height - 2; ++y) {
            for (int32_t x = ((y + parity) & 1) ? 1 : 2; x < width - 1; x += 2) {
                const float old = GetFloatUnchecked(x, y, u, level);
                const float value =
                    (GetFloatUnchecked(x + 1, y, u, level) - ReadOrZero(p, x, y, level) + GetFloatUnchecked(x - 1, y, u, level) +
                     ReadOrZero(p, x - 1, y, level) + GetFloatUnchecked(x, y + 1, u, level) - ReadOrZero(q, x, y, level) +
                     GetFloatUnchecked(x, y - 1, u, level) + ReadOrZero(q, x, y - 1, level)) *
                    0.25f;
                SetFloatUnchecked(x, y, u, level, value);
                const float change = old - value;
                result += change * change;
            }
        }
    }
    FillFrameAtLevel(borderMode, u, level);
    return result;
}

}  // namespace

float GuidedSweep(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level, BorderMode borderMode,
                  const ImagePyramid* m, const ImagePyramid* v) {
    if (!HasLevel(u, level)) return 0.0f;
    const float result = GuidedSweepOnly(u, p, q, level, borderMode);
    if (m && v) ApplyFixedValues(u, level, m, v);
    return result;
}

void RelaxLevel(const MultigridProblem& problem, int32_t level, int32_t minSweeps, int32_t maxSweeps) {
    SweepWork work;
    InitSweepWork(&work);
    RelaxLevelWith(&work, problem, level, minSweeps, maxSweeps);
    EndSweepWork(&work);
}

void FreeSolveBuffers(SolveBuffers* buffers) {
    FreeAndClear(&buffers->held);
    FreeAndClear(&buffers->changes);
    buffers->heldSize = 0;
    buffers->changesSize = 0;
}

void SolveMultigrid(const MultigridProblem& problem, bool weighted, int32_t maxSweeps) {
    SolveMultigrid(problem, weighted, maxSweeps, nullptr);
}

void SolveMultigrid(const MultigridProblem& problem, bool weighted, int32_t maxSweeps, SolveBuffers* buffers) {
    ImagePyramid* u = problem.u;
    HeldPlane* m = problem.m;
    ImagePyramid* v = problem.v;
    const BorderMode borderMode = problem.borderMode;
    if (!u || !u->tileTable) return;
    BuildScaledLevels(u, 0, ReduceKind::ReduceKindMean, borderMode);
    if (problem.p) BuildScaledLevels(problem.p, 0, ReduceKind::ReduceKindDifferences, problem.guideBorderMode);
    if (problem.q) BuildScaledLevels(problem.q, 0, ReduceKind::ReduceKindDifferences, problem.guideBorderMode);
    if (m) {
        BuildHeldLevels(m, v, weighted, BorderMode::BorderModeCornersOnly);
    } else if (!weighted) {
        BuildScaledLevels(v, 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeCornersOnly);
    }
    SweepWork work;
    InitSweepWork(&work, buffers);
    ReserveSweepWork(&work, u, m, maxSweeps);
    if (m && v) ApplyHeldValuesBands(&work, u, 0, m, v);
    // No correction cycles: each level's result is only the start of the next finer one.
    for (int32_t level = std::max(u->lastLevel - 1, 0); level >= 0; --level) {
        const int32_t minSweeps = level == 0 ? MultigridMinSweepsFinest : MultigridMinSweepsCoarse;
        RelaxLevelWith(&work, problem, level, minSweeps, maxSweeps);
        if (level > 0) ProlongLevel(u, level - 1, borderMode);
    }
    EndSweepWork(&work);
}
