// The 32-bit module's V-cycle and its companions on small framed planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "extras/MultigridVCycle.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

// A guided problem: P and Q the differences of a smooth bump on a slope, U at 0; held pixels
// (by default one) at the bump's value.
struct GuidedProblem {
    struct Pixel {
        int32_t x, y;
    };
    static constexpr int32_t HeldX = 16;
    static constexpr int32_t HeldY = 14;
    int32_t width;
    int32_t height;
    ImagePtr u = MakeFramed(width, height);
    ImagePtr p = MakeFramed(width, height);
    ImagePtr q = MakeFramed(width, height);
    ImagePtr m = MakeFramed(width, height);
    ImagePtr v = MakeFramed(width, height);
    HeldPlanePtr heldPlane;
    bool held;  // the problem takes the held plane and V (true also when it holds no pixel)

    // Centred at (16, 14) with radii 8 and 6 on 32 x 32, in proportion on other sizes.
    float Bump(int32_t x, int32_t y) const {
        const float dx = static_cast<float>(x - width / 2) / (static_cast<float>(width) / 4.0f);
        const float dy = static_cast<float>(y - height * 7 / 16) / (static_cast<float>(height) * 3.0f / 16.0f);
        return std::exp(-(dx * dx + dy * dy)) + 0.02f * static_cast<float>(x);
    }
    GuidedProblem(int32_t w, int32_t h, const std::vector<Pixel>& heldPixels)
        : width(w), height(h), held(!heldPixels.empty()) {
        FillLevel(p.get(), 0, [&](int32_t x, int32_t y) { return Bump(x + 1, y) - Bump(x, y); });
        FillLevel(q.get(), 0, [&](int32_t x, int32_t y) { return Bump(x, y + 1) - Bump(x, y); });
        for (const Pixel& pixel : heldPixels) {
            SetFloat(pixel.x, pixel.y, m.get(), 0, 1.0f);
            SetFloat(pixel.x, pixel.y, v.get(), 0, Bump(pixel.x, pixel.y));
        }
        heldPlane = HeldFrom(m);
    }
    explicit GuidedProblem(bool withHeldPixel = true)
        : GuidedProblem(32, 32, withHeldPixel ? std::vector<Pixel>{{HeldX, HeldY}} : std::vector<Pixel>{}) {}
    HeldPlane* M() const { return held ? heldPlane.get() : nullptr; }
    ImagePyramid* V() const { return held ? v.get() : nullptr; }
    MultigridProblem Problem() const {
        return {u.get(), BorderMode::BorderModeReplicate, p.get(), q.get(), BorderMode::BorderModeReplicate, M(), V()};
    }

