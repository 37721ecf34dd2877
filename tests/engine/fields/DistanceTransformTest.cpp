// Fast-sweeping distances: the values around a single seed, seeds kept, the plane's edge,
// the four sweep orders, tiles, row bands on several threads, and the error against exact
// Euclidean distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/fields/DistanceTransform.h"
#include "engine/jobs/BandWorkers.h"
#include "platform/Platform.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

constexpr float Unset = 1e9f;

// A plane of the given size, seeds at 0 where `seed` says so, every other pixel unset.
ImagePtr SeededPlane(int32_t w, int32_t h, const std::function<bool(int32_t, int32_t)>& seed) {
    ImagePtr plane = MakeFloat(w, h);
    FillLevel(plane.get(), 0, [&](int32_t x, int32_t y) { return seed(x, y) ? 0.0f : Unset; });
    return plane;
}

TEST(DistanceTransform, SingleSeed) {
    ImagePtr plane = SeededPlane(11, 11, [](int32_t x, int32_t y) { return x == 5 && y == 5; });
    SweepDistance(plane.get());
    auto at = [&](int32_t dx, int32_t dy) { return GetFloat(5 + dx, 5 + dy, plane.get(), 0); };
    EXPECT_EQ(at(0, 0), 0.0f);
    for (int32_t k = 1; k <= 5; ++k) {  // whole pixel counts along the seed's row and column
        const float expected = static_cast<float>(k);
        EXPECT_EQ(at(k, 0), expected);
        EXPECT_EQ(at(-k, 0), expected);
        EXPECT_EQ(at(0, k), expected);
        EXPECT_EQ(at(0, -k), expected);
    }
    const float diagonal = static_cast<float>((2.0 + std::sqrt(2.0)) / 2.0);  // equal neighbours: a + sqrt(2)/2
    EXPECT_EQ(at(1, 1), diagonal);
    EXPECT_EQ(at(-1, -1), diagonal);
    EXPECT_EQ(at(1, -1), diagonal);
    EXPECT_FLOAT_EQ(at(2, 1), 2.5453289f);
    EXPECT_FLOAT_EQ(at(-1, 2), 2.5453289f);
    EXPECT_FLOAT_EQ(at(2, 2), 3.2524357f);
    EXPECT_FLOAT_EQ(at(5, 5), 7.7066135f);
    EXPECT_FLOAT_EQ(at(-5, -5), 7.7066135f);
}

// Values below 1 are seeds, whatever their sign; 1.0 itself is not.
TEST(DistanceTransform, SeedsKeepTheirValues) {
    ImagePtr plane = MakeFloat(5, 1);
    const std::vector<float> start = {-3.5f, 1.0f, 0.25f, 0.99999994f, 9000000.0f};
    WriteLevel(plane.get(), 0, start);
    SweepDistance(plane.get());
    const std::vector<float> expected = {-3.5f, -2.5f, 0.25f, 0.99999994f, 2.0f};
    EXPECT_EQ(ReadLevel(plane.get(), 0), expected);
}

TEST(DistanceTransform, PlaneWithoutSeedIsUnchanged) {
    for (float start : {Unset, 9000000.0f}) {
        ImagePtr plane = MakeFramed(9, 6);
        FillLevel(plane.get(), 0, [&](int32_t, int32_t) { return start; });
        const std::vector<uint32_t> before = LevelBits(plane.get(), 0);
        SweepDistance(plane.get());
        EXPECT_EQ(LevelBits(plane.get(), 0), before) << start;
    }
}

// Across the level's edge a pixel sees itself: a one-row plane counts along the row instead
// of seeing anything beyond it, and the frame of a framed plane is updated like any pixel.
TEST(DistanceTransform, EdgePixelsSeeThemselves) {
    ImagePtr row = SeededPlane(6, 1, [](int32_t x, int32_t) { return x == 0; });
    SweepDistance(row.get());
    EXPECT_EQ(ReadLevel(row.get(), 0), (std::vector<float>{0, 1, 2, 3, 4, 5}));

    ImagePtr framed = MakeFramed(3, 3);
    FillLevel(framed.get(), 0, [](int32_t x, int32_t y) { return x == 2 && y == 2 ? 0.0f : Unset; });
    SweepDistance(framed.get());
    EXPECT_EQ(GetFloat(0, 2, framed.get(), 0), 2.0f);
    EXPECT_EQ(GetFloat(4, 4, framed.get(), 0), GetFloat(0, 0, framed.get(), 0));
    EXPECT_FLOAT_EQ(GetFloat(0, 0, framed.get(), 0), 3.2524357f);
}

// Reference bit patterns for 7 x 5 planes with three seeds: the first differs under every
// other order of the four sweeps, the second when the root is taken in float.
struct ReferenceCase {
    float seeds[3][3];  // x, y, value
    std::vector<uint32_t> expected;
};

