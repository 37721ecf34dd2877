#include "editions/d/OpaqueMarch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TW_WIDE_MARCH 1
#endif

namespace {

// Marches in flight at once on one thread: enough to hide a step's wait behind the others.
constexpr int32_t MarchLanes = 8;

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Which stored mask bytes read above one half, as GetPixelValue reads them.
const bool* MaskBytesSet() {
    static const struct Table {
        bool set[256];
        Table() {
            for (int32_t i = 0; i < 256; ++i) set[i] = Gray8Value(i) > 0.5f;
        }
    } table;
    return table.set;
}

// Offset of pixel (x, y) in its tile, and the tile's index in its level.
inline size_t InTile(int32_t x, int32_t y) {
    return (static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) + static_cast<size_t>(x & PyramidTileMask);
}
inline size_t TileIndex(int32_t x, int32_t y, int32_t tilesPerRow) {
    return static_cast<size_t>((y >> PyramidTileShift) * tilesPerRow + (x >> PyramidTileShift));
}

// Whether the mask is set at the pixel holding (x, y), the nearest edge pixel beyond the
// layer. Clamping before the conversion gives the pixel the floor would give: below 0 both
// clamp to column 0, and at or above 0 the conversion's truncation is the floor.
[[gnu::always_inline]] inline bool OpaqueAt(const MarchField& f, float x, float y) {
    const float cx = x > 0.0f ? (x < f.maskMaxX ? x : f.maskMaxX) : 0.0f;
    const float cy = y > 0.0f ? (y < f.maskMaxY ? y : f.maskMaxY) : 0.0f;
    const int32_t ix = static_cast<int32_t>(cx);
    const int32_t iy = static_cast<int32_t>(cy);
    if (f.maskTiles) {
        static const bool* const set = MaskBytesSet();
        const auto* bytes = static_cast<const uint8_t*>(f.maskTiles[TileIndex(ix, iy, f.maskTilesPerRow)].data);
        return set[bytes[InTile(ix, iy)]];
    }
    return f.mask.IsSet(ix, iy);
}

// One step from (*x, *y) along the field's perpendicular; false, with the position kept, when
// the step leads to a position that is not finite.
[[gnu::always_inline]] inline bool Step(const MarchField& f, float* x, float* y) {
    // Layer position (x, y) lies at (x + 1, y + 1) of the framed field.
    const float px = *x + 1.0f;
    const float py = *y + 1.0f;
    float fx;
    float fy;
    // Not negative and short of the last column and row: the floor is the truncation, and the
    // four taps lie inside the planes; off a tile's last column and row they share its tile.
    const int32_t tx = px >= 0.0f && px < f.tapLimitX ? static_cast<int32_t>(px) : PyramidTileMask;
    const int32_t ty = py >= 0.0f && py < f.tapLimitY ? static_cast<int32_t>(py) : PyramidTileMask;
    if ((tx & PyramidTileMask) != PyramidTileMask && (ty & PyramidTileMask) != PyramidTileMask) {
        const float wx = px - static_cast<float>(tx);
        const float wy = py - static_cast<float>(ty);
        const size_t tile = TileIndex(tx, ty, f.tilesPerRow);
        const size_t offset = InTile(tx, ty);
        const float* a = static_cast<const float*>(f.tilesX[tile].data) + offset;
        const float* b = static_cast<const float*>(f.tilesY[tile].data) + offset;
        fx = Lerp(Lerp(a[0], a[1], wx), Lerp(a[PyramidTileSize], a[PyramidTileSize + 1], wx), wy);
        fy = Lerp(Lerp(b[0], b[1], wx), Lerp(b[PyramidTileSize], b[PyramidTileSize + 1], wx), wy);
    } else {
        const BilinearTaps taps(px, py);
        fx = f.readX.Bilinear(taps);
        fy = f.readY.Bilinear(taps);
    }
    const float nextX = *x + fy;
    const float nextY = *y - fx;
    // A field made of non-finite colours ends the march where it still was finite.
    if (!std::isfinite(nextX) || !std::isfinite(nextY)) return false;
    *x = nextX;
    *y = nextY;
    return true;
}

// Whether a march from (x, y) takes no step: a start that is not finite or on the mask.
inline bool EndsAtStart(const MarchField& f, float x, float y) {
    return !std::isfinite(x) || !std::isfinite(y) || f.limit <= 0 || OpaqueAt(f, x, y);
}

// Where the pixels of level 0 lie when the level is one block: the tiles of a tile row one
// after another, each its rows of PyramidTileSize pixels. Pixel (x, y) of a level of `rows`
// stored rows and `across` tiles a row lies at
//   (y / 512) * across * 512 * 512 + (x / 512) * rowsOfItsTileRow * 512 + (y % 512) * 512 + x % 512
// pixels from the block's start. The block's start, or null when the level is laid out
// otherwise or too large for 32-bit pixel offsets.
const uint8_t* OneBlockStart(const ImagePyramid* image) {
    if (!image->tileTable) return nullptr;
    const int32_t across = image->tilesPerRow[0];
    const int32_t rows = image->levelHeight[0];
    const int64_t pixels = static_cast<int64_t>(rows) * across * PyramidTileSize;
    constexpr int64_t limit = (int64_t{1} << 31) - 2 * PyramidTileSize;
    if (across < 1 || rows < 1 || pixels >= limit ||
        static_cast<int64_t>(across) * PyramidTileSize * PyramidTileSize >= limit)
        return nullptr;
    const auto* start = static_cast<const uint8_t*>(image->tileTable[image->firstTile[0]].data);
    const size_t pixelBytes = static_cast<size_t>(BytesPerPixel(image->pixelType));
    for (int32_t t = image->firstTile[0]; t <= image->lastTile[0]; ++t) {
        const TileEntry& tile = image->tileTable[t];
        const int32_t r = (t - image->firstTile[0]) / across;
        const int32_t c = (t - image->firstTile[0]) % across;
        const int32_t tileRows = std::min(PyramidTileSize, rows - r * PyramidTileSize);
        const int64_t offset = (static_cast<int64_t>(r) * across * PyramidTileSize * PyramidTileSize +
                                static_cast<int64_t>(c) * tileRows * PyramidTileSize) *
                               static_cast<int64_t>(pixelBytes);
        if (!tile.data || tile.rows != tileRows ||
            static_cast<const uint8_t*>(tile.data) != start + offset)
            return nullptr;
    }
    return start;
}

int32_t widestMarchLanes = 16;

#ifdef TW_WIDE_MARCH

// The most lanes of the processor's vector registers that the wide march can use: 16, 8, or 1
// (none).
int32_t ProcessorMarchLanes() {
    static const int32_t lanes = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") == 0) return 1;
        return __builtin_cpu_supports("avx512f") != 0 ? 16 : 8;
    }();
    return lanes;
}

