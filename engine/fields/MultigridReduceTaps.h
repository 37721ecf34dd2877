// The multigrid solver's two level reductions written once over the fine taps they read, for
// the engine's five-point cross and for an edition's own tap set: the checks, the clipping of
// the rectangle and the framing are the same for every tap set, and each module still links
// only its own pair of reductions.
//
// `Taps` holds `static constexpr int32_t Count` and `static Taps At(int32_t x, int32_t y)`,
// whose arrays `x` and `y` give the fine taps under coarse pixel (x, y) in summing order.
// `runRows(first, end, workPerRow, rows)` calls `rows(begin, end)` over the coarse rows
// [first, end), in bands or in one piece: each coarse row reads only the finer level.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/HeldPlane.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

// One level of a float plane or of a held plane, its record copied into locals: the byte
// stores of the generic setters may alias the image record, so reads through it would load
// the record again at every pixel. Reads clamp as GetFloat and HeldAtClamped do; float
// writes outside the level are dropped as SetFloat drops them.
struct FloatLevelView {
    const TileEntry* tiles = nullptr;
    int32_t tilesPerRow = 0;
    int32_t maxX = -1, maxY = -1;

    FloatLevelView() = default;
    FloatLevelView(const ImagePyramid* image, int32_t level)
        : tiles(image->tileTable + image->firstTile[level]),
          tilesPerRow(image->tilesPerRow[level]),
          maxX(image->levelMaxX[level]),
          maxY(image->levelMaxY[level]) {}
    float* Address(int32_t x, int32_t y) const {
        const TileEntry& tile = tiles[(y >> PyramidTileShift) * tilesPerRow + (x >> PyramidTileShift)];
        return static_cast<float*>(tile.data) +
               ((static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) + static_cast<size_t>(x & PyramidTileMask));
    }
    float Read(int32_t x, int32_t y) const { return *Address(std::min(std::max(x, 0), maxX), std::min(std::max(y, 0), maxY)); }
    void Write(int32_t x, int32_t y, float value) const {
        if (static_cast<uint32_t>(x) <= static_cast<uint32_t>(maxX) && static_cast<uint32_t>(y) <= static_cast<uint32_t>(maxY))
            *Address(x, y) = value;
    }
};

struct HeldLevelView {
    const uint8_t* bytes;
    int32_t width, maxX, maxY;

    HeldLevelView(const HeldPlane* held, int32_t level)
        : bytes(held->levels[level]),
          width(held->levelWidth[level]),
          maxX(held->levelWidth[level] - 1),
          maxY(held->levelHeight[level] - 1) {}
    uint8_t Read(int32_t x, int32_t y) const {
        return bytes[static_cast<size_t>(std::clamp(y, 0, maxY)) * static_cast<size_t>(width) +
                     static_cast<size_t>(std::clamp(x, 0, maxX))];
    }
};

// Level + 1 at every interior pixel of the rectangle: the float sum of the taps times
// `factor`; the coarse level is framed afterwards.
template <typename Taps, typename RunRows>
void ReduceScaledLevelOnTaps(ImagePyramid* image, int32_t level, VRect* rect, float factor, BorderMode borderMode,
                             RunRows runRows) {
    if (!image || !image->tileTable || !image->framed || !rect || level < 0 || level + 1 > image->lastLevel) return;
    const int32_t coarse = level + 1;
    ClipRectToLevel(image, coarse, rect);
    if (rect->bottom - rect->top < 3) {  // no interior row
        FillFrameAtLevel(borderMode, image, coarse);
        return;
    }
    const VRect r = *rect;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = r.left + 1; x <= r.right - 2; ++x) {
                const Taps taps = Taps::At(x, y);
                float sum = GetFloat(taps.x[0], taps.y[0], image, level);
                for (int32_t i = 1; i < Taps::Count; ++i) sum += GetFloat(taps.x[i], taps.y[i], image, level);
                SetFloat(x, y, image, coarse, sum * factor);
            }
        }
    };
    runRows(r.top + 1, r.bottom - 1, int64_t{Taps::Count} * (r.right - r.left), rows);
    FillFrameAtLevel(borderMode, image, coarse);
}

