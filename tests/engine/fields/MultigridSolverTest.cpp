// The multigrid solver: imposing held values, the red-black Laplace sweep and its divisor
// rules, the guided sweep, the stopping rule of a level's relaxation, and whole solves
// against reference values and a direct solve of the same discrete problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/fields/MultigridSolver.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(MultigridSolver, ApplyFixedValues) {
    ImagePtr u = MakeFramed(4, 3);
    ImagePtr m = MakeFramed(4, 3);
    ImagePtr v = MakeFramed(4, 3);
    FillLevel(u.get(), 0, [](int32_t, int32_t) { return 3.0f; });
    FillLevel(v.get(), 0, [](int32_t, int32_t) { return 7.0f; });
    SetFloat(0, 0, m.get(), 0, 1.0f);  // the frame is held like any pixel
    SetFloat(2, 2, m.get(), 0, 1.0f);
    SetFloat(3, 1, m.get(), 0, 0.3f);  // blends: V*M in float, the rest in double
    ApplyFixedValues(u.get(), 0, m.get(), v.get());
    EXPECT_EQ(GetFloat(0, 0, u.get(), 0), 7.0f);
    EXPECT_EQ(GetFloat(2, 2, u.get(), 0), 7.0f);
    EXPECT_EQ(Bits(GetFloat(3, 1, u.get(), 0)), 0x40866667u);  // 4.2000003, not the all-float 4.1999998
    EXPECT_EQ(GetFloat(1, 1, u.get(), 0), 3.0f);
    EXPECT_EQ(GetFloat(5, 4, u.get(), 0), 3.0f);

    ApplyFixedValues(u.get(), 0, static_cast<const ImagePyramid*>(nullptr), v.get());  // no mask: nothing held
    EXPECT_EQ(GetFloat(1, 1, u.get(), 0), 3.0f);
}

// Stored grid transposed (width and height swapped).
std::vector<float> Transposed(const std::vector<float>& grid, int32_t width, int32_t height) {
    std::vector<float> out(grid.size());
    for (int32_t y = 0; y < height; ++y) for (int32_t x = 0; x < width; ++x) out[x * height + y] = grid[y * width + x];
    return out;
}

// Inner 3 x 1: the only row drops its upper (frame) neighbour but keeps the lower one, the
// end pixels drop their frame neighbour on the side, the middle pixel (updated in the second
// half-sweep) sees the new values of both. The same plane turned on its side gives the same
// values.
TEST(MultigridSolver, LaplaceSweepDivisorsOnAThinPlane) {
    const std::vector<float> start = {
        100, 100, 100, 100, 100,  //
        50, 8, 6, 1, 70,          //
        0, 4, 9, 2, 0,
    };
    const std::vector<float> expected = {
        75, 100, 100, 100, 85,  //
        50, 5, 6, 4, 70,        //
        27, 4, 9, 2, 36,
    };
    for (bool onItsSide : {false, true}) {
        SCOPED_TRACE(onItsSide);
        ImagePtr u = onItsSide ? MakeFramed(1, 3) : MakeFramed(3, 1);
        WriteLevel(u.get(), 0, onItsSide ? Transposed(start, 5, 3) : start);
        const float change = LaplaceSweep(u.get(), 0, BorderMode::BorderModeCornersOnly, nullptr);
        EXPECT_EQ(change, 18.0f);  // (8 - 5)^2 + (1 - 4)^2
        EXPECT_EQ(ReadLevel(u.get(), 0), onItsSide ? Transposed(expected, 5, 3) : expected);
    }
}