// The offsets of pixels (x, y), whole numbers inside a one-block level of `rows` stored rows
// and `across` tiles a row, in pixels from the block's start.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlockOffsets(__m256i x, __m256i y, __m256i rows,
                                                                     __m256i tileRowPixels) {
    const __m256i low = _mm256_set1_epi32(PyramidTileMask);
    const __m256i tileRow = _mm256_srli_epi32(y, PyramidTileShift);
    const __m256i tileColumn = _mm256_srli_epi32(x, PyramidTileShift);
    const __m256i rowsHere =
        _mm256_min_epi32(_mm256_set1_epi32(PyramidTileSize), _mm256_sub_epi32(rows, _mm256_slli_epi32(tileRow, PyramidTileShift)));
    const __m256i tileStart = _mm256_add_epi32(
        _mm256_mullo_epi32(tileRow, tileRowPixels),
        _mm256_slli_epi32(_mm256_mullo_epi32(tileColumn, rowsHere), PyramidTileShift));
    return _mm256_add_epi32(tileStart, _mm256_add_epi32(_mm256_slli_epi32(_mm256_and_si256(y, low), PyramidTileShift),
                                                        _mm256_and_si256(x, low)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256 LerpLanes(__m256 a, __m256 b, __m256 t) {
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), t));
}

