#include "editions/d/OpaqueMarch.h"

#include <algorithm>
#include <cmath>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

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

}  // namespace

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
