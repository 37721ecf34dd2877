// The multigrid solver cut into row bands on worker threads computes bit for bit what the
// plain red-black order computes: a reference sweep written out pixel by pixel in that
// order against the banded one, and whole solves, level reductions and prolongations on
// one processor against the same on many, with bands of a few rows. The suite names hold
// "Bands", so the ThreadSanitizer build runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/fields/MultigridSolver.h"
#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

struct ManyBands {
    explicit ManyBands(int processors) {
        PlatformSetProcessorCountOverride(processors);
        SetBandWorkMinimum(1);  // bands of a row or two even on small planes
    }
    ~ManyBands() {
        PlatformSetProcessorCountOverride(0);
        SetBandWorkMinimum(0);
    }
};

uint32_t Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
}

// Level 0 of U with values of every size and sign, M holding about a third of the pixels
// (some of them, for single sweeps, by NaN or a fraction; a NaN held in a solve would spread
// over everything), V values for the held ones.
struct Problem {
    ImagePtr u, m, v;
    Problem(int32_t w, int32_t h, uint32_t seed, bool oddMasks = true)
        : u(MakeFramed(w, h)), m(MakeFramed(w, h)), v(MakeFramed(w, h)) {
        FillLevel(u.get(), 0, [&](int32_t x, int32_t y) {
            const uint32_t r = Hash(seed ^ static_cast<uint32_t>(y * 7919 + x));
            return static_cast<float>(static_cast<int32_t>(r % 20001) - 10000) / 37.0f;
        });
        FillLevel(m.get(), 0, [&](int32_t x, int32_t y) {
            const uint32_t r = Hash(seed * 31u + static_cast<uint32_t>(y * 104729 + x)) % 60;
            if (r < 17) return 1.0f;
            if (r == 17 && oddMasks) return std::numeric_limits<float>::quiet_NaN();
            if (r == 18 && oddMasks) return 0.25f;
            return 0.0f;
        });
        FillLevel(v.get(), 0, [&](int32_t x, int32_t y) {
            return static_cast<float>(Hash(seed + static_cast<uint32_t>(x * 131 + y)) % 1000) / 100.0f;
        });
    }
    // The bits of every level of the three planes, level by level.
    std::vector<uint32_t> AllBits() const {
        std::vector<uint32_t> all;
        for (int32_t level = 0; level <= u->lastLevel; ++level) {
            for (const ImagePyramid* plane : {u.get(), m.get(), v.get()}) {
                const std::vector<uint32_t> bits = LevelBits(plane, level);
                all.insert(all.end(), bits.begin(), bits.end());
            }
        }
        return all;
    }
};

// The Laplace sweep written out in the plain order: the first half (x + y even) row by row,
// then the second half, each pixel stored at once, the squared changes added as they come.
float ReferenceSweep(ImagePyramid* u, int32_t level, const ImagePyramid* m) {
    const int32_t w = u->levelWidth[level];
    const int32_t h = u->levelHeight[level];
    float result = 0.0f;
    for (int32_t parity = 0; parity < 2; ++parity) {
        for (int32_t y = 1; y <= h - 2; ++y) {
            for (int32_t x = ((y + parity) & 1) ? 1 : 2; x < w - 1; x += 2) {
                if (m && GetFloat(x, y, m, level) != 0.0f) continue;
                const float n[4] = {GetFloat(x, y - 1, u, level), GetFloat(x, y + 1, u, level),
                                    GetFloat(x - 1, y, u, level), GetFloat(x + 1, y, u, level)};
                const bool drop[4] = {y == 1, y != 1 && y == h - 2, x == 1, x != 1 && x == w - 2};
                float sum = 0.0f;
                float divisor = 0.0f;
                bool first = true;
                for (int i = 0; i < 4; ++i) {
                    if (drop[i]) continue;
                    sum = first ? n[i] : sum + n[i];
                    first = false;
                    divisor += 1.0f;
                }
                const float old = GetFloat(x, y, u, level);
                const float value = sum / divisor;
                SetFloat(x, y, u, level, value);
                result += (old - value) * (old - value);
            }
        }
    }
    FillFrameAtLevel(BorderMode::BorderModeReplicate, u, level);
    return result;
}

struct SizeCase {
    int32_t w, h;
};

class LaplaceSweepBands : public ::testing::TestWithParam<SizeCase> {};