// The two taps of lane j at its offset, then lane k's, each pair one 64-bit read.
[[gnu::always_inline]] inline __m128 TapPairs(const float* block, const int32_t* at, int32_t j, int32_t k) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + at[j])));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(block + at[k]));
}

// One row of the 2 x 2 taps of eight lanes, `below` pixels past each lane's offset `at`: the
// left taps and the right taps in lane order. A lane's two taps lie side by side in its tile
// and are read as one 64-bit word; plain reads lane by lane cost less than gathers here.
[[gnu::target("avx2"), gnu::always_inline]] inline void TapRow(const float* block, const int32_t* at, int32_t below,
                                                              __m256* left, __m256* right) {
    const float* p = block + below;
    // Lanes 0, 1, 4, 5 and 2, 3, 6, 7, so that taking the words apart within each half of the
    // registers gives the lanes in order.
    const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(TapPairs(p, at, 0, 1)), TapPairs(p, at, 4, 5), 1);
    const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(TapPairs(p, at, 2, 3)), TapPairs(p, at, 6, 7), 1);
    *left = _mm256_shuffle_ps(a, b, 0x88);
    *right = _mm256_shuffle_ps(a, b, 0xdd);
}

// Registers stepped side by side: two of eight or of sixteen lanes.
constexpr int32_t WideGroups = 2;
constexpr int32_t MostWideLanes = 16 * WideGroups;

// The lanes of the wide march: each lane's position and step count, and the march it holds.
struct WideLaneState {
    float x[MostWideLanes];
    float y[MostWideLanes];
    int32_t steps[MostWideLanes];
    int32_t index[MostWideLanes];  // -1: the lane holds no march
};

// The field at the taps of the lanes in `aside` (bits), read one lane at a time as the scalar
// step reads them: for taps across a tile's edge or beyond the planes.
inline void ReadTapsAside(const MarchField& f, uint32_t aside, const float* tapX, const float* tapY, float* fieldX,
                          float* fieldY) {
    for (uint32_t m = aside; m; m &= m - 1) {
        const int32_t j = __builtin_ctz(m);
        const BilinearTaps taps(tapX[j], tapY[j]);
        fieldX[j] = f.readX.Bilinear(taps);
        fieldY[j] = f.readY.Bilinear(taps);
    }
}

