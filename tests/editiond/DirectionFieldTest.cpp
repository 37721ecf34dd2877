// Edition D's direction field: the Sobel gradients on fully opaque blocks, their move onto the
// oriented ring outside the opaque area, the normalisation, and the whole analysis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editions/d/DirectionField.h"
#include "engine/pyramid/PyramidBuild.h"
#include "engine/render/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/editiond/DFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

using namespace editiond_test;

// R = G = B = 0.1 x: each channel's Sobel x response is 0.2 + 0.4 + 0.2.
float Ramp(int32_t x, int32_t) { return 0.1f * static_cast<float>(x); }

TEST(BoundaryGradients, RampGivesItsSlopeOnEveryInnerPixelAndNothingOnTheOuterRing) {
    ImagePtr layer = MakeFloatLayer(8, 6, [](int32_t x, int32_t y) { return Rgba{Ramp(x, y), Ramp(x, y), Ramp(x, y), 1.0f}; });
    FieldPlanes p(8, 6);
    SetFloat(0, 0, p.gradX.get(), 0, 5.0f);  // cleared first
    ComputeBoundaryGradients(layer.get(), p.known.get(), p.gradX.get(), p.gradY.get());
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t j = 0; j < 10; ++j) {
            const bool inner = j >= 2 && j <= 7 && i >= 2 && i <= 5;
            EXPECT_EQ(At(p.known, j, i), inner ? 1.0f : 0.0f) << j << "," << i;
            if (inner) {
                EXPECT_NEAR(At(p.gradX, j, i), 2.4f, 1e-5f) << j << "," << i;
            } else {
                EXPECT_EQ(At(p.gradX, j, i), 0.0f) << j << "," << i;
            }
            EXPECT_EQ(At(p.gradY, j, i), 0.0f) << j << "," << i;
        }
}

// Which pixels of a 7 x 7 layer a single transparent pixel at (3, 3) takes out: the eight
// blocks it is an outer pixel of, not the one it is the centre of.
TEST(BoundaryGradients, OneTransparentOuterPixelLeavesTheBlockUnknownButTheCentreIsNotRead) {
    struct Case {
        float alpha;
        int32_t unknown;  // inner pixels (5 x 5) left unknown
    };
    for (const Case& c : {Case{1.0f, 0}, Case{0.0f, 8}, Case{0.0999f, 8}, Case{0.1f, 0}}) {
        SCOPED_TRACE(c.alpha);
        ImagePtr layer = MakeFloatLayer(7, 7, [&](int32_t x, int32_t y) {
            return Rgba{0.5f, 0.25f, 0.125f, x == 3 && y == 3 ? c.alpha : 1.0f};
        });
        FieldPlanes p(7, 7);
        ComputeBoundaryGradients(layer.get(), p.known.get(), p.gradX.get(), p.gradY.get());
        int32_t unknown = 0;
        for (int32_t i = 2; i <= 6; ++i)
            for (int32_t j = 2; j <= 6; ++j) unknown += At(p.known, j, i) == 1.0f ? 0 : 1;
        EXPECT_EQ(unknown, c.unknown);
        EXPECT_EQ(At(p.known, 4, 4), 1.0f);  // plane (4, 4) is the transparent pixel itself
    }
}

// A fixture of framed planes with a few known pixels set by hand, on an inner 6 x 6 plane.
struct Ring : ::testing::Test {
    FieldPlanes p{6, 6};
    ImagePtr touched = MakePlane(6, 6);
    void Know(int32_t x, int32_t y, float gx, float gy) {
        SetFloat(x, y, p.known.get(), 0, 1.0f);
        SetFloat(x, y, p.gradX.get(), 0, gx);
        SetFloat(x, y, p.gradY.get(), 0, gy);
    }
    void Extend() { ExtendBoundaryDirections(nullptr, p.known.get(), p.gradX.get(), p.gradY.get(), touched.get()); }
};

TEST_F(Ring, NeighboursThatCancelEndUnknownAndUnmarked) {
    Know(4, 3, 1.0f, 0.0f);
    Know(4, 5, -1.0f, 0.0f);
    Extend();
    EXPECT_EQ(At(p.known, 4, 4), 0.0f);
    EXPECT_EQ(At(touched, 4, 4), 0.0f);
    EXPECT_EQ(At(p.gradX, 4, 4), 0.0f);
}