// Only a mask of exactly 0 frees a pixel; NaN holds it, and so does any other value.
TEST(MultigridSolver, LaplaceSweepMask) {
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {1.0f, 8.0f}, {0.5f, 8.0f}, {NaN, 8.0f}};
    for (const auto& [mask, centre] : cases) {
        SCOPED_TRACE(mask);
        ImagePtr u = MakeFramed(3, 3);
        ImagePtr m = MakeFramed(3, 3);
        SetFloat(2, 2, u.get(), 0, 8.0f);
        SetFloat(2, 2, m.get(), 0, mask);
        LaplaceSweep(u.get(), 0, BorderMode::BorderModeReplicate, m.get());
        EXPECT_EQ(GetFloat(2, 2, u.get(), 0), centre);
    }
}

// Frame values never enter the update, however large: not even through the rounding of a
// sum they were added to and taken out of again.
TEST(MultigridSolver, LaplaceSweepIgnoresTheFrame) {
    for (float frame : {1e6f, 1e9f, -3e9f}) {
        SCOPED_TRACE(frame);
        ImagePtr u = MakeFramed(4, 4);
        FillLevel(u.get(), 0, [frame](int32_t x, int32_t y) {
            return x == 0 || y == 0 || x == 5 || y == 5 ? frame : 1.0f;
        });
        EXPECT_EQ(LaplaceSweep(u.get(), 0, BorderMode::BorderModeCornersOnly, nullptr), 0.0f);
        for (int32_t y = 1; y <= 4; ++y) for (int32_t x = 1; x <= 4; ++x) EXPECT_EQ(GetFloat(x, y, u.get(), 0), 1.0f);
        EXPECT_EQ(GetFloat(0, 2, u.get(), 0), frame);
    }
}

// The sweep walks rows tile by tile; across tile edges it must match the rules applied
// pixel by pixel.
TEST(MultigridSolver, LaplaceSweepAcrossTiles) {
    const int32_t w = 520, h = 515;
    FixtureRandom random(5);
    ImagePtr u = MakeFramed(w, h);
    ImagePtr m = MakeFramed(w, h);
    FillLevel(u.get(), 0, [&](int32_t, int32_t) { return random.Uniform(-1.0f, 1.0f); });
    FillLevel(m.get(), 0, [&](int32_t, int32_t) {
        const uint32_t r = random.Next() % 50;
        return r == 0 ? 1.0f : r == 1 ? NaN : 0.0f;
    });
    ImagePtr reference = MakeFramed(w, h);
    WriteLevel(reference.get(), 0, ReadLevel(u.get(), 0));

    const float change = LaplaceSweep(u.get(), 0, BorderMode::BorderModeReplicate, m.get());

    const int32_t W = w + 2, H = h + 2;
    ImagePyramid* r = reference.get();
    float expectedChange = 0.0f;
    for (int32_t parity = 0; parity < 2; ++parity) {
        for (int32_t y = 1; y <= H - 2; ++y) {
            for (int32_t x = ((y + parity) & 1) ? 1 : 2; x < W - 1; x += 2) {
                if (!(GetFloat(x, y, m.get(), 0) == 0.0f)) continue;
                const float up = GetFloat(x, y - 1, r, 0), down = GetFloat(x, y + 1, r, 0);
                const float left = GetFloat(x - 1, y, r, 0), right = GetFloat(x + 1, y, r, 0);
                // The neighbours off the frame, summed in the order up, down, left, right.
                const bool dropUp = y == 1, dropDown = !dropUp && y == H - 2;
                const bool dropLeft = x == 1, dropRight = !dropLeft && x == W - 2;
                std::vector<float> kept;
                if (!dropUp) kept.push_back(up);
                if (!dropDown) kept.push_back(down);
                if (!dropLeft) kept.push_back(left);
                if (!dropRight) kept.push_back(right);
                float sum = kept[0];
                for (size_t k = 1; k < kept.size(); ++k) sum += kept[k];
                const float divisor = static_cast<float>(kept.size());
                const float old = GetFloat(x, y, r, 0);
                SetFloat(x, y, r, 0, sum / divisor);
                expectedChange += (old - sum / divisor) * (old - sum / divisor);
            }
        }
    }
    FillFrameAtLevel(BorderMode::BorderModeReplicate, r, 0);
    EXPECT_EQ(Bits(change), Bits(expectedChange));
    EXPECT_EQ(LevelBits(u.get(), 0), LevelBits(r, 0));
}