// One step of the eight lanes from lane `first` (`live` their bits of lanes holding a march):
// each lane does the scalar step's float operations in the same order. Taps across a tile's
// edge or beyond the planes are read as the scalar step reads them. Returns the bits of the
// lanes whose march ended.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t StepEight(const MarchField& f, WideLaneState* lanes,
                                                                    int32_t first, uint32_t live) {
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i tileLast = _mm256_set1_epi32(PyramidTileMask);
    const __m256i wordBytes = _mm256_set1_epi32(3);
    const __m256 x = _mm256_loadu_ps(lanes->x + first);
    const __m256 y = _mm256_loadu_ps(lanes->y + first);
    // Layer position (x, y) lies at (x + 1, y + 1) of the framed planes.
    const __m256 px = _mm256_add_ps(x, one);
    const __m256 py = _mm256_add_ps(y, one);
    const __m256 inside = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(px, zero, _CMP_GE_OQ), _mm256_cmp_ps(px, _mm256_set1_ps(f.tapLimitX), _CMP_LT_OQ)),
        _mm256_and_ps(_mm256_cmp_ps(py, zero, _CMP_GE_OQ), _mm256_cmp_ps(py, _mm256_set1_ps(f.tapLimitY), _CMP_LT_OQ)));
    const __m256i tx = _mm256_cvttps_epi32(px);
    const __m256i ty = _mm256_cvttps_epi32(py);
    const __m256i onEdge = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(tx, tileLast), tileLast),
                                           _mm256_cmpeq_epi32(_mm256_and_si256(ty, tileLast), tileLast));
    const __m256i direct = _mm256_andnot_si256(onEdge, _mm256_castps_si256(inside));
    const __m256i at = _mm256_and_si256(
        BlockOffsets(tx, ty, _mm256_set1_epi32(f.planeRows),
                     _mm256_set1_epi32(f.planeTilesAcross * PyramidTileSize * PyramidTileSize)),
        direct);
    int32_t offsets[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(offsets), at);
    const __m256 wx = _mm256_sub_ps(px, _mm256_cvtepi32_ps(tx));
    const __m256 wy = _mm256_sub_ps(py, _mm256_cvtepi32_ps(ty));
    __m256 topLeft, topRight, bottomLeft, bottomRight;
    TapRow(f.blockX, offsets, 0, &topLeft, &topRight);
    TapRow(f.blockX, offsets, PyramidTileSize, &bottomLeft, &bottomRight);
    __m256 fx = LerpLanes(LerpLanes(topLeft, topRight, wx), LerpLanes(bottomLeft, bottomRight, wx), wy);
    TapRow(f.blockY, offsets, 0, &topLeft, &topRight);
    TapRow(f.blockY, offsets, PyramidTileSize, &bottomLeft, &bottomRight);
    __m256 fy = LerpLanes(LerpLanes(topLeft, topRight, wx), LerpLanes(bottomLeft, bottomRight, wx), wy);
    // Lanes whose taps cross a tile's edge or the planes' read them one at a time.
    const uint32_t aside = live & ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(direct)));
    if (aside) {
        float fieldX[8];
        float fieldY[8];
        float tapX[8];
        float tapY[8];
        _mm256_storeu_ps(fieldX, fx);
        _mm256_storeu_ps(fieldY, fy);
        _mm256_storeu_ps(tapX, px);
        _mm256_storeu_ps(tapY, py);
        ReadTapsAside(f, aside, tapX, tapY, fieldX, fieldY);
        fx = _mm256_loadu_ps(fieldX);
        fy = _mm256_loadu_ps(fieldY);
    }
    const __m256 nextX = _mm256_add_ps(x, fy);
    const __m256 nextY = _mm256_sub_ps(y, fx);
    // A step to a position that is not finite ends the march where it was.
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    const __m256 finite = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(nextX, magnitude), infinity, _CMP_LT_OQ),
                                        _mm256_cmp_ps(_mm256_and_ps(nextY, magnitude), infinity, _CMP_LT_OQ));
    const __m256 newX = _mm256_blendv_ps(x, nextX, finite);
    const __m256 newY = _mm256_blendv_ps(y, nextY, finite);
    const __m256i stepCount = _mm256_sub_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes->steps + first)), _mm256_castps_si256(finite));
    // The mask at the pixel holding the new position, the nearest edge pixel beyond the layer;
    // a byte read as its aligned word.
    const __m256i ix = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(newX, zero), _mm256_set1_ps(f.maskMaxX)));
    const __m256i iy = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(newY, zero), _mm256_set1_ps(f.maskMaxY)));
    const __m256i maskAt = BlockOffsets(ix, iy, _mm256_set1_epi32(f.maskRows),
                                        _mm256_set1_epi32(f.maskTilesAcross * PyramidTileSize * PyramidTileSize));
    const __m256i word =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(f.maskBlock), _mm256_andnot_si256(wordBytes, maskAt), 1);
    const __m256i stored = _mm256_and_si256(
        _mm256_srlv_epi32(word, _mm256_slli_epi32(_mm256_and_si256(maskAt, wordBytes), 3)), _mm256_set1_epi32(0xff));
    const __m256i ended = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpgt_epi32(stored, _mm256_set1_epi32(f.maskSetFrom - 1)),
                        _mm256_cmpgt_epi32(stepCount, _mm256_set1_epi32(f.limit - 1))),
        _mm256_castps_si256(_mm256_andnot_ps(finite, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))));
    _mm256_storeu_ps(lanes->x + first, newX);
    _mm256_storeu_ps(lanes->y + first, newY);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes->steps + first), stepCount);
    return live & static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(ended)));
}

