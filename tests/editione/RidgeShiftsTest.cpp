// The walks kept apart from the planes: placed one component at a time, they give the shift
// and seed planes that the walks written straight into both planes give, bit for bit, in one
// piece and cut into bands of a row or two; memory refused leaves the seeds as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "platform/MemoryRoutines.h"
#include "tests/editione/LayerFixture.h"

namespace {

// A disc with a hole and a notch, opaque on part of the layer's edge, so that there are walks,
// ring pixels held at 0 and pixels of neither kind.
bool Opaque(int32_t x, int32_t y) {
    const int32_t dx = x - 20, dy = y - 14;
    const int32_t r2 = dx * dx + dy * dy;
    if (r2 <= 9) return false;
    if (y == 14 && x > 26 && x < 31) return false;
    return r2 <= 100 || x < 3 || y > 26;
}

// The level function and the ridges the walks climb: the signed distance serves for the one,
// its ridges (thinned, transparent ones kept) for the other.
struct WalkInputs {
    ImagePtr layer;
    LayerOpacity opacity{};
    ImagePtr level;
    ImagePtr ridges;

    WalkInputs() {
        layer = MakeLayerWhere(41, 30, Opaque);
        opacity = ReadLayerOpacity(layer.get(), 0);
        level = MakePlane(41, 30);
        SeedBoundaryPlane(opacity, level.get(), 0.0f, DistanceUnset);
        FillFrameAtLevel(BorderMode::BorderModeReplicate, level.get(), 0);
        SweepDistance(level.get());
        SignDistanceByOpacity(opacity, level.get());
        ridges.reset(DetectRidges(layer.get(), level.get(), 0, RidgeAngleThreshold));
        ThinRidges(ridges.get());
        InvertPlane(ridges.get());
        KeepTransparentRidges(opacity, ridges.get());
    }
    ~WalkInputs() { FreeLayerOpacity(&opacity); }
    ImagePtr Seeds() const {
        ImagePtr seeds = MakePlane(41, 30);
        SeedBoundaryPlane(opacity, seeds.get(), 1.0f, 0.0f);
        return seeds;
    }
};

bool SameBits(const ImagePyramid* a, const ImagePyramid* b) {
    const std::vector<float> va = PlaneValues(a);
    const std::vector<float> vb = PlaneValues(b);
    return va.size() == vb.size() && std::memcmp(va.data(), vb.data(), va.size() * sizeof(float)) == 0;
}

class RidgeShiftBands : public ::testing::TestWithParam<int64_t> {
  protected:
    void SetUp() override { SetBandWorkMinimum(GetParam()); }
    void TearDown() override { SetBandWorkMinimum(0); }
};

TEST_P(RidgeShiftBands, PlacedComponentsMatchTheWalksWrittenIntoBothPlanes) {
    WalkInputs in;
    ImagePtr seedsDirect = in.Seeds();
    ImagePtr shiftX = MakePlane(41, 30);
    ImagePtr shiftY = MakePlane(41, 30);
    ComputeRidgeDisplacements(shiftX.get(), shiftY.get(), in.level.get(), in.ridges.get(), seedsDirect.get(),
                              in.opacity, true);

    ImagePtr seeds = in.Seeds();
    RidgeShifts walks{};
    ASSERT_TRUE(CollectRidgeShifts(in.level.get(), in.ridges.get(), seeds.get(), in.opacity, &walks));
    ImagePtr placedX = MakePlane(41, 30);
    ImagePtr placedY = MakePlane(41, 30);
    PlaceRidgeShifts(walks, 0, placedX.get());
    PlaceRidgeShifts(walks, 1, placedY.get());
    FreeRidgeShifts(&walks);
    EXPECT_EQ(walks.shifts, nullptr);

    EXPECT_TRUE(SameBits(seeds.get(), seedsDirect.get()));
    EXPECT_TRUE(SameBits(placedX.get(), shiftX.get()));
    EXPECT_TRUE(SameBits(placedY.get(), shiftY.get()));
    // The case is worth its name: walks went somewhere, and the edge's opaque pixels were held.
    int32_t moved = 0;
    for (float v : PlaneValues(placedX.get())) moved += std::fabs(v) > 0.5f ? 1 : 0;
    EXPECT_GT(moved, 10);
    EXPECT_EQ(GetFloat(1, 10, seeds.get(), 0), 1.0f);
    EXPECT_EQ(GetFloat(1, 10, placedX.get(), 0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cuts, RidgeShiftBands, ::testing::Values(int64_t{0}, int64_t{1}),
                         [](const auto& info) { return info.param == 0 ? "OnePiece" : "RowBands"; });

TEST(RidgeShifts, NoSeedNoWalk) {
    ImagePtr layer = MakeLayer({"....", "...."});
    LayerOpacity opacity = ReadLayerOpacity(layer.get(), 0);
    ImagePtr level = MakePlane(4, 2);
    ImagePtr ridges = MakePlane(4, 2);
    ImagePtr seeds = MakePlane(4, 2);
    RidgeShifts walks{};
    ASSERT_TRUE(CollectRidgeShifts(level.get(), ridges.get(), seeds.get(), opacity, &walks));
    EXPECT_EQ(walks.shifts, nullptr);
    ImagePtr shift = MakePlane(4, 2);
    PlaceRidgeShifts(walks, 1, shift.get());
    for (float v : PlaneValues(shift.get())) EXPECT_EQ(v, 0.0f);
    FreeRidgeShifts(&walks);
    FreeLayerOpacity(&opacity);
}

TEST(RidgeShifts, RefusedMemoryLeavesTheSeedsAsTheyWere) {
    WalkInputs in;
    for (int skip : {0, 1}) {
        ImagePtr seeds = in.Seeds();
        ImagePtr before = in.Seeds();
        RidgeShifts walks{};
        InjectBlockAllocFailures(1, skip);
        const bool collected = CollectRidgeShifts(in.level.get(), in.ridges.get(), seeds.get(), in.opacity, &walks);
        const int pending = PendingBlockAllocFailures();
        InjectBlockAllocFailures(0);
        EXPECT_FALSE(collected) << "skip " << skip;
        EXPECT_EQ(pending, 0) << "skip " << skip;
        EXPECT_EQ(walks.shifts, nullptr);
        EXPECT_EQ(walks.rowStart, nullptr);
        EXPECT_TRUE(SameBits(seeds.get(), before.get())) << "skip " << skip;
    }
}

}  // namespace