    // What the guided sweep drives to 0 at the free pixels: the sum over them of the squared
    // divergence of (grad U - (P, Q)), the frame taken as the sweep sees it.
    double SweepResidual() const {
        const ImagePyramid* uu = u.get();
        const ImagePyramid* pp = p.get();
        const ImagePyramid* qq = q.get();
        double sum = 0.0;
        for (int32_t y = 1; y <= height; ++y) {
            for (int32_t x = 1; x <= width; ++x) {
                if (GetFloat(x, y, m.get(), 0) != 0.0f) continue;
                const double r = static_cast<double>(GetFloat(x + 1, y, uu, 0)) - GetFloat(x, y, pp, 0) +
                                 GetFloat(x - 1, y, uu, 0) + GetFloat(x - 1, y, pp, 0) + GetFloat(x, y + 1, uu, 0) -
                                 GetFloat(x, y, qq, 0) + GetFloat(x, y - 1, uu, 0) + GetFloat(x, y - 1, qq, 0) -
                                 4.0 * GetFloat(x, y, uu, 0);
                sum += r * r;
            }
        }
        return sum;
    }
    // The levels as the solver builds them before its first cycle.
    void BuildLevels() {
        BuildScaledLevels(u.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
        BuildScaledLevels(p.get(), 0, ReduceKind::ReduceKindDifferences, BorderMode::BorderModeReplicate);
        BuildScaledLevels(q.get(), 0, ReduceKind::ReduceKindDifferences, BorderMode::BorderModeReplicate);
        if (held) BuildHeldLevels(heldPlane.get(), v.get(), true, BorderMode::BorderModeCornersOnly);
    }
    void Cycle(int32_t level = 0) {
        VCycle(Problem(), level);
    }
};

// A 64-bit FNV-1a hash of every level of a plane, frames included.
uint64_t PlaneHash(const ImagePyramid* plane) {
    uint64_t hash = 14695981039346656037ull;
    for (int32_t level = 0; level <= plane->lastLevel; ++level) {
        for (uint32_t bits : LevelBits(plane, level)) {
            for (int32_t k = 0; k < 4; ++k) {
                hash ^= (bits >> (8 * k)) & 0xFFu;
                hash *= 1099511628211ull;
            }
        }
    }
    return hash;
}

TEST(MultigridVCycle, SignOfTable) {
    const struct {
        int32_t in;
        int32_t out;
    } rows[] = {{-7, -1}, {0, 0}, {5, 1}, {INT32_MIN, -1}, {INT32_MAX, 1}};
    for (const auto& row : rows) EXPECT_EQ(Sign(row.in), row.out) << row.in;
}

TEST(MultigridVCycle, ReadCrossBelowReadsTheCrossUnderThePixel) {
    ImagePtr plane = MakeFramed(8, 8);
    FillLevel(plane.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x + 10 * y); });
    float top = -1, left = -1, middle = -1, right = -1, bottom = -1;
    ReadCrossBelow(3, 2, plane.get(), 0, &top, &left, &middle, &right, &bottom);
    EXPECT_EQ(top, 23.0f);
    EXPECT_EQ(left, 32.0f);
    EXPECT_EQ(middle, 33.0f);
    EXPECT_EQ(right, 34.0f);
    EXPECT_EQ(bottom, 43.0f);
    // Without pixels nothing is written.
    top = -1;
    ReadCrossBelow(3, 2, nullptr, 0, &top, &left, &middle, &right, &bottom);
    EXPECT_EQ(top, -1.0f);
}

TEST(MultigridVCycle, GradientResidualIsTheForwardDifferenceLessTheGuide) {
    ImagePtr u = MakeFramed(6, 6);
    ImagePtr p = MakeFramed(6, 6);
    ImagePtr q = MakeFramed(6, 6);
    FillLevel(u.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x * x + 3 * y); });
    FillLevel(p.get(), 0, [](int32_t x, int32_t) { return static_cast<float>(x); });
    FillLevel(q.get(), 0, [](int32_t, int32_t y) { return static_cast<float>(-y); });
    float rx = 0, ry = 0;
    GradientResidual(2, 3, u.get(), p.get(), q.get(), 0, &rx, &ry);
    EXPECT_EQ(rx, 5.0f - 2.0f);  // 9 - 4, less P = 2
    EXPECT_EQ(ry, 3.0f + 3.0f);  // 3, less Q = -3
    // At the last column the read clamps: the difference is 0.
    GradientResidual(7, 3, u.get(), p.get(), q.get(), 0, &rx, &ry);
    EXPECT_EQ(rx, -7.0f);
}

TEST(MultigridVCycle, SweepLevelChoosesTheSweepByGuide) {
    GuidedProblem a;
    GuidedProblem b;
    // Without a guide, the Laplace sweep: nothing to change on a zero plane.
    EXPECT_EQ(SweepLevel(a.u.get(), nullptr, nullptr, 0, BorderMode::BorderModeReplicate, a.m.get(), a.v.get()), 0.0f);
    const float guided =
        SweepLevel(a.u.get(), a.p.get(), a.q.get(), 0, BorderMode::BorderModeReplicate, a.m.get(), a.v.get());
    const float direct =
        GuidedSweep(b.u.get(), b.p.get(), b.q.get(), 0, BorderMode::BorderModeReplicate, b.m.get(), b.v.get());
    EXPECT_GT(guided, 0.0f);
    EXPECT_EQ(guided, direct);
    EXPECT_EQ(LevelBits(a.u.get(), 0), LevelBits(b.u.get(), 0));
}

