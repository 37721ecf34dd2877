// The whole pixel evaluation on mappings of known geometry: a sheared region beside two
// translated ones, an edge pixel with a sheared side, and a rendered tile with a disc and an
// island, compared with the colours their geometry gives.
#include <cmath>
#include <vector>

#include "SuperSamplingFixtures.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/sampling/AnisotropicSampler.h"

using namespace supersampling_test;

namespace {

const float Red[4] = {1, 0, 0, 1};
const float Blue[4] = {0, 0, 1, 1};

// 128 x 64: a smooth but busy pattern in columns 0..63 (where footprints matter), red in
// 64..95, blue in 96..127.
void Picture(int x, int y, float* c) {
    if (x >= 96) {
        for (int i = 0; i < 4; ++i) c[i] = Blue[i];
    } else if (x >= 64) {
        for (int i = 0; i < 4; ++i) c[i] = Red[i];
    } else {
        c[0] = 0.5f + 0.4f * std::sin(1.3f * x + 0.7f * y);
        c[1] = 0.5f + 0.4f * std::cos(1.1f * y);
        c[2] = 0.3f + 0.2f * std::sin(0.9f * x);
        c[3] = 1;
    }
}
constexpr float W = 128, H = 64;

// The sheared region: source (2x + 1.5y + 10, 0.5x + 2y + 10) in the pattern, so one pixel
// along x spans (2, 0.5) source pixels and one along y (1.5, 2).
void ShearSource(float x, float y, float* sx, float* sy) {
    *sx = 2 * x + 1.5f * y + 10;
    *sy = 0.5f * x + 2 * y + 10;
}
const float ShearJacobian[4] = {2 / W, 0.5f / H, 1.5f / W, 2 / H};
const float NoFootprint[4] = {0, 0, 0, 0};

enum Region { Sheared = 11, IntoRed = 12, IntoBlue = 13 };

void MapRegion(RenderCell* cell, float x, float y, Region region, const ImagePyramid* image) {
    float sx = x, sy = y;
    switch (region) {
        case Sheared:
            ShearSource(x, y, &sx, &sy);
            break;
        case IntoRed:
            sx = x + 75, sy = y + 30;
            break;
        case IntoBlue:
            sx = x + 107, sy = y + 30;
            break;
    }
    SetSource(cell, sx, sy, image, region);
}

struct SyntheticFixture : ::testing::Test {
    ImagePyramid* image = MakeImage(int(W), int(H), Picture);
    MappedTile tile{image, 8, 8};
    std::function<Region(float, float)> regionAt;

    SyntheticFixture() {
        tile.layout = [this](float x, float y, RenderCell* cell) { MapRegion(cell, x, y, regionAt(x, y), image); };
    }
    ~SyntheticFixture() override { DestroyImagePyramid(&image); }

    PixelEvaluation Evaluate(int32_t x, int32_t y) {
        tile.MapGrid();
        PixelEvaluation e{};
        EvaluatePixel(PixelJob{RenderBlur, tile.Context(), image, tile.Record()}, x, y,
                      EvaluationStrategy::EvaluationAdaptive, &e);
        return e;
    }