// GCC 12 warns of the undefined registers that its own sixteen-lane shifts and conversions
// start from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The sixteen-lane counterparts of BlockOffsets, LerpLanes and TapRow.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512i BlockOffsets16(__m512i x, __m512i y, __m512i rows,
                                                                          __m512i tileRowPixels) {
    const __m512i low = _mm512_set1_epi32(PyramidTileMask);
    const __m512i tileRow = _mm512_srli_epi32(y, PyramidTileShift);
    const __m512i tileColumn = _mm512_srli_epi32(x, PyramidTileShift);
    const __m512i rowsHere = _mm512_min_epi32(_mm512_set1_epi32(PyramidTileSize),
                                              _mm512_sub_epi32(rows, _mm512_slli_epi32(tileRow, PyramidTileShift)));
    const __m512i tileStart =
        _mm512_add_epi32(_mm512_mullo_epi32(tileRow, tileRowPixels),
                         _mm512_slli_epi32(_mm512_mullo_epi32(tileColumn, rowsHere), PyramidTileShift));
    return _mm512_add_epi32(tileStart, _mm512_add_epi32(_mm512_slli_epi32(_mm512_and_si512(y, low), PyramidTileShift),
                                                        _mm512_and_si512(x, low)));
}

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 LerpLanes16(__m512 a, __m512 b, __m512 t) {
    return _mm512_add_ps(a, _mm512_mul_ps(_mm512_sub_ps(b, a), t));
}

// The taps of lanes j, j + 1, j + 4, j + 5, ..., j + 13 of a row, two by two in the four
// quarters of a register.
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512 FourPairs(const float* block, const int32_t* at,
                                                                     int32_t j) {
    __m512 r = _mm512_castps128_ps512(TapPairs(block, at, j, j + 1));
    r = _mm512_insertf32x4(r, TapPairs(block, at, j + 4, j + 5), 1);
    r = _mm512_insertf32x4(r, TapPairs(block, at, j + 8, j + 9), 2);
    return _mm512_insertf32x4(r, TapPairs(block, at, j + 12, j + 13), 3);
}

[[gnu::target("avx512f"), gnu::always_inline]] inline void TapRow16(const float* block, const int32_t* at,
                                                                   int32_t below, __m512* left, __m512* right) {
    const float* p = block + below;
    const __m512 a = FourPairs(p, at, 0);
    const __m512 b = FourPairs(p, at, 2);
    *left = _mm512_shuffle_ps(a, b, 0x88);
    *right = _mm512_shuffle_ps(a, b, 0xdd);
}