// A gradient straight across the edge: below the known pixel its perpendicular runs along the
// edge, and neither probe finds the known area. Beside it the same gradient runs along that
// edge, and the perpendicular points back at the known pixel from either side.
TEST_F(Ring, BothProbesMissingEndUnknownButMarked) {
    Know(4, 3, 0.0f, 1.0f);
    Extend();
    EXPECT_EQ(At(p.known, 4, 4), 0.0f);
    EXPECT_EQ(At(touched, 4, 4), 1.0f);
    EXPECT_EQ(At(p.gradY, 4, 4), 0.0f);
    EXPECT_EQ(At(p.known, 3, 3), 1.0f);
    EXPECT_EQ(At(p.gradY, 3, 3), 1.0f);
    EXPECT_EQ(At(p.known, 5, 3), 1.0f);
    EXPECT_EQ(At(p.gradY, 5, 3), -1.0f);
}

// A float layer's colour differences can be so small that the squared length underflows to 0,
// or not finite at all: such a sum has no direction, like a sum of zero, and no infinite or
// NaN offset reaches a probe. Its mark still records that the sum was not zero.
TEST_F(Ring, SumWithoutAFiniteLengthGivesNoDirection) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float gx : {1e-25f, -3e-30f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3e25f}) {
        SCOPED_TRACE(gx);
        FillLevel(p.known.get(), 0, 0.0f);
        Know(4, 3, gx, 0.0f);
        // Where an unguarded probe would land on x86 (an invalid conversion gives INT_MIN,
        // clamped to the corner): known, so that such a probe would show as a hit.
        Know(0, 0, 1.0f, 0.0f);
        Extend();
        EXPECT_EQ(At(p.known, 4, 4), 0.0f);
        EXPECT_EQ(At(p.gradX, 4, 4), 0.0f);
        EXPECT_EQ(At(touched, 4, 4), 1.0f);
    }
    // A large sum whose length is still finite orients as usual.
    FillLevel(p.known.get(), 0, 0.0f);
    Know(4, 3, 1e18f, 0.0f);
    Extend();
    EXPECT_EQ(At(p.known, 4, 4), 1.0f);
}

// Non-finite colours in a float layer: the analysis still ends with a finite unit field.
TEST(DirectionFieldNonFinite, NonFiniteColoursLeaveAFiniteField) {
    ParameterBlock block{};
    int16_t result = 0;
    parameterBlock = &block;
    hostResult = &result;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ImagePtr layer = MakeFloatLayer(16, 12, [&](int32_t x, int32_t y) {
        const float v = x == 5 ? nan : x == 9 ? inf : y == 2 ? 1e-25f * static_cast<float>(x) : 0.1f * static_cast<float>(x);
        return Rgba{v, v, v, y < 7 ? 1.0f : 0.0f};
    });
    BuildFillField(layer.get());
    ASSERT_NE(block.fillFieldX, nullptr);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 18; ++x) {
            const float fx = GetFloat(x, y, block.fillFieldX, 0), fy = GetFloat(x, y, block.fillFieldY, 0);
            ASSERT_TRUE(std::isfinite(fx) && std::isfinite(fy)) << x << "," << y;
            EXPECT_NEAR(fx * fx + fy * fy, 1.0f, 1e-5f) << x << "," << y;
        }
    ReleaseFillImages(nullptr);
    parameterBlock = nullptr;
    hostResult = nullptr;
}

TEST_F(Ring, OnlyTheRingStaysKnownAndTheMarksCoverEveryNonZeroSum) {
    Know(4, 3, 2.0f, 0.0f);
    Extend();
    // The ring of (4, 3): its four neighbours, each oriented so the perpendicular points back.
    // Above (4, 2): probe 1 at (4, 1) misses, probe 2 at (4, 3) hits: (-2, 0), perpendicular down.
    // Below (4, 4): probe 1 at (4, 3) hits: (2, 0), perpendicular up.
    // Left (3, 3) and right (5, 3): the gradient (2, 0) runs across: both probes miss.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool above = x == 4 && y == 2, below = x == 4 && y == 4;
            const bool side = y == 3 && (x == 3 || x == 5);
            EXPECT_EQ(At(p.known, x, y), above || below ? 1.0f : 0.0f) << x << "," << y;
            EXPECT_EQ(At(p.gradX, x, y), above ? -2.0f : below ? 2.0f : 0.0f) << x << "," << y;
            EXPECT_EQ(At(p.gradY, x, y), 0.0f) << x << "," << y;
            EXPECT_EQ(At(touched, x, y), above || below || side ? 1.0f : 0.0f) << x << "," << y;
        }
}

