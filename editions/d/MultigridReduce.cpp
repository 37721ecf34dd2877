// Edition D's pair of level reductions for the multigrid solver: the 2 x 2 block of the finer
// level that ends at the fine pixel under each coarse pixel, in place of the engine's
// five-point cross. The block is cell-centred while the prolongation injects at (2X, 2Y), so a
// coarse level sits half a fine pixel up and to the left of where the prolongation puts it
// back; the edition's fill was made with that shift.
#include "engine/fields/MultigridReduceTaps.h"
#include "engine/jobs/BandWorkers.h"

namespace {

// The block taps of fine level `level` under coarse pixel (x, y), in summing order.
struct BlockTaps {
    static constexpr int32_t Count = 4;
    int32_t x[Count];
    int32_t y[Count];

    static BlockTaps At(int32_t x, int32_t y) {
        return BlockTaps{{2 * x - 1, 2 * x, 2 * x - 1, 2 * x}, {2 * y - 1, 2 * y - 1, 2 * y, 2 * y}};
    }
};

// A coarse row reads two fine rows and writes only itself: the coarse rows run in bands.
struct InBands {
    template <typename Rows>
    void operator()(int32_t first, int32_t end, int64_t workPerRow, Rows rows) const {
        RunRowBandsOnce(first, end, workPerRow, rows);
    }
};

}  // namespace

void ReduceScaledLevel(ImagePyramid* image, int32_t level, VRect* rect, ReduceKind kind, BorderMode borderMode) {
    // Four taps: kind 2's quarter is already their plain mean.
    ReduceScaledLevelOnTaps<BlockTaps>(image, level, rect, ScaledReduceFactor(kind), borderMode, InBands{});
}

void ReduceWeightedLevel(ImagePyramid* weights, ImagePyramid* values, int32_t level, VRect* rect) {
    ReduceWeightedLevelOnTaps<BlockTaps>(weights, values, level, rect, InBands{});
}

void ReduceHeldLevel(HeldPlane* held, ImagePyramid* values, int32_t level, VRect* rect) {
    ReduceHeldLevelOnTaps<BlockTaps>(held, values, level, rect, InBands{});
}