// StepEight for sixteen lanes in one register, with the same operations lane by lane.
[[gnu::target("avx512f"), gnu::always_inline]] inline uint32_t StepSixteen(const MarchField& f,
                                                                         WideLaneState* lanes, int32_t first,
                                                                         uint32_t live) {
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 zero = _mm512_setzero_ps();
    const __m512i tileLast = _mm512_set1_epi32(PyramidTileMask);
    const __m512i wordBytes = _mm512_set1_epi32(3);
    const __m512 x = _mm512_loadu_ps(lanes->x + first);
    const __m512 y = _mm512_loadu_ps(lanes->y + first);
    const __m512 px = _mm512_add_ps(x, one);
    const __m512 py = _mm512_add_ps(y, one);
    __mmask16 inside = _mm512_cmp_ps_mask(px, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, px, _mm512_set1_ps(f.tapLimitX), _CMP_LT_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, py, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, py, _mm512_set1_ps(f.tapLimitY), _CMP_LT_OQ);
    const __m512i tx = _mm512_cvttps_epi32(px);
    const __m512i ty = _mm512_cvttps_epi32(py);
    const __mmask16 onEdge = static_cast<__mmask16>(
        _mm512_cmpeq_epi32_mask(_mm512_and_si512(tx, tileLast), tileLast) |
        _mm512_cmpeq_epi32_mask(_mm512_and_si512(ty, tileLast), tileLast));
    const __mmask16 direct = static_cast<__mmask16>(inside & ~onEdge);
    const __m512i at = _mm512_maskz_mov_epi32(
        direct, BlockOffsets16(tx, ty, _mm512_set1_epi32(f.planeRows),
                               _mm512_set1_epi32(f.planeTilesAcross * PyramidTileSize * PyramidTileSize)));
    const __m512 wx = _mm512_sub_ps(px, _mm512_cvtepi32_ps(tx));
    const __m512 wy = _mm512_sub_ps(py, _mm512_cvtepi32_ps(ty));
    int32_t offsets[16];
    _mm512_storeu_si512(offsets, at);
    __m512 topLeft, topRight, bottomLeft, bottomRight;
    TapRow16(f.blockX, offsets, 0, &topLeft, &topRight);
    TapRow16(f.blockX, offsets, PyramidTileSize, &bottomLeft, &bottomRight);
    __m512 fx = LerpLanes16(LerpLanes16(topLeft, topRight, wx), LerpLanes16(bottomLeft, bottomRight, wx), wy);
    TapRow16(f.blockY, offsets, 0, &topLeft, &topRight);
    TapRow16(f.blockY, offsets, PyramidTileSize, &bottomLeft, &bottomRight);
    __m512 fy = LerpLanes16(LerpLanes16(topLeft, topRight, wx), LerpLanes16(bottomLeft, bottomRight, wx), wy);
    const uint32_t aside = live & ~static_cast<uint32_t>(direct);
    if (aside) {
        float fieldX[16];
        float fieldY[16];
        float tapX[16];
        float tapY[16];
        _mm512_storeu_ps(fieldX, fx);
        _mm512_storeu_ps(fieldY, fy);
        _mm512_storeu_ps(tapX, px);
        _mm512_storeu_ps(tapY, py);
        ReadTapsAside(f, aside, tapX, tapY, fieldX, fieldY);
        fx = _mm512_loadu_ps(fieldX);
        fy = _mm512_loadu_ps(fieldY);
    }
    const __m512 nextX = _mm512_add_ps(x, fy);
    const __m512 nextY = _mm512_sub_ps(y, fx);
    const __m512i magnitude = _mm512_set1_epi32(0x7fffffff);
    const __m512 infinity = _mm512_set1_ps(std::numeric_limits<float>::infinity());
    __mmask16 finite =
        _mm512_cmp_ps_mask(_mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(nextX), magnitude)), infinity,
                           _CMP_LT_OQ);
    finite = _mm512_mask_cmp_ps_mask(
        finite, _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(nextY), magnitude)), infinity, _CMP_LT_OQ);
    const __m512 newX = _mm512_mask_blend_ps(finite, x, nextX);
    const __m512 newY = _mm512_mask_blend_ps(finite, y, nextY);
    const __m512i before = _mm512_loadu_si512(lanes->steps + first);
    const __m512i stepCount = _mm512_mask_add_epi32(before, finite, before, _mm512_set1_epi32(1));
    const __m512i ix = _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(newX, zero), _mm512_set1_ps(f.maskMaxX)));
    const __m512i iy = _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(newY, zero), _mm512_set1_ps(f.maskMaxY)));
    const __m512i maskAt = BlockOffsets16(ix, iy, _mm512_set1_epi32(f.maskRows),
                                          _mm512_set1_epi32(f.maskTilesAcross * PyramidTileSize * PyramidTileSize));
    const __m512i word = _mm512_i32gather_epi32(_mm512_andnot_si512(wordBytes, maskAt), f.maskBlock, 1);
    const __m512i stored = _mm512_and_si512(
        _mm512_srlv_epi32(word, _mm512_slli_epi32(_mm512_and_si512(maskAt, wordBytes), 3)), _mm512_set1_epi32(0xff));
    const uint32_t ended = static_cast<uint32_t>(
        _mm512_cmpge_epi32_mask(stored, _mm512_set1_epi32(f.maskSetFrom)) |
        _mm512_cmpge_epi32_mask(stepCount, _mm512_set1_epi32(f.limit)) | static_cast<__mmask16>(~finite));
    _mm512_storeu_ps(lanes->x + first, newX);
    _mm512_storeu_ps(lanes->y + first, newY);
    _mm512_storeu_si512(lanes->steps + first, stepCount);
    return live & ended;
}

// The steps of eight and of sixteen lanes, for MarchWide.
struct EightLanes {
    static constexpr int32_t Lanes = 8;
    [[gnu::target("avx2")]] static uint32_t Step(const MarchField& f, WideLaneState* lanes, int32_t first,
                                                 uint32_t live) {
        return StepEight(f, lanes, first, live);
    }
};
struct SixteenLanes {
    static constexpr int32_t Lanes = 16;
    [[gnu::target("avx512f")]] static uint32_t Step(const MarchField& f, WideLaneState* lanes, int32_t first,
                                                    uint32_t live) {
        return StepSixteen(f, lanes, first, live);
    }
};