// A linear ramp that already has the guide's slope stays as it is; a disturbed pixel goes
// back; held pixels are imposed after the sweep.
TEST(MultigridSolver, GuidedSweep) {
    ImagePtr u = MakeFramed(6, 5);
    ImagePtr p = MakeFramed(6, 5);
    ImagePtr q = MakeFramed(6, 5);
    FillLevel(u.get(), 0, [](int32_t x, int32_t) { return 0.5f * static_cast<float>(x); });
    FillLevel(p.get(), 0, [](int32_t, int32_t) { return 0.5f; });
    EXPECT_EQ(GuidedSweep(u.get(), p.get(), q.get(), 0, BorderMode::BorderModeExtrapolate, nullptr, nullptr), 0.0f);
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(GetFloat(x, 3, u.get(), 0), 0.5f * static_cast<float>(x));

    SetFloat(3, 3, u.get(), 0, 5.5f);  // x + y even: updated in the first half-sweep
    ImagePtr m = MakeFramed(6, 5);
    ImagePtr v = MakeFramed(6, 5);
    SetFloat(5, 2, m.get(), 0, 1.0f);
    SetFloat(5, 2, v.get(), 0, -5.0f);
    EXPECT_EQ(GuidedSweep(u.get(), p.get(), q.get(), 0, BorderMode::BorderModeExtrapolate, m.get(), v.get()), 16.0f);
    EXPECT_EQ(GetFloat(3, 3, u.get(), 0), 1.5f);
    EXPECT_EQ(GetFloat(5, 2, u.get(), 0), -5.0f);
}

// Frames, imposes the constraint and sweeps `sweeps` times by hand.
std::vector<uint32_t> SweptByHand(const std::vector<float>& start, int32_t w, int32_t h, const ImagePyramid* m,
                                  const ImagePyramid* v, int32_t sweeps) {
    ImagePtr u = MakeFramed(w, h);
    WriteLevel(u.get(), 0, start);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, u.get(), 0);
    ApplyFixedValues(u.get(), 0, m, v);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, u.get(), 0);
    for (int32_t i = 0; i < sweeps; ++i) LaplaceSweep(u.get(), 0, BorderMode::BorderModeReplicate, m);
    return LevelBits(u.get(), 0);
}

// How many sweeps a relaxation runs: the index must pass the minimum before the relative
// test may stop it, and the test runs on the sweep sums as saturated 32-bit integers.
struct RelaxCase {
    const char* name;
    float heldValue;  // on the inner left column; the rest starts at 0
    int32_t minSweeps, maxSweeps;
    int32_t sweeps;   // expected
};

TEST(MultigridSolver, RelaxLevelSweepCount) {
    const RelaxCase cases[] = {
        {"min 30: the full maximum", 1.0f, 30, 30, 30},
        {"sums below 1 truncate to 0: the first sweep past the minimum stops", 0.01f, 5, 30, 7},
        {"sums beyond 32 bits saturate and stop the same way", 1e7f, 5, 30, 7},
        {"no sweeps: framed and held only", 1.0f, 5, 0, 0},
    };
    const int32_t w = 24, h = 20;
    for (const RelaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr m = MakeFramed(w, h);
        ImagePtr v = MakeFramed(w, h);
        for (int32_t y = 1; y <= h; ++y) {
            SetFloat(1, y, m.get(), 0, 1.0f);
            SetFloat(1, y, v.get(), 0, c.heldValue);
        }
        const std::vector<float> start(static_cast<size_t>((w + 2) * (h + 2)), 0.0f);
        ImagePtr u = MakeFramed(w, h);
        RelaxLevel(LaplaceProblem(u.get(), HeldFrom(m).get(), v.get()), 0, c.minSweeps, c.maxSweeps);
        EXPECT_EQ(LevelBits(u.get(), 0), SweptByHand(start, w, h, m.get(), v.get(), c.sweeps));
        EXPECT_NE(LevelBits(u.get(), 0), SweptByHand(start, w, h, m.get(), v.get(), c.sweeps + 1));
    }
}