// The ramp of 0.1 x opaque on one side of a transparent area: the ring keeps the gradient
// (2.4, 0) where the opaque area lies above it and flips it where it lies below, so that the
// perpendicular (Y, -X) points into the opaque area in both.
TEST(RingOrientation, PerpendicularPointsIntoTheOpaqueArea) {
    struct Case {
        bool opaqueAbove;
        int32_t ringRow;  // plane row of the ring
        float x;
    };
    for (const Case& c : {Case{true, 4, 2.4f}, Case{false, 6, -2.4f}}) {
        SCOPED_TRACE(c.opaqueAbove);
        ImagePtr layer = MakeFloatLayer(8, 9, [&](int32_t x, int32_t y) {
            const bool opaque = c.opaqueAbove ? y <= 3 : y >= 5;
            return Rgba{Ramp(x, y), Ramp(x, y), Ramp(x, y), opaque ? 1.0f : 0.0f};
        });
        FieldPlanes p(8, 9);
        ComputeBoundaryGradients(layer.get(), p.known.get(), p.gradX.get(), p.gradY.get());
        ExtendBoundaryDirections(layer.get(), p.known.get(), p.gradX.get(), p.gradY.get(), nullptr);
        for (int32_t i = 0; i < 11; ++i)
            for (int32_t j = 0; j < 10; ++j) {
                const bool ring = i == c.ringRow && j >= 2 && j <= 7;
                EXPECT_EQ(At(p.known, j, i), ring ? 1.0f : 0.0f) << j << "," << i;
                if (ring) {
                    EXPECT_NEAR(At(p.gradX, j, i), c.x, 1e-5f) << j << "," << i;
                } else {
                    EXPECT_EQ(At(p.gradX, j, i), 0.0f) << j << "," << i;
                }
                EXPECT_EQ(At(p.gradY, j, i), 0.0f) << j << "," << i;
            }
    }
}

// An irregular opaque blob with colours in sixty-fourths (every sum exact) and its left-right
// mirror image: the rings mirror each other, the mirrored vector being (X, -Y), the
// perpendicular of a mirrored gradient. The visiting order runs the other way across the
// mirror, so this also shows that it does not matter.
TEST(RingOrientation, MirrorImageGivesTheMirroredRing) {
    const std::vector<std::string> rows = {
        "...........", "...####....", "..#######..", ".#########.", ".########..",
        "..#######..", "...#####...", "....###....", "...........",
    };
    const auto colour = [](int32_t x, int32_t y) { return static_cast<float>((x * x + 3 * y + x * y) % 64) / 64.0f; };
    const int32_t w = 11, h = 9;
    ImagePtr layer = MakeDrawnLayer(rows, colour);
    std::vector<std::string> mirrored = rows;
    for (std::string& r : mirrored) r.assign(r.rbegin(), r.rend());
    ImagePtr mirror = MakeDrawnLayer(mirrored, [&](int32_t x, int32_t y) { return colour(w - 1 - x, y); });
    FieldPlanes a(w, h), b(w, h);
    ImagePtr touchedA = MakePlane(w, h), touchedB = MakePlane(w, h);
    ComputeBoundaryGradients(layer.get(), a.known.get(), a.gradX.get(), a.gradY.get());
    ExtendBoundaryDirections(layer.get(), a.known.get(), a.gradX.get(), a.gradY.get(), touchedA.get());
    ComputeBoundaryGradients(mirror.get(), b.known.get(), b.gradX.get(), b.gradY.get());
    ExtendBoundaryDirections(mirror.get(), b.known.get(), b.gradX.get(), b.gradY.get(), touchedB.get());
    int32_t ring = 0;
    for (int32_t i = 0; i < h + 2; ++i)
        for (int32_t j = 0; j < w + 2; ++j) {
            const int32_t m = w + 1 - j;
            ring += At(a.known, j, i) == 1.0f;
            EXPECT_EQ(At(b.known, m, i), At(a.known, j, i)) << j << "," << i;
            EXPECT_EQ(At(b.gradX, m, i), At(a.gradX, j, i)) << j << "," << i;
            EXPECT_EQ(At(b.gradY, m, i), -At(a.gradY, j, i)) << j << "," << i;
            EXPECT_EQ(At(touchedB, m, i), At(touchedA, j, i)) << j << "," << i;
        }
    EXPECT_GE(ring, 8);  // the fixture has oriented ring pixels to compare
}