// Held values at level + 1 for every interior pixel of the rectangle: a tap counts when its
// weight is above 0; the coarse value is the held taps' value sum (not weighted) over their
// weight sum, with weight 1, or 0 with weight 0 when no tap is held.
template <typename Taps, typename RunRows>
void ReduceWeightedLevelOnTaps(ImagePyramid* weights, ImagePyramid* values, int32_t level, VRect* rect,
                               RunRows runRows) {
    if (!weights || !values || !weights->tileTable || !values->tileTable || !rect || level < 0 ||
        level + 1 > weights->lastLevel || level + 1 > values->lastLevel) {
        return;
    }
    const int32_t coarse = level + 1;
    ClipRectToLevel(weights, coarse, rect);
    const VRect r = *rect;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = r.left + 1; x <= r.right - 2; ++x) {
                const Taps taps = Taps::At(x, y);
                float weightSum = 0.0f;
                float valueSum = 0.0f;
                for (int32_t i = 0; i < Taps::Count; ++i) {
                    const float weight = GetFloat(taps.x[i], taps.y[i], weights, level);
                    if (weight > 0.0f) {
                        weightSum += weight;
                        valueSum += GetFloat(taps.x[i], taps.y[i], values, level);
                    }
                }
                if (weightSum > 0.0f) {
                    SetFloat(x, y, values, coarse, valueSum / weightSum);
                    SetFloat(x, y, weights, coarse, 1.0f);
                } else {
                    SetFloat(x, y, values, coarse, 0.0f);
                    SetFloat(x, y, weights, coarse, 0.0f);
                }
            }
        }
    };
    runRows(r.top + 1, r.bottom - 1, int64_t{Taps::Count} * (r.right - r.left), rows);
}

// ReduceWeightedLevelOnTaps on a plane of 0/1 weights held as bytes: the same float sums of
// the held taps' values, in the same order, over their count.
template <typename Taps, typename RunRows>
void ReduceHeldLevelOnTaps(HeldPlane* held, ImagePyramid* values, int32_t level, VRect* rect, RunRows runRows) {
    if (!rect || !HeldPlaneHasLevel(held, level) || !HeldPlaneHasLevel(held, level + 1)) return;
    if (values && (!values->tileTable || level + 1 > values->lastLevel)) return;
    const int32_t coarse = level + 1;
    rect->top = std::max(rect->top, 0);
    rect->left = std::max(rect->left, 0);
    rect->bottom = std::min(rect->bottom, held->levelHeight[coarse]);
    rect->right = std::min(rect->right, held->levelWidth[coarse]);
    const VRect r = *rect;
    const HeldLevelView fineHeld(held, level);
    // Without values, views of nothing: never read.
    const FloatLevelView fine = values ? FloatLevelView(values, level) : FloatLevelView{};
    const FloatLevelView coarseValues = values ? FloatLevelView(values, coarse) : FloatLevelView{};
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* out = HeldRow(held, coarse, y);
            for (int32_t x = r.left + 1; x <= r.right - 2; ++x) {
                const Taps taps = Taps::At(x, y);
                int32_t count = 0;
                float valueSum = 0.0f;
                for (int32_t i = 0; i < Taps::Count; ++i) {
                    if (!fineHeld.Read(taps.x[i], taps.y[i])) continue;
                    ++count;
                    if (values) valueSum += fine.Read(taps.x[i], taps.y[i]);
                }
                out[x] = count > 0 ? 1 : 0;
                if (values) coarseValues.Write(x, y, count > 0 ? valueSum / static_cast<float>(count) : 0.0f);
            }
        }
    };
    runRows(r.top + 1, r.bottom - 1, int64_t{Taps::Count} * (r.right - r.left), rows);
}
