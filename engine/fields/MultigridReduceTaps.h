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
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* out = HeldRow(held, coarse, y);
            for (int32_t x = r.left + 1; x <= r.right - 2; ++x) {
                const Taps taps = Taps::At(x, y);
                int32_t count = 0;
                float valueSum = 0.0f;
                for (int32_t i = 0; i < Taps::Count; ++i) {
                    if (!HeldAtClamped(held, taps.x[i], taps.y[i], level)) continue;
                    ++count;
                    if (values) valueSum += GetFloat(taps.x[i], taps.y[i], values, level);
                }
                out[x] = count > 0 ? 1 : 0;
                if (values) SetFloat(x, y, values, coarse, count > 0 ? valueSum / static_cast<float>(count) : 0.0f);
            }
        }
    };
    runRows(r.top + 1, r.bottom - 1, int64_t{Taps::Count} * (r.right - r.left), rows);
}