TEST(MultigridVCycle, FromFinestIsOneCycleOnLevelZeroWithoutProlongation) {
    GuidedProblem solved;
    SolveMultigridVCycles(solved.Problem(), true, true);
    GuidedProblem cycled;
    cycled.BuildLevels();
    cycled.Cycle();
    EXPECT_EQ(LevelBits(solved.u.get(), 0), LevelBits(cycled.u.get(), 0));
}

// Without held pixels the coarse levels carry the smooth part of the error: one cycle leaves
// less of the residual than 24 fine sweeps, and each further cycle cuts it again.
TEST(MultigridVCycle, CycleLowersTheResidualOfAFreeGuidedProblemFasterThanSweeps) {
    GuidedProblem cycled(false);
    cycled.BuildLevels();
    const double start = cycled.SweepResidual();
    cycled.Cycle();
    const double once = cycled.SweepResidual();
    cycled.Cycle();
    cycled.Cycle();
    const double thrice = cycled.SweepResidual();

    GuidedProblem swept(false);
    swept.BuildLevels();
    for (int32_t i = 0; i < 24; ++i) {
        SweepLevel(swept.u.get(), swept.p.get(), swept.q.get(), 0, BorderMode::BorderModeReplicate, nullptr, nullptr);
    }
    const double sweeps = swept.SweepResidual();

    ASSERT_TRUE(std::isfinite(thrice));
    EXPECT_LT(once, start / 6.0) << start << " -> " << once;
    EXPECT_LT(thrice, once / 15.0) << once << " -> " << thrice;
    EXPECT_LT(once, sweeps) << "24 fine sweeps: " << sweeps;
}

// Below the cycled level U holds a correction, which a held pixel leaves at 0; the cycled level
// itself holds its pixels at their values.
TEST(MultigridVCycle, CycleHoldsTheCoarseCorrectionsAtZero) {
    GuidedProblem cycled(32, 32, {{16, 14}, {17, 22}, {5, 30}});
    cycled.BuildLevels();
    cycled.Cycle();
    for (const GuidedProblem::Pixel pixel : {GuidedProblem::Pixel{16, 14}, {17, 22}, {5, 30}}) {
        EXPECT_EQ(GetFloat(pixel.x, pixel.y, cycled.u.get(), 0), cycled.Bump(pixel.x, pixel.y));
    }
    const HeldPlane* held = cycled.heldPlane.get();
    for (int32_t level = 1; level <= cycled.u->lastLevel; ++level) {
        int32_t heldCount = 0;
        for (int32_t y = 0; y < held->levelHeight[level]; ++y) {
            for (int32_t x = 0; x < held->levelWidth[level]; ++x) {
                if (!HeldRow(held, level, y)[x]) continue;
                ++heldCount;
                EXPECT_EQ(GetFloat(x, y, cycled.u.get(), level), 0.0f) << "level " << level << " (" << x << ", " << y << ")";
            }
        }
        EXPECT_GT(heldCount, 0) << level;
    }
}