// MarchMany with its marches in the lanes of vector registers, every lane's march MarchOne's.
template <typename Group>
inline void MarchWide(const MarchField& f, const float* xs, const float* ys, int32_t count, float* endX, float* endY,
                      int32_t* steps) {
    constexpr int32_t WideLanes = Group::Lanes * WideGroups;
    constexpr uint32_t GroupBits = (uint32_t{1} << Group::Lanes) - 1;
    WideLaneState lanes;
    int32_t next = 0;
    // Puts the next march that takes a step into lane j; the others end where they start.
    auto start = [&](int32_t j) {
        while (next < count) {
            const int32_t i = next++;
            if (!EndsAtStart(f, xs[i], ys[i])) {
                lanes.x[j] = xs[i];
                lanes.y[j] = ys[i];
                lanes.steps[j] = 0;
                lanes.index[j] = i;
                return true;
            }
            endX[i] = xs[i];
            endY[i] = ys[i];
            if (steps) steps[i] = 0;
        }
        // An empty lane stands still inside the planes; nothing it reads is kept.
        lanes.x[j] = 0.0f;
        lanes.y[j] = 0.0f;
        lanes.steps[j] = 0;
        lanes.index[j] = -1;
        return false;
    };
    uint32_t live = 0;
    for (int32_t j = 0; j < WideLanes; ++j)
        if (start(j)) live |= 1u << j;
    while (live) {
        uint32_t ended = 0;
        for (int32_t g = 0; g < WideGroups; ++g) {
            const int32_t first = Group::Lanes * g;
            const uint32_t groupLive = (live >> first) & GroupBits;
            if (groupLive) ended |= Group::Step(f, &lanes, first, groupLive) << first;
        }
        for (uint32_t m = ended; m; m &= m - 1) {
            const int32_t j = __builtin_ctz(m);
            const int32_t i = lanes.index[j];
            endX[i] = lanes.x[j];
            endY[i] = lanes.y[j];
            if (steps) steps[i] = lanes.steps[j];
            if (!start(j)) live &= ~(1u << j);
        }
    }
}

// The wide march's two kinds of registers, each step and the calls beneath it compiled in.
[[gnu::target("avx2"), gnu::flatten]] void MarchEight(const MarchField& f, const float* xs, const float* ys,
                                                      int32_t count, float* endX, float* endY, int32_t* steps) {
    MarchWide<EightLanes>(f, xs, ys, count, endX, endY, steps);
}

[[gnu::target("avx2,avx512f"), gnu::flatten]] void MarchSixteen(const MarchField& f, const float* xs,
                                                                 const float* ys, int32_t count, float* endX,
                                                                 float* endY, int32_t* steps) {
    MarchWide<SixteenLanes>(f, xs, ys, count, endX, endY, steps);
}

#pragma GCC diagnostic pop

#endif

}  // namespace

void WidestMarchLanes(int32_t lanes) { widestMarchLanes = lanes; }