// Inner 5 x 4 with three held pixels, solved with at most 1, 2 and 30 sweeps a level
// (levels 2, 1 and 0 relaxed; the coarsest only restricted). Reference bit patterns.
TEST(MultigridSolver, TinySolve) {
    const std::pair<int32_t, std::vector<uint32_t>> cases[] = {
        {1,
         {0x3f800000, 0x3f800000, 0x3f1d5555, 0x3f000000, 0x3e400000, 0x3daaaaac, 0x3daaaaac,
          0x3f800000, 0x3f800000, 0x3f1d5555, 0x3f000000, 0x3e400000, 0x3daaaaac, 0x3daaaaac,
          0x3ed00000, 0x3ed00000, 0x3eb00000, 0x3f000000, 0xbcaaaaa8, 0xbea4bda1, 0xbea4bda1,
          0xbe000000, 0xbe000000, 0xbe780000, 0xbee00000, 0xbf371c72, 0xbf838e39, 0xbf838e39,
          0xbee00000, 0xbee00000, 0xbf400000, 0xbf5aaaab, 0xbfb00000, 0xc0000000, 0xc0000000,
          0xbee00000, 0xbee00000, 0xbf400000, 0xbf5aaaab, 0xbfb00000, 0xc0000000, 0xc0000000}},
        {2,
         {0x3f800000, 0x3f800000, 0x3f162458, 0x3ee12f68, 0x3dda38e4, 0xbd3c0ca2, 0xbd3c0ca2,
          0x3f800000, 0x3f800000, 0x3f162458, 0x3ee12f68, 0x3dda38e4, 0xbd3c0ca2, 0xbd3c0ca2,
          0x3ed1aaab, 0x3ed1aaab, 0x3ea3aaaa, 0x3f000000, 0xbd980ca5, 0xbebf46ef, 0xbebf46ef,
          0xbdbaaaab, 0xbdbaaaab, 0xbe1baf6a, 0xbea697b4, 0xbf258bfc, 0xbf801404, 0xbf801404,
          0xbe9a38e4, 0xbe9a38e4, 0xbf02e38f, 0xbf2ca34b, 0xbf97dd3c, 0xc0000000, 0xc0000000,
          0xbe9a38e4, 0xbe9a38e4, 0xbf02e38f, 0xbf2ca34b, 0xbf97dd3c, 0xc0000000, 0xc0000000}},
        {30,
         {0x3f800000, 0x3f800000, 0x3f1e8e86, 0x3ec2f82f, 0x3cbd7c98, 0xbe514301, 0xbe514301,
          0x3f800000, 0x3f800000, 0x3f1e8e86, 0x3ec2f82f, 0x3cbd7c98, 0xbe514301, 0xbe514301,
          0x3f192efd, 0x3f192efd, 0x3ef45ef3, 0x3f000000, 0xbddb3d49, 0xbedd0aa7, 0xbedd0aa7,
          0x3ea2bafc, 0x3ea2bafc, 0x3e4437eb, 0xbd1d74d4, 0xbf04f8a5, 0xbf7bd78f, 0xbf7bd78f,
          0x3e27bf7c, 0x3e27bf7c, 0x3c20900b, 0xbea6c0bc, 0xbf72cc0d, 0xc0000000, 0xc0000000,
          0x3e27bf7c, 0x3e27bf7c, 0x3c20900b, 0xbea6c0bc, 0xbf72cc0d, 0xc0000000, 0xc0000000}},
    };
    for (const auto& [maxSweeps, expected] : cases) {
        SCOPED_TRACE(maxSweeps);
        ImagePtr u = MakeFramed(5, 4);
        ImagePtr m = MakeFramed(5, 4);
        ImagePtr v = MakeFramed(5, 4);
        const float held[3][3] = {{1, 1, 1.0f}, {5, 4, -2.0f}, {3, 2, 0.5f}};
        for (const auto& h : held) {
            SetFloat(static_cast<int32_t>(h[0]), static_cast<int32_t>(h[1]), m.get(), 0, 1.0f);
            SetFloat(static_cast<int32_t>(h[0]), static_cast<int32_t>(h[1]), v.get(), 0, h[2]);
        }
        SolveMultigrid(LaplaceProblem(u.get(), HeldFrom(m).get(), v.get()), true, maxSweeps);
        EXPECT_EQ(LevelBits(u.get(), 0), expected);
    }
}