// With held pixels six cycles leave under 1 % of the residual the held values start with, and
// less than the 36 sweeps of level 0 that six cycles make reach alone. (The guided sweep holds
// a pixel only after both its halves: a held pixel with x + y even is read at its swept value
// by its neighbours, which slows every solver down; the rows mostly hold pixels with x + y odd.)
TEST(MultigridVCycle, HeldResidualFallsBelowAHundredthInSixCycles) {
    using Pixel = GuidedProblem::Pixel;
    const struct {
        int32_t size;
        std::vector<Pixel> held;
    } rows[] = {
        {32, {{16, 14}}},
        {32, {{17, 14}}},
        {32, {{16, 14}, {17, 14}, {16, 15}, {17, 15}}},
        {32, {{9, 8}, {25, 8}, {9, 24}, {25, 24}}},
        {64, {{33, 28}}},
        {64, {{32, 28}, {33, 28}, {32, 29}, {33, 29}}},
        {64, {{17, 16}, {49, 16}, {17, 48}, {49, 48}}},
    };
    constexpr int32_t Cycles = 6;
    constexpr int32_t SweepsOfSixCycles = 36;
    for (const auto& row : rows) {
        GuidedProblem cycled(row.size, row.size, row.held);
        cycled.BuildLevels();
        ApplyFixedValues(cycled.u.get(), 0, cycled.heldPlane.get(), cycled.v.get());
        const double start = cycled.SweepResidual();
        for (int32_t i = 0; i < Cycles; ++i) cycled.Cycle();
        const double cycles = cycled.SweepResidual();

        GuidedProblem swept(row.size, row.size, row.held);
        swept.BuildLevels();
        ApplyFixedValues(swept.u.get(), 0, swept.heldPlane.get(), swept.v.get());
        RelaxLevel(swept.Problem(), 0, SweepsOfSixCycles, SweepsOfSixCycles);
        const double sweeps = swept.SweepResidual();

        const std::string what = std::to_string(row.size) + " x " + std::to_string(row.size) + ", " +
                                 std::to_string(row.held.size()) + " held from (" + std::to_string(row.held[0].x) +
                                 ", " + std::to_string(row.held[0].y) + ")";
        ASSERT_TRUE(std::isfinite(cycles)) << what;
        EXPECT_LT(cycles, start / 100.0) << what << ": " << start << " -> " << cycles;
        EXPECT_LT(cycles, sweeps) << what << ": " << SweepsOfSixCycles << " sweeps " << sweeps;
        for (const Pixel& pixel : row.held) {
            EXPECT_EQ(GetFloat(pixel.x, pixel.y, cycled.u.get(), 0), cycled.Bump(pixel.x, pixel.y)) << what;
        }
    }
}

// Without held pixels every level solves the same problem, as it always did: the cycles and the
// solver give U bit for bit as pinned here (hashes of every level), with no held plane or with
// one that holds nothing. The guides come from a rational bump, which leaves no rounding to the
// C library.
TEST(MultigridVCycle, CyclesWithoutHeldPixelsKeepTheirPinnedResults) {
    const struct {
        int32_t width;
        int32_t height;
        uint64_t threeCycles;
        uint64_t cycleFromLevelOne;
        uint64_t solved;
        uint64_t solvedFromFinest;
    } rows[] = {
        {32, 32, 0x96a4506348829ad1ull, 0x1a54ad634bc61443ull, 0x0ce4a3cee7e5a854ull, 0x97bc473a96bdda10ull},
        {37, 23, 0xde13d04203e30c07ull, 0xd32461ef9273aefaull, 0x7a862f873f2fbbc2ull, 0x3d79ab6561be7b75ull},
    };
    for (const auto& row : rows) {
        for (const bool emptyHeldPlane : {false, true}) {
            auto make = [&] {
                auto problem = std::make_unique<GuidedProblem>(row.width, row.height, std::vector<GuidedProblem::Pixel>{});
                const float cx = static_cast<float>(row.width) * 0.5f;
                const float cy = static_cast<float>(row.height) * 0.4f;
                auto shape = [&](int32_t x, int32_t y) {
                    const float dx = (static_cast<float>(x) - cx) / 7.0f;
                    const float dy = (static_cast<float>(y) - cy) / 5.0f;
                    return 1.0f / (1.0f + dx * dx + dy * dy) + 0.03f * static_cast<float>(y);
                };
                FillLevel(problem->p.get(), 0, [&](int32_t x, int32_t y) { return shape(x + 1, y) - shape(x, y); });
                FillLevel(problem->q.get(), 0, [&](int32_t x, int32_t y) { return shape(x, y + 1) - shape(x, y); });
                problem->held = emptyHeldPlane;
                return problem;
            };
            const std::string what = std::to_string(row.width) + " x " + std::to_string(row.height) +
                                     (emptyHeldPlane ? ", empty held plane" : ", no held plane");
            auto cycled = make();
            cycled->BuildLevels();
            for (int32_t i = 0; i < 3; ++i) cycled->Cycle();
            EXPECT_EQ(PlaneHash(cycled->u.get()), row.threeCycles) << what;
            auto fromOne = make();
            fromOne->BuildLevels();
            fromOne->Cycle(1);
            EXPECT_EQ(PlaneHash(fromOne->u.get()), row.cycleFromLevelOne) << what;
            auto solved = make();
            SolveMultigridVCycles(solved->Problem(), false, true);
            EXPECT_EQ(PlaneHash(solved->u.get()), row.solved) << what;
            auto finest = make();
            SolveMultigridVCycles(finest->Problem(), true, false);
            EXPECT_EQ(PlaneHash(finest->u.get()), row.solvedFromFinest) << what;
        }
    }
}

