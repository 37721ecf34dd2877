// The engine's pair of level reductions for the multigrid solver: a five-point cross of the
// finer level around the fine pixel under each coarse pixel. A module with its own pair
// drops this file and links its own definitions.
#include <algorithm>

#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

// The cross taps of fine level `level` under coarse pixel (x, y), in summing order.
struct CrossTaps {
    int32_t x[5];
    int32_t y[5];
};

inline CrossTaps CrossAt(int32_t x, int32_t y) {
    return CrossTaps{{2 * x, 2 * x - 1, 2 * x, 2 * x + 1, 2 * x}, {2 * y - 1, 2 * y, 2 * y, 2 * y, 2 * y + 1}};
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
    // The cross weighs five taps where a block would weigh four; 0.8 brings kind 2 to their
    // plain mean.
    float factor = ScaledReduceFactor(kind);
    factor *= 0.8f;
    // Each coarse row reads only the finer level: the rows run in bands.
    const VRect r = *rect;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = r.left + 1; x <= r.right - 2; ++x) {
                const CrossTaps taps = CrossAt(x, y);
                float sum = GetFloat(taps.x[0], taps.y[0], image, level);
                for (int32_t i = 1; i < 5; ++i) sum += GetFloat(taps.x[i], taps.y[i], image, level);
                SetFloat(x, y, image, coarse, sum * factor);
            }
        }
    };
    RunRowBandsOnce(r.top + 1, r.bottom - 1, 5 * (r.right - r.left), rows);
    FillFrameAtLevel(borderMode, image, coarse);
}

void ReduceWeightedLevel(ImagePyramid* weights, ImagePyramid* values, int32_t level, VRect* rect) {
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
                const CrossTaps taps = CrossAt(x, y);
                float weightSum = 0.0f;
                float valueSum = 0.0f;  // the held taps' values as they stand, not weighted
                for (int32_t i = 0; i < 5; ++i) {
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
    RunRowBandsOnce(r.top + 1, r.bottom - 1, 5 * (r.right - r.left), rows);
}