TEST(DirectionNormalisation, UnitVectorsAndStraightDownWhereThereIsNone) {
    struct Case {
        int32_t x, y;  // frame pixels included
        float inX, inY, outX, outY;
    };
    const Case cases[] = {
        {2, 2, 3.0f, 4.0f, 0.6f, 0.8f}, {3, 2, 0.0f, 0.0f, -1.0f, 0.0f}, {0, 0, 0.0f, -2.0f, 0.0f, -1.0f},
        {5, 4, 0.0f, 0.0f, -1.0f, 0.0f}, {5, 0, -5.0f, 0.0f, -1.0f, 0.0f},
    };
    ImagePtr fx = MakePlane(4, 3), fy = MakePlane(4, 3);
    for (const Case& c : cases) {
        SetFloat(c.x, c.y, fx.get(), 0, c.inX);
        SetFloat(c.x, c.y, fy.get(), 0, c.inY);
    }
    NormalizeDirectionField(fx.get(), fy.get());
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(At(fx, c.x, c.y), c.outX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(At(fy, c.x, c.y), c.outY) << c.x << "," << c.y;
    }
}

struct FillField : FillSlotsFixture {
    template <typename F>
    void ForEveryFieldPixel(F f) {
        for (int32_t y = 0; y < block.fillFieldX->levelHeight[0]; ++y)
            for (int32_t x = 0; x < block.fillFieldX->levelWidth[0]; ++x)
                f(x, y, GetFloat(x, y, block.fillFieldX, 0), GetFloat(x, y, block.fillFieldY, 0));
    }
};

// No 3 x 3 block of the layer is opaque all round (a checkerboard, stripes one pixel wide):
// nothing is held, and the field is (-1, 0) everywhere, frame included.
TEST_F(FillField, WithoutAnOpaqueBlockTheFieldPointsStraightDown) {
    ImagePtr layer = MakeFloatLayer(20, 13, [](int32_t x, int32_t y) {
        return Rgba{0.1f * static_cast<float>(x % 7), 0.5f, 0.2f, (x + y) % 2 == 0 || y % 3 == 0 ? 1.0f : 0.0f};
    });
    BuildFillField(layer.get());
    EXPECT_EQ(result, 0);
    ASSERT_NE(block.fillFieldX, nullptr);
    ASSERT_NE(block.fillFieldY, nullptr);
    ForEveryFieldPixel([](int32_t x, int32_t y, float fx, float fy) {
        EXPECT_EQ(fx, -1.0f) << x << "," << y;
        EXPECT_EQ(fy, 0.0f) << x << "," << y;
    });
}

// The ramp opaque above a transparent area: one held direction (2.4, 0) along the edge,
// spread over the whole layer, normalised to (1, 0): every march goes up, into the ramp.
TEST_F(FillField, RampAboveSpreadsItsDirectionOverTheLayer) {
    ImagePtr layer = MakeFloatLayer(24, 30, [](int32_t x, int32_t y) {
        return Rgba{Ramp(x, y), Ramp(x, y), Ramp(x, y), y < 8 ? 1.0f : 0.0f};
    });
    BuildFillField(layer.get());
    ASSERT_NE(block.fillFieldX, nullptr);
    ForEveryFieldPixel([](int32_t x, int32_t y, float fx, float fy) {
        EXPECT_NEAR(fx, 1.0f, 1e-5f) << x << "," << y;
        EXPECT_NEAR(fy, 0.0f, 1e-5f) << x << "," << y;
    });
}

}  // namespace