// With every pixel held the result is V itself, framed by the border mode.
TEST(MultigridSolver, EverythingHeld) {
    for (bool weighted : {true, false}) {
        SCOPED_TRACE(weighted);
        ImagePtr u = MakeFramed(7, 5);
        ImagePtr m = MakeFramed(7, 5);
        ImagePtr v = MakeFramed(7, 5);
        FillLevel(u.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x * y) - 9.0f; });
        FillLevel(m.get(), 0, [](int32_t, int32_t) { return 1.0f; });
        FillLevel(v.get(), 0, [](int32_t x, int32_t y) { return 0.1f * static_cast<float>(x) + 0.37f * static_cast<float>(y); });
        const std::vector<float> ramp = ReadLevel(v.get(), 0);
        SolveMultigrid(LaplaceProblem(u.get(), HeldFrom(m).get(), v.get()), weighted, 30);
        ImagePtr expected = MakeFramed(7, 5);
        WriteLevel(expected.get(), 0, ramp);
        FillFrameAtLevel(BorderMode::BorderModeReplicate, expected.get(), 0);
        EXPECT_EQ(LevelBits(u.get(), 0), LevelBits(expected.get(), 0));
    }
}

// A plane whose level 1 is its coarsest is relaxed at level 0 only and keeps its start
// values where nothing holds it; a deeper one starts level 0 from the prolonged level 1
// instead.
TEST(MultigridSolver, StartValues) {
    ImagePtr small = MakeFramed(2, 2);
    ASSERT_EQ(small->lastLevel, 1);
    FillLevel(small.get(), 0, [](int32_t x, int32_t y) { return static_cast<float>(x + 3 * y); });
    SolveMultigrid(LaplaceProblem(small.get(), nullptr, nullptr), true, 0);
    EXPECT_EQ(GetFloat(1, 1, small.get(), 0), 4.0f);
    EXPECT_EQ(GetFloat(2, 2, small.get(), 0), 8.0f);

    ImagePtr m = MakeFramed(2, 2);
    ImagePtr v = MakeFramed(2, 2);
    SetFloat(1, 2, m.get(), 0, 1.0f);
    SetFloat(1, 2, v.get(), 0, 4.0f);
    SolveMultigrid(LaplaceProblem(small.get(), HeldFrom(m).get(), v.get()), true, 0);
    EXPECT_EQ(GetFloat(1, 2, small.get(), 0), 4.0f);  // 7, held at 4
    EXPECT_EQ(GetFloat(2, 2, small.get(), 0), 8.0f);

    ImagePtr deep = MakeFramed(8, 8);
    FixtureRandom random(3);
    FillLevel(deep.get(), 0, [&](int32_t, int32_t) { return random.Uniform(0.0f, 1.0f); });
    const std::vector<float> start = ReadLevel(deep.get(), 0);
    SolveMultigrid(LaplaceProblem(deep.get(), nullptr, nullptr), true, 0);
    EXPECT_EQ(GetFloat(2, 2, deep.get(), 0), GetFloat(1, 1, deep.get(), 1));
    EXPECT_EQ(GetFloat(4, 2, deep.get(), 0), GetFloat(2, 1, deep.get(), 1));
    EXPECT_NE(ReadLevel(deep.get(), 0), start);
}