// Several sweeps in a row, so that each starts from what the banded one left.
TEST_P(LaplaceSweepBands, EqualsThePlainOrderBitForBit) {
    const SizeCase c = GetParam();
    for (int processors : {1, 3, 8}) {
        ManyBands bands(processors);
        Problem banded(c.w, c.h, 11), plain(c.w, c.h, 11);
        for (int sweep = 0; sweep < 4; ++sweep) {
            const float got = LaplaceSweep(banded.u.get(), 0, BorderMode::BorderModeReplicate, banded.m.get());
            const float want = ReferenceSweep(plain.u.get(), 0, plain.m.get());
            ASSERT_EQ(Bits(got), Bits(want)) << processors << " processors, sweep " << sweep;
            ASSERT_EQ(LevelBits(banded.u.get(), 0), LevelBits(plain.u.get(), 0))
                << processors << " processors, sweep " << sweep;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, LaplaceSweepBands,
                         ::testing::Values(SizeCase{1, 1}, SizeCase{1, 9}, SizeCase{9, 1}, SizeCase{2, 2},
                                           SizeCase{13, 7}, SizeCase{40, 33},
                                           SizeCase{600, 11},     // rows across two tiles
                                           SizeCase{1100, 24}));  // many pixels of a row at once, three tiles

// A held pixel adds nothing to the sum, even where its value would make its change NaN:
// a block of held pixels, infinite inside, so that no free pixel reads an infinity.
TEST(LaplaceSweepBands, HeldInfinitiesAddNothingToTheSum) {
    for (int processors : {1, 4}) {
        ManyBands bands(processors);
        Problem banded(44, 12, 3, false), plain(44, 12, 3, false);
        for (Problem* p : {&banded, &plain}) {
            FillLevel(p->m.get(), 0, [](int32_t x, int32_t y) { return x >= 3 && x <= 40 && y >= 3 && y <= 9 ? 1.0f : 0.0f; });
            for (int32_t y = 4; y <= 8; ++y) {
                for (int32_t x = 4; x <= 39; ++x)
                    SetFloat(x, y, p->u.get(), 0, (x & 1) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity());
            }
        }
        const float got = LaplaceSweep(banded.u.get(), 0, BorderMode::BorderModeReplicate, banded.m.get());
        const float want = ReferenceSweep(plain.u.get(), 0, plain.m.get());
        EXPECT_TRUE(std::isfinite(want));
        EXPECT_EQ(Bits(got), Bits(want)) << processors << " processors";
    }
}

// Sweeps whose sums nobody reads run several to a pass over the level, in bands: a level
// relaxed with its minimum as its maximum against the plain sweeps one after another, over
// runs of one to a few more sweeps than one pass carries and bands of a few rows.
struct RunCase {
    int32_t w, h;
    int32_t sweeps;
};

class RelaxLevelBands : public ::testing::TestWithParam<RunCase> {};

TEST_P(RelaxLevelBands, RunsOfSweepsEqualThePlainOrderBitForBit) {
    const RunCase c = GetParam();
    Problem plain(c.w, c.h, 23, false);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, plain.u.get(), 0);
    ApplyFixedValues(plain.u.get(), 0, plain.m.get(), plain.v.get());
    FillFrameAtLevel(BorderMode::BorderModeReplicate, plain.u.get(), 0);
    for (int32_t sweep = 0; sweep < c.sweeps; ++sweep) ReferenceSweep(plain.u.get(), 0, plain.m.get());
    for (int processors : {1, 3, 8}) {
        ManyBands bands(processors);
        Problem run(c.w, c.h, 23, false);
        RelaxLevel(LaplaceProblem(run.u.get(), HeldFrom(run.m).get(), run.v.get()), 0, c.sweeps, c.sweeps);
        ASSERT_EQ(LevelBits(run.u.get(), 0), LevelBits(plain.u.get(), 0)) << processors << " processors";
    }
}

INSTANTIATE_TEST_SUITE_P(Bands, RelaxLevelBands,
                         ::testing::Values(RunCase{2, 2, 7},       // no cut: one band
                                           RunCase{1, 9, 3},       // a level too thin for runs
                                           RunCase{7, 40, 1}, RunCase{7, 40, 2}, RunCase{7, 40, 5},
                                           RunCase{37, 70, 9},     // bands of the least height
                                           RunCase{530, 90, 30},   // rows across two tiles
                                           RunCase{1100, 24, 4}));

// Whole solves and their level transfers: many processors against one.
struct SolveCase {
    int32_t w, h;
    int32_t maxSweeps;  // 30 as the editions; 40 reads level 0's sums; 3 stops before the test
};

class SolveMultigridBands : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveMultigridBands, ManyProcessorsEqualOne) {
    const SolveCase c = GetParam();
    std::vector<std::vector<uint32_t>> results;
    for (int processors : {1, 8}) {
        ManyBands bands(processors);
        Problem p(c.w, c.h, 5, false);
        SolveMultigrid(LaplaceProblem(p.u.get(), HeldFrom(p.m).get(), p.v.get()), true, c.maxSweeps);
        results.push_back(p.AllBits());
    }
    EXPECT_EQ(results[0], results[1]);
}

INSTANTIATE_TEST_SUITE_P(Bands, SolveMultigridBands,
                         ::testing::Values(SolveCase{37, 29, 30}, SolveCase{64, 64, 40}, SolveCase{45, 70, 3},
                                           SolveCase{530, 21, 30}));

TEST(FrameOperatorsBands, ReductionsAndProlongationEqualOneProcessor) {
    std::vector<std::vector<uint32_t>> results;
    for (int processors : {1, 5}) {
        ManyBands bands(processors);
        Problem p(51, 38, 9, false);
        BuildScaledLevels(p.u.get(), 0, ReduceKind::ReduceKindMean, BorderMode::BorderModeReplicate);
        BuildWeightedLevels(p.m.get(), p.v.get(), 0, BorderMode::BorderModeCornersOnly);
        for (int32_t level = p.u->lastLevel - 1; level >= 0; --level)
            ProlongLevel(p.u.get(), level, BorderMode::BorderModeReplicate);
        results.push_back(p.AllBits());
    }
    EXPECT_EQ(results[0], results[1]);
}

}  // namespace
