// The engine's pair of level reductions for the multigrid solver: a five-point cross of the
// finer level around the fine pixel under each coarse pixel. A module with its own pair
// drops this file and links its own definitions.
#include "engine/fields/MultigridReduceTaps.h"
#include "engine/jobs/BandWorkers.h"

namespace {

// The cross taps of fine level `level` under coarse pixel (x, y), in summing order.
struct CrossTaps {
    static constexpr int32_t Count = 5;
    int32_t x[Count];
    int32_t y[Count];

    static CrossTaps At(int32_t x, int32_t y) {
        return CrossTaps{{2 * x, 2 * x - 1, 2 * x, 2 * x + 1, 2 * x}, {2 * y - 1, 2 * y, 2 * y, 2 * y, 2 * y + 1}};
    }
};

// The coarse rows run in bands.
struct InBands {
    template <typename Rows>
    void operator()(int32_t first, int32_t end, int64_t workPerRow, Rows rows) const {
        RunRowBandsOnce(first, end, workPerRow, rows);
    }
};

}  // namespace

void ReduceScaledLevel(ImagePyramid* image, int32_t level, VRect* rect, ReduceKind kind, BorderMode borderMode) {
    // The cross weighs five taps where a block would weigh four; 0.8 brings kind 2 to their
    // plain mean.
    const float factor = ScaledReduceFactor(kind) * 0.8f;
    ReduceScaledLevelOnTaps<CrossTaps>(image, level, rect, factor, borderMode, InBands{});
}

void ReduceWeightedLevel(ImagePyramid* weights, ImagePyramid* values, int32_t level, VRect* rect) {
    ReduceWeightedLevelOnTaps<CrossTaps>(weights, values, level, rect, InBands{});
}

void ReduceHeldLevel(HeldPlane* held, ImagePyramid* values, int32_t level, VRect* rect) {
    ReduceHeldLevelOnTaps<CrossTaps>(held, values, level, rect, InBands{});
}