bool PrepareMarchField(MarchField* field, const ImagePyramid* fieldX, const ImagePyramid* fieldY,
                       const ImagePyramid* mask) {
    *field = MarchField{};
    if (!fieldX || !fieldY || !mask) return false;
    field->readX = FloatLevelReader(fieldX, 0);
    field->readY = FloatLevelReader(fieldY, 0);
    field->mask = MaskReader(mask, 0);
    field->limit = std::max(fieldX->levelWidth[0], fieldX->levelHeight[0]) / 2;
    field->maskMaxX = static_cast<float>(mask->levelMaxX[0]);
    field->maskMaxY = static_cast<float>(mask->levelMaxY[0]);
    const bool sameShape = fieldX->tileTable && fieldY->tileTable && fieldX->levelMaxX[0] == fieldY->levelMaxX[0] &&
                           fieldX->levelMaxY[0] == fieldY->levelMaxY[0];
    field->tapLimitX = sameShape ? static_cast<float>(fieldX->levelMaxX[0]) : 0.0f;
    field->tapLimitY = sameShape ? static_cast<float>(fieldX->levelMaxY[0]) : 0.0f;
    if (sameShape) {
        field->tilesX = fieldX->tileTable + fieldX->firstTile[0];
        field->tilesY = fieldY->tileTable + fieldY->firstTile[0];
        field->tilesPerRow = fieldX->tilesPerRow[0];
    }
    if (mask->tileTable && mask->pixelType == PixelType::PixelTypeGray8) {
        field->maskTiles = mask->tileTable + mask->firstTile[0];
        field->maskTilesPerRow = mask->tilesPerRow[0];
        // The bytes read as set from one value up.
        const bool* set = MaskBytesSet();
        int32_t from = 0;
        while (from < 256 && !set[from]) ++from;
        bool rising = true;
        for (int32_t b = from; b < 256; ++b) rising = rising && set[b];
        const uint8_t* maskStart = rising ? OneBlockStart(mask) : nullptr;
        const uint8_t* startX = sameShape && fieldX->framed == fieldY->framed ? OneBlockStart(fieldX) : nullptr;
        const uint8_t* startY = startX ? OneBlockStart(fieldY) : nullptr;
        if (maskStart && startY && fieldX->tilesPerRow[0] == fieldY->tilesPerRow[0]) {
            field->blockX = reinterpret_cast<const float*>(startX);
            field->blockY = reinterpret_cast<const float*>(startY);
            field->planeRows = fieldX->levelHeight[0];
            field->planeTilesAcross = fieldX->tilesPerRow[0];
            field->maskBlock = maskStart;
            field->maskRows = mask->levelHeight[0];
            field->maskTilesAcross = mask->tilesPerRow[0];
            field->maskSetFrom = from;
        }
    }
    return true;
}

int32_t MarchOne(const MarchField& field, float x, float y, float* endX, float* endY) {
    *endX = x;
    *endY = y;
    if (EndsAtStart(field, x, y)) return 0;
    int32_t steps = 0;
    while (steps < field.limit && Step(field, &x, &y)) {
        ++steps;
        if (OpaqueAt(field, x, y)) break;
    }
    *endX = x;
    *endY = y;
    return steps;
}

void MarchMany(const MarchField& field, const float* xs, const float* ys, int32_t count, float* endX, float* endY,
               int32_t* steps) {
#ifdef TW_WIDE_MARCH
    if (field.blockX && field.limit > 0) {
        const int32_t lanes = std::min(widestMarchLanes, ProcessorMarchLanes());
        if (lanes >= 16) return MarchSixteen(field, xs, ys, count, endX, endY, steps);
        if (lanes >= 8) return MarchEight(field, xs, ys, count, endX, endY, steps);
    }
#endif
    struct Lane {
        float x;
        float y;
        int32_t steps;
        int32_t index;
    };
    Lane lane[MarchLanes];
    int32_t next = 0;
    auto finish = [&](const Lane& l) {
        endX[l.index] = l.x;
        endY[l.index] = l.y;
        if (steps) steps[l.index] = l.steps;
    };
    // Puts the next march that takes a step into the lane; the others end where they start.
    auto start = [&](Lane* l) {
        while (next < count) {
            const int32_t i = next++;
            *l = Lane{xs[i], ys[i], 0, i};
            if (!EndsAtStart(field, l->x, l->y)) return true;
            finish(*l);
        }
        return false;
    };
    int32_t active = 0;
    while (active < MarchLanes && start(&lane[active])) ++active;
    while (active > 0) {
        for (int32_t j = 0; j < active;) {
            Lane& l = lane[j];
            bool ended = !Step(field, &l.x, &l.y);
            if (!ended) {
                ++l.steps;
                ended = l.steps >= field.limit || OpaqueAt(field, l.x, l.y);
            }
            if (ended) {
                finish(l);
                // The lane takes the next march, or the last lane's, which has not stepped yet.
                if (!start(&l)) {
                    l = lane[--active];
                    continue;
                }
            }
            ++j;
        }
    }
}