    // One footprint sample at (x, y) in the given region, with the given Jacobian.
    void Sample(float x, float y, Region region, const float* jacobian, SamplerState* state, float out[4]) {
        RenderCell cell{};
        MapRegion(&cell, x, y, region, image);
        SampleAnisotropic(MakeSampleFootprint(jacobian, cell.srcU, cell.srcV, DerivativesGiven), image, out, RenderBlur,
                          state);
    }
};

// Sub-sample (jx, jy) of pixel (x, y)'s 7 x 7 grid, rounded as the supersampler rounds it.
float GridPosition(int32_t pixel, int32_t j) {
    const float s = float(double(float(j) * (1.0f / 6)) + 0.5 - 0.5);
    return float(pixel + (double(s) - 0.5));
}

// Three regions in pixel (3, 3): the sheared one on the left, one into red at the top right,
// one into blue at the bottom right. Each sub-sample of the 7 x 7 grid takes its region's
// source with the Jacobian its region's first sub-sample found: the shear's for the sheared
// region (whose first sub-sample, at the TL corner, has P4 and P3 in its region), none for the
// others (their first sub-samples have no neighbour set in their regions).
TEST_F(SyntheticFixture, ThreeRegionsAreSupersampledWithTheirFootprints) {
    regionAt = [](float x, float y) { return x < 2.5f ? Sheared : y < 2.5f ? IntoRed : IntoBlue; };
    const PixelEvaluation e = Evaluate(3, 3);
    EXPECT_EQ(e.cornerClass, CornerClass::CornerClassIrregular);
    EXPECT_EQ(e.flags, 3);

    auto expected = [&](const float* shearJacobian, float out[4]) {
        SamplerState state;
        InitSamplerState(&state);
        float sum[4] = {0, 0, 0, 0};
        int counts[3] = {0, 0, 0};
        for (int32_t jy = -3; jy <= 3; ++jy)
            for (int32_t jx = -3; jx <= 3; ++jx) {
                const float px = GridPosition(3, jx), py = GridPosition(3, jy);
                const Region region = regionAt(px, py);
                ++counts[region - Sheared];
                float c[4];
                Sample(px, py, region, region == Sheared ? shearJacobian : NoFootprint, &state, c);
                for (int i = 0; i < 3; ++i) sum[i] += c[i] * c[3];
                sum[3] += c[3];
            }
        EXPECT_EQ(counts[0], 21);
        EXPECT_EQ(counts[1], 12);
        EXPECT_EQ(counts[2], 16);
        for (int i = 0; i < 3; ++i) out[i] = sum[i] / sum[3];
        out[3] = sum[3] / 49;
    };
    float want[4];
    expected(ShearJacobian, want);
    ExpectColourNear(e.colour, want, 1e-4f);

    // The footprint matters: without it the pixel comes out otherwise.
    float unfiltered[4];
    expected(NoFootprint, unfiltered);
    EXPECT_GT(std::fabs(unfiltered[0] - want[0]) + std::fabs(unfiltered[1] - want[1]) +
                  std::fabs(unfiltered[2] - want[2]),
              1e-3f);
}

// An edge pixel takes its two samples with their footprints: the left one in the sheared
// region with the shear's Jacobian, the right one into red; mixed by the right side's share,
// 45/64 for a boundary at 0.3 of the width.
TEST_F(SyntheticFixture, EdgePixelSamplesCarryTheirFootprints) {
    regionAt = [](float x, float) { return x < 2.3f ? Sheared : IntoRed; };
    const PixelEvaluation e = Evaluate(3, 3);
    EXPECT_EQ(e.cornerClass, CornerClass::CornerClassDown);

    SamplerState state;
    InitSamplerState(&state);
    float left[4], want[4];
    Sample(2.0f, 2.5f, Sheared, ShearJacobian, &state, left);
    MixColoursByAlpha(left, Red, 45.0f / 64, want);
    ExpectColourNear(e.colour, want, 1e-4f);

    float unfilteredLeft[4], unfiltered[4];
    Sample(2.0f, 2.5f, Sheared, NoFootprint, &state, unfilteredLeft);
    MixColoursByAlpha(unfilteredLeft, Red, 45.0f / 64, unfiltered);
    EXPECT_GT(std::fabs(unfiltered[0] - want[0]) + std::fabs(unfiltered[1] - want[1]) +
                  std::fabs(unfiltered[2] - want[2]),
              1e-4f);
}

// A whole tile rendered with a disc mapped into blue on a field mapped into red, and an island
// smaller than a pixel that touches none of its pixel's corners. Every pixel comes out as red
// and blue mixed by the disc's share of it: exactly away from the boundary, to within the
// boundary search's 1/64 and the curvature on it, and on the 7 x 7 grid for the island.
TEST(SyntheticRender, DiscAndIslandMixByTheirShareOfEachPixel) {
    constexpr int32_t size = 32;
    ImagePyramid* image = MakeImage(160, 64, [](int x, int, float* c) {
        const float* from = x < 80 ? Red : Blue;
        for (int i = 0; i < 4; ++i) c[i] = from[i];
    });
    const float discX = 13.3f, discY = 17.7f, discR = 9.2f;
    const float islandX = 25.5f, islandY = 5.5f, islandR = 0.35f;  // the centre of pixel (26, 6)
    auto inside = [&](float x, float y) {
        return std::hypot(x - discX, y - discY) < discR || std::hypot(x - islandX, y - islandY) < islandR;
    };
    MappedTile tile{image, size, size};
    tile.layout = [&](float x, float y, RenderCell* cell) {
        if (inside(x, y))
            SetSource(cell, x + 100, y + 15, image, 3);
        else
            SetSource(cell, x + 20, y + 15, image, CellKindDefault);
    };
    InitRenderContext(tile.Context(), tile.Record());
    RenderTileJob(tile.Record());

    double errorSum = 0;
    int boundaryPixels = 0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            const float* c = tile.job.Cell(x, y)->colour;
            EXPECT_NEAR(c[3], 1.0f, 1e-5f);
            EXPECT_NEAR(c[1], 0.0f, 1e-5f);
            EXPECT_NEAR(c[0] + c[2], 1.0f, 1e-5f);
            constexpr int fine = 64;
            int covered = 0;
            for (int j = 0; j < fine; ++j)
                for (int i = 0; i < fine; ++i) covered += inside(x - 1 + (i + 0.5f) / fine, y - 1 + (j + 0.5f) / fine);
            const float share = float(covered) / (fine * fine);
            if (x == 26 && y == 6) {
                EXPECT_NEAR(c[2], 13.0f / 49, 1e-5f);  // the grid points within 0.35 of the centre
            } else if (std::fabs(std::hypot(x - 0.5f - discX, y - 0.5f - discY) - discR) > 0.75f) {
                // The boundary passes no nearer than a corner.
                EXPECT_NEAR(c[2], share, 1e-5f);
            } else {
                EXPECT_NEAR(c[2], share, 0.03f);
                errorSum += std::fabs(c[2] - share);
                ++boundaryPixels;
            }
        }
    }
    EXPECT_GT(boundaryPixels, 40);
    EXPECT_LT(errorSum / boundaryPixels, 0.01);
    DestroyImagePyramid(&image);
}

}  // namespace