TEST(DistanceTransform, ReferenceValues) {
    const ReferenceCase cases[] = {
        {{{4, 0, 0.5f}, {1, 2, 0.5f}, {6, 0, 0.75f}},
         {0x4042e30a, 0x401ff6cc, 0x401dd1bb, 0x3fc00000, 0x3f000000, 0x3fc00000, 0x3f400000,
          0x400d413d, 0x3fc00000, 0x400d413d, 0x400d413d, 0x3fc00000, 0x400d413d, 0x3fe00000,
          0x3fc00000, 0x3f000000, 0x3fc00000, 0x401dd1bb, 0x401ff6cc, 0x4042e30a, 0x40300000,
          0x400d413d, 0x3fc00000, 0x400d413d, 0x4042070e, 0x405aec61, 0x407a8b42, 0x40700000,
          0x4042e6ab, 0x40200000, 0x4042e6ab, 0x406fb78f, 0x4088b0a9, 0x4098e895, 0x40980000}},
        {{{4, 2, 0.303f}, {5, 4, -0.353f}, {2, 0, -0.068f}},
         {0x3ff74bc6, 0x3f6e978d, 0xbd8b4396, 0x3f6e978d, 0x3fe66133, 0x40249370, 0x405462b4,
          0x401e8c8e, 0x3fd1ce40, 0x3f6e978d, 0x3fd1ce40, 0x3fa6c8b4, 0x3ff7bd2f, 0x4029d6b2,
          0x4049ffa9, 0x401b0208, 0x3fe66133, 0x3fa6c8b4, 0x3e9b22d1, 0x3f949759, 0x3ffa9e83,
          0x4078a113, 0x404ccb0f, 0x40249370, 0x3ff7bd2f, 0x3f949759, 0x3f25a1cb, 0x3fad535f,
          0x408d6237, 0x4064a1e4, 0x40293ced, 0x3fd2d0e6, 0x3f25a1cb, 0xbeb4bc6a, 0x3f25a1cb}},
    };
    for (const ReferenceCase& c : cases) {
        ImagePtr plane = SeededPlane(7, 5, [](int32_t, int32_t) { return false; });
        for (const auto& seed : c.seeds) {
            SetFloat(static_cast<int32_t>(seed[0]), static_cast<int32_t>(seed[1]), plane.get(), 0, seed[2]);
        }
        SweepDistance(plane.get());
        EXPECT_EQ(LevelBits(plane.get(), 0), c.expected);
    }
}

// The sweeps walk the plane tile by tile; across tile edges they must match the single-pixel
// update run in the same four orders.
TEST(DistanceTransform, MatchesSinglePixelUpdatesAcrossTiles) {
    const int32_t w = 515, h = 517;
    FixtureRandom random(11);
    ImagePtr plane = MakeFramed(w, h);
    FillLevel(plane.get(), 0, [](int32_t, int32_t) { return 9000000.0f; });
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t x = static_cast<int32_t>(random.Next() % (w + 2));
        const int32_t y = static_cast<int32_t>(random.Next() % (h + 2));
        SetFloat(x, y, plane.get(), 0, random.Uniform(-2.0f, 1.0f));
    }
    SetFloat(511, 512, plane.get(), 0, 0.0f);  // a seed beside both tile edges
    ImagePtr reference = MakeFramed(w, h);
    WriteLevel(reference.get(), 0, ReadLevel(plane.get(), 0));

    SweepDistance(plane.get());
    const int32_t W = w + 2, H = h + 2;
    for (int32_t x = 0; x < W; ++x) for (int32_t y = 0; y < H; ++y) EikonalUpdate(x, y, reference.get());
    for (int32_t x = W - 1; x >= 0; --x) for (int32_t y = 0; y < H; ++y) EikonalUpdate(x, y, reference.get());
    for (int32_t x = W - 1; x >= 0; --x) for (int32_t y = H - 1; y >= 0; --y) EikonalUpdate(x, y, reference.get());
    for (int32_t x = 0; x < W; ++x) for (int32_t y = H - 1; y >= 0; --y) EikonalUpdate(x, y, reference.get());
    EXPECT_EQ(LevelBits(plane.get(), 0), LevelBits(reference.get(), 0));
}

// Against exact distances. The first-order update never undercuts the distance to a single
// point and overshoots it by at most (2 + sqrt 2) / (2 sqrt 2) - 1 (the diagonal neighbour);
// between neighbouring seeds it treats them as a front, which can undercut the distance to
// the nearest seed pixel by up to 1 - sqrt(2)/2. Straight fronts along an axis or a diagonal
// come out exact.
struct ExactCase {
    const char* name;
    int32_t w, h;
    std::function<bool(int32_t, int32_t)> seed;
    std::function<double(int32_t, int32_t, double nearestSeed)> exact;  // the true distance
    double below, aboveRelative, aboveAbsolute;                          // allowed error
};