TEST(MultigridVCycle, CycleOnTheCoarsestLevelOnlyRelaxes) {
    GuidedProblem cycled;
    cycled.BuildLevels();
    const int32_t last = cycled.u->lastLevel;
    cycled.Cycle(last);
    GuidedProblem relaxed;
    relaxed.BuildLevels();
    for (int32_t i = 0; i < 2; ++i) {
        RelaxLevel(relaxed.Problem(), last, 3, 3);
    }
    EXPECT_EQ(LevelBits(cycled.u.get(), last), LevelBits(relaxed.u.get(), last));
    EXPECT_EQ(LevelBits(cycled.u.get(), 0), LevelBits(relaxed.u.get(), 0));
}

TEST(MultigridVCycle, VCycleOrSolveRelaxesOnlyTheCoarsestLevel) {
    const int32_t last = GuidedProblem().u->lastLevel;
    const struct {
        int32_t level;
        bool cycles;
    } rows[] = {{0, true}, {last - 1, true}, {last, false}};
    for (const auto& row : rows) {
        GuidedProblem chosen;
        chosen.BuildLevels();
        VCycleOrSolve(chosen.Problem(), row.level, 40);
        GuidedProblem expected;
        expected.BuildLevels();
        if (row.cycles) {
            expected.Cycle(row.level);
        } else {
            RelaxLevel(expected.Problem(), row.level, 1, 40);
        }
        for (int32_t level = 0; level <= last; ++level) {
            EXPECT_EQ(LevelBits(chosen.u.get(), level), LevelBits(expected.u.get(), level))
                << "level " << row.level << ", compared at " << level;
        }
    }
}

// Without guides the restriction has nowhere to go: the cycle is Laplace smoothing with a zero
// correction, and a constant plane stays as it is.
TEST(MultigridVCycle, CycleWithoutGuidesKeepsAConstantPlane) {
    ImagePtr u = MakeFramed(20, 12);
    FillLevel(u.get(), 0, [](int32_t, int32_t) { return 0.375f; });
    BuildScaledLevels(u.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
    VCycle(LaplaceProblem(u.get(), nullptr, nullptr), 0);
    for (float value : ReadLevel(u.get(), 0)) ASSERT_EQ(value, 0.375f);
}

TEST(MultigridVCycle, SolverFromTheCoarseLevelsKeepsTheHeldPixelAndStaysFinite) {
    for (const bool weighted : {true, false}) {
        GuidedProblem problem;
        SolveMultigridVCycles(problem.Problem(), false, weighted);
        for (float value : ReadLevel(problem.u.get(), 0)) ASSERT_TRUE(std::isfinite(value)) << weighted;
        EXPECT_EQ(GetFloat(GuidedProblem::HeldX, GuidedProblem::HeldY, problem.u.get(), 0),
                  problem.Bump(GuidedProblem::HeldX, GuidedProblem::HeldY))
            << weighted;
    }
}

TEST(MultigridVCycle, RelaxLaplaceFiveHoldsTheFixedPixels) {
    ImagePtr u = MakeFramed(8, 8);
    ImagePtr m = MakeFramed(8, 8);
    ImagePtr v = MakeFramed(8, 8);
    SetFloat(2, 2, m.get(), 0, 1.0f);
    SetFloat(2, 2, v.get(), 0, 0.6f);
    RelaxLaplaceFive(u.get(), m.get(), v.get());
    EXPECT_EQ(GetFloat(2, 2, u.get(), 0), 0.6f);
    EXPECT_GT(GetFloat(3, 2, u.get(), 0), 0.0f);
    EXPECT_LE(GetFloat(3, 2, u.get(), 0), 0.6f);
    // Replicated sides: the frame copies the inner edge.
    EXPECT_EQ(GetFloat(0, 2, u.get(), 0), GetFloat(1, 2, u.get(), 0));
}

}  // namespace
