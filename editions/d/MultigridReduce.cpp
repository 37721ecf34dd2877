// Edition D's pair of level reductions for the multigrid solver: the 2 x 2 block of the finer
// level that ends at the fine pixel under each coarse pixel, in place of the engine's
// five-point cross. The block is cell-centred while the prolongation injects at (2X, 2Y), so a
// coarse level sits half a fine pixel up and to the left of where the prolongation puts it
// back; the edition's fill was made with that shift.
#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

// The block taps of fine level `level` under coarse pixel (x, y), in summing order.
struct BlockTaps {
    int32_t x[4];
    int32_t y[4];
};

inline BlockTaps BlockAt(int32_t x, int32_t y) {
    return BlockTaps{{2 * x - 1, 2 * x, 2 * x - 1, 2 * x}, {2 * y - 1, 2 * y - 1, 2 * y, 2 * y}};
}

}  // namespace

void ReduceScaledLevel(ImagePyramid* image, int32_t level, VRect* rect, ReduceKind kind, BorderMode borderMode) {
    if (!image || !image->tileTable || !image->framed || !rect || level < 0 || level + 1 > image->lastLevel) return;
    const int32_t coarse = level + 1;
    ClipRectToLevel(image, coarse, rect);
    if (rect->bottom - rect->top < 3) {  // no interior row
        FillFrameAtLevel(borderMode, image, coarse);
        return;
    }
    // Four taps: kind 2's quarter is already their plain mean.
    const float factor = ScaledReduceFactor(kind);
    for (int32_t y = rect->top + 1; y <= rect->bottom - 2; ++y) {
        for (int32_t x = rect->left + 1; x <= rect->right - 2; ++x) {
            const BlockTaps taps = BlockAt(x, y);
            float sum = GetFloat(taps.x[0], taps.y[0], image, level);
            for (int32_t i = 1; i < 4; ++i) sum += GetFloat(taps.x[i], taps.y[i], image, level);
            SetFloat(x, y, image, coarse, sum * factor);
        }
    }
    FillFrameAtLevel(borderMode, image, coarse);
}

void ReduceWeightedLevel(ImagePyramid* weights, ImagePyramid* values, int32_t level, VRect* rect) {
    if (!weights || !values || !weights->tileTable || !values->tileTable || !rect || level < 0 ||
        level + 1 > weights->lastLevel || level + 1 > values->lastLevel) {
        return;
    }
    const int32_t coarse = level + 1;
    ClipRectToLevel(weights, coarse, rect);
    for (int32_t y = rect->top + 1; y <= rect->bottom - 2; ++y) {
        for (int32_t x = rect->left + 1; x <= rect->right - 2; ++x) {
            const BlockTaps taps = BlockAt(x, y);
            float weightSum = 0.0f;
            float valueSum = 0.0f;  // the held taps' values as they stand, not weighted
            for (int32_t i = 0; i < 4; ++i) {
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
}