TEST(MultigridSolver, WithoutConstraintAConstantStays) {
    ImagePtr u = MakeFramed(13, 9);
    FillLevel(u.get(), 0, [](int32_t, int32_t) { return 1.0f; });
    SolveMultigrid(LaplaceProblem(u.get(), nullptr, nullptr), false, 30);
    for (int32_t level = 0; level <= u->lastLevel; ++level) {
        for (float value : ReadLevel(u.get(), level)) EXPECT_EQ(value, 1.0f) << level;
    }
    SolveMultigrid(LaplaceProblem(nullptr, nullptr, nullptr), true, 30);
}

// A 33 x 33 solve against the same discrete problem solved directly (over-relaxed
// Gauss-Seidel in double to convergence): held pixels fixed, every free inner pixel the mean
// of its inner neighbours.
TEST(MultigridSolver, AgainstDirectSolve) {
    const int32_t n = 33, stride = n + 2;
    ImagePtr u = MakeFramed(n, n);
    ImagePtr m = MakeFramed(n, n);
    ImagePtr v = MakeFramed(n, n);
    std::vector<double> direct(static_cast<size_t>(stride * stride), 0.0);
    std::vector<bool> held(direct.size(), false);
    auto hold = [&](int32_t x, int32_t y, float value) {
        SetFloat(x + 1, y + 1, m.get(), 0, 1.0f);
        SetFloat(x + 1, y + 1, v.get(), 0, value);
        held[(y + 1) * stride + x + 1] = true;
        direct[(y + 1) * stride + x + 1] = value;
    };
    for (int32_t y = 0; y < n; ++y) hold(0, y, 0.0f);  // an edge at 0
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            if ((x - 24) * (x - 24) + (y - 20) * (y - 20) <= 9) hold(x, y, 1.0f);  // a disc at 1
        }
    }
    for (int32_t x = 10; x < 18; ++x) hold(x, 6, -0.5f);  // a bar at -0.5

    for (int32_t iteration = 0; iteration < 5000; ++iteration) {
        double largest = 0.0;
        for (int32_t y = 1; y <= n; ++y) {
            for (int32_t x = 1; x <= n; ++x) {
                const int32_t i = y * stride + x;
                if (held[i]) continue;
                double sum = 0.0;
                int32_t count = 0;
                if (y > 1) sum += direct[i - stride], ++count;
                if (y < n) sum += direct[i + stride], ++count;
                if (x > 1) sum += direct[i - 1], ++count;
                if (x < n) sum += direct[i + 1], ++count;
                const double next = direct[i] + 1.9 * (sum / count - direct[i]);
                largest = std::max(largest, std::fabs(next - direct[i]));
                direct[i] = next;
            }
        }
        if (largest < 1e-12) break;
    }
    auto largestError = [&]() {
        double largest = 0.0;
        for (int32_t y = 1; y <= n; ++y) {
            for (int32_t x = 1; x <= n; ++x) largest = std::max(largest, std::fabs(GetFloat(x, y, u.get(), 0) - direct[y * stride + x]));
        }
        return largest;
    };

    SolveMultigrid(LaplaceProblem(u.get(), HeldFrom(m).get(), v.get()), true, 30);
    // Level 0 stops after exactly 30 sweeps from the prolonged coarse solution rather than at
    // convergence; on this plane that leaves a smooth error of about 0.05 on a range of 1.5
    // (30 sweeps from a zero start would leave about 0.8).
    EXPECT_LT(largestError(), 0.06);
    // Sweeping on converges to the direct solution: both solve the same discrete problem.
    for (int32_t i = 0; i < 3000; ++i) LaplaceSweep(u.get(), 0, BorderMode::BorderModeReplicate, m.get());
    EXPECT_LT(largestError(), 1e-4);
}

}  // namespace