TEST(DistanceTransform, AgainstExactDistances) {
    const double overshoot = (2.0 + std::sqrt(2.0)) / (2.0 * std::sqrt(2.0)) - 1.0;  // 0.2071
    const double undercut = 1.0 - std::sqrt(2.0) / 2.0;                              // 0.2929
    const ExactCase cases[] = {
        {"point", 41, 37, [](int32_t x, int32_t y) { return x == 20 && y == 15; },
         [](int32_t, int32_t, double d) { return d; }, 0.0, overshoot + 1e-6, 1e-5},
        {"point in a corner", 30, 20, [](int32_t x, int32_t y) { return x == 0 && y == 0; },
         [](int32_t, int32_t, double d) { return d; }, 0.0, overshoot + 1e-6, 1e-5},
        {"row", 25, 31, [](int32_t, int32_t y) { return y == 10; },
         [](int32_t, int32_t y, double) { return std::abs(y - 10); }, 0.0, 0.0, 0.0},
        {"diagonal line", 31, 31, [](int32_t x, int32_t y) { return x == y; },
         [](int32_t x, int32_t y, double) { return std::abs(x - y) / std::sqrt(2.0); }, 1e-5, 0.0, 1e-5},
        {"disc", 41, 41, [](int32_t x, int32_t y) { return (x - 20) * (x - 20) + (y - 21) * (y - 21) <= 36; },
         [](int32_t, int32_t, double d) { return d; }, undercut + 1e-6, overshoot + 1e-6, 1e-5},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePtr plane = SeededPlane(c.w, c.h, c.seed);
        SweepDistance(plane.get());
        std::vector<std::pair<int32_t, int32_t>> seeds;
        for (int32_t y = 0; y < c.h; ++y) for (int32_t x = 0; x < c.w; ++x) if (c.seed(x, y)) seeds.emplace_back(x, y);
        for (int32_t y = 0; y < c.h; ++y) {
            for (int32_t x = 0; x < c.w; ++x) {
                double nearest = 1e30;
                for (const auto& s : seeds) nearest = std::min(nearest, std::hypot(x - s.first, y - s.second));
                const double exact = c.exact(x, y, nearest);
                const double got = GetFloat(x, y, plane.get(), 0);
                EXPECT_GE(got, exact - c.below) << x << "," << y;
                EXPECT_LE(got, exact * (1.0 + c.aboveRelative) + c.aboveAbsolute) << x << "," << y;
            }
        }
    }
}

TEST(DistanceTransform, AbsentOrEmptyPlaneIsLeftAlone) {
    SweepDistance(nullptr);
    EikonalUpdate(0, 0, nullptr);
    ImagePyramid record;
    std::memset(&record, 0, sizeof(record));
    record.levelWidth[0] = record.levelHeight[0] = 4;
    record.levelMaxX[0] = record.levelMaxY[0] = 3;
    record.lastLevel = 1;
    SweepDistance(&record);  // no pixel storage: nothing to read or write
    EikonalUpdate(1, 1, &record);
    EXPECT_EQ(record.tileTable, nullptr);
}

}  // namespace

// The sweeps cut the plane into row bands that run as a wavefront on several threads, each
// band a strip behind the one before. On eight processors, with bands of a row or two, the
// plane must come out as on one, and as the single-pixel updates in the four orders give.
TEST(DistanceSweepBands, EightProcessorsMatchOneAndSinglePixelUpdates) {
    struct Shape {
        int32_t w, h;
    };
    const Shape shapes[] = {{515, 40}, {129, 131}, {1, 70}, {300, 1}, {3, 2}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h);
        FixtureRandom random(static_cast<uint32_t>(shape.w * 31 + shape.h));
        std::vector<float> start(static_cast<size_t>(shape.w) * shape.h, 9000000.0f);
        for (int32_t i = 0; i < 6; ++i) start[random.Next() % start.size()] = random.Uniform(-2.0f, 1.0f);
        ImagePtr planes[3];
        for (ImagePtr& plane : planes) {
            plane = MakeFloat(shape.w, shape.h);
            WriteLevel(plane.get(), 0, start);
        }
        PlatformSetProcessorCountOverride(8);
        SetBandWorkMinimum(1);
        SweepDistance(planes[0].get());
        SetBandWorkMinimum(0);
        PlatformSetProcessorCountOverride(1);
        SweepDistance(planes[1].get());
        PlatformSetProcessorCountOverride(0);
        const int32_t W = shape.w, H = shape.h;
        ImagePyramid* reference = planes[2].get();
        for (int32_t x = 0; x < W; ++x) for (int32_t y = 0; y < H; ++y) EikonalUpdate(x, y, reference);
        for (int32_t x = W - 1; x >= 0; --x) for (int32_t y = 0; y < H; ++y) EikonalUpdate(x, y, reference);
        for (int32_t x = W - 1; x >= 0; --x) for (int32_t y = H - 1; y >= 0; --y) EikonalUpdate(x, y, reference);
        for (int32_t x = 0; x < W; ++x) for (int32_t y = H - 1; y >= 0; --y) EikonalUpdate(x, y, reference);
        EXPECT_EQ(LevelBits(planes[0].get(), 0), LevelBits(planes[1].get(), 0));
        EXPECT_EQ(LevelBits(planes[0].get(), 0), LevelBits(reference, 0));
    }
}
