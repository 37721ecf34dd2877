// The held plane against the float mask of 0s and 1s it stands for: its levels, and the fixed
// values read through it, must come out bit for bit as the float mask's.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/fields/HeldPlane.h"
#include "engine/fields/MultigridSolver.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

struct Size {
    int32_t w;
    int32_t h;
};
const Size Sizes[] = {{7, 5}, {16, 16}, {33, 18}, {1, 6}, {2, 2}};

// A mask of 0s and 1s with its frame at 1e9 (as the editions leave it before a solve), and
// values with negative numbers and zeros of both signs.
void FillProblem(ImagePyramid* m, ImagePyramid* v, uint32_t seed) {
    FixtureRandom random(seed);
    const int32_t width = m->levelWidth[0];
    const int32_t height = m->levelHeight[0];
    FillLevel(m, 0, [&](int32_t x, int32_t y) {
        if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return 1e9f;
        return random.Next() % 3 == 0 ? 1.0f : 0.0f;
    });
    FillLevel(v, 0, [&](int32_t, int32_t) {
        const uint32_t kind = random.Next() % 4;
        if (kind == 0) return 0.0f;
        if (kind == 1) return -0.0f;
        return random.Uniform(-3.0f, 3.0f);
    });
}

std::vector<uint8_t> HeldLevel(const HeldPlane* held, int32_t level) {
    const uint8_t* bytes = held->levels[level];
    return std::vector<uint8_t>(bytes, bytes + static_cast<size_t>(held->levelWidth[level]) * held->levelHeight[level]);
}

std::vector<uint8_t> MaskLevel(const ImagePyramid* m, int32_t level) {
    std::vector<uint8_t> out;
    for (float value : ReadLevel(m, level)) out.push_back(value != 0.0f ? 1 : 0);
    return out;
}

TEST(HeldPlane, LevelsAsTheWeightedLevelsOfTheFloatMask) {
    for (const Size& size : Sizes) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        ImagePtr m = MakeFramed(size.w, size.h);
        ImagePtr v = MakeFramed(size.w, size.h);
        ImagePtr heldValues = MakeFramed(size.w, size.h);
        FillProblem(m.get(), v.get(), 11u + static_cast<uint32_t>(size.w));
        WriteLevel(heldValues.get(), 0, ReadLevel(v.get(), 0));
        const HeldPlanePtr held = HeldFrom(m);
        ASSERT_TRUE(held);
        ASSERT_EQ(held->lastLevel, m->lastLevel);
        BuildWeightedLevels(m.get(), v.get(), 0, BorderMode::BorderModeCornersOnly);
        BuildHeldLevels(held.get(), heldValues.get(), true, BorderMode::BorderModeCornersOnly);
        for (int32_t level = 0; level <= m->lastLevel; ++level) {
            EXPECT_EQ(HeldLevel(held.get(), level), MaskLevel(m.get(), level)) << "level " << level;
            EXPECT_EQ(LevelBits(heldValues.get(), level), LevelBits(v.get(), level)) << "level " << level;
        }
    }
}

TEST(HeldPlane, FixedValuesAsThroughTheFloatMask) {
    for (const Size& size : Sizes) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        ImagePtr m = MakeFramed(size.w, size.h);
        ImagePtr v = MakeFramed(size.w, size.h);
        FillProblem(m.get(), v.get(), 5u + static_cast<uint32_t>(size.h));
        // A held plane has no fractions: the float mask's frame is 0 here too.
        FillFrameAtLevel(BorderMode::BorderModeZero, m.get(), 0);
        ImagePtr floatU = MakeFramed(size.w, size.h);
        FixtureRandom random(99);
        FillLevel(floatU.get(), 0, [&](int32_t x, int32_t) { return x % 3 == 0 ? -0.0f : random.Uniform(-2.0f, 2.0f); });
        ImagePtr heldU = MakeFramed(size.w, size.h);
        WriteLevel(heldU.get(), 0, ReadLevel(floatU.get(), 0));
        const HeldPlanePtr held = HeldFrom(m);
        ApplyFixedValues(floatU.get(), 0, static_cast<const ImagePyramid*>(m.get()), v.get());
        ApplyFixedValues(heldU.get(), 0, held.get(), v.get());
        EXPECT_EQ(LevelBits(heldU.get(), 0), LevelBits(floatU.get(), 0));
    }
}

}  // namespace
