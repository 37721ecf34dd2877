// Edition D's marches side by side and a row at a time, held bit for bit to a plain march
// through the generic getters, on a layer wider and taller than a tile, with starts beyond the
// layer, on tile edges and not finite, and a field that is not finite in places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "editions/d/CornerMarchRows.h"
#include "editions/d/OpaqueMarch.h"
#include "engine/fields/FrameOperators.h"
#include "engine/jobs/TilePlan.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

struct End {
    float x, y;
    int32_t steps;
};

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The march as written: the generic bilinear sampler and value read, a floor for the mask.
End PlainMarch(const ImagePyramid* fx, const ImagePyramid* fy, const ImagePyramid* mask, float x, float y) {
    auto opaque = [&](float px, float py) {
        const float whole = std::floor(px), wholeY = std::floor(py);
        const auto index = [](float v) { return static_cast<int32_t>(std::fmax(std::fmin(v, 1e9f), -1e9f)); };
        return GetPixelValue(index(whole), index(wholeY), mask, 0) > 0.5f;
    };
    if (!std::isfinite(x) || !std::isfinite(y) || opaque(x, y)) return {x, y, 0};
    const int32_t limit = std::max(fx->levelWidth[0], fx->levelHeight[0]) / 2;
    int32_t steps = 0;
    while (steps < limit) {
        const float vx = SampleFloatBilinear(x + 1.0f, y + 1.0f, fx, 0);
        const float vy = SampleFloatBilinear(x + 1.0f, y + 1.0f, fy, 0);
        const float nx = x + vy, ny = y - vx;
        if (!std::isfinite(nx) || !std::isfinite(ny)) break;
        x = nx;
        y = ny;
        ++steps;
        if (opaque(x, y)) break;
    }
    return {x, y, steps};
}

// A 600 x 530 layer: its framed planes and its mask cross a tile edge in both directions. The
// field turns slowly with some noise, a few pixels of it are not finite, and the mask holds
// scattered discs, so that marches are long, cross tile edges and leave the layer.
// Each mask type is marched with sixteen lanes, eight lanes and one march at a time in each
// lane, as far as the processor has them.
struct Marches : ::testing::TestWithParam<std::tuple<PixelType, int32_t>> {
    static constexpr int32_t kW = 600, kH = 530;
    ImagePtr fx{CreateFramedPlane(kW, kH)}, fy{CreateFramedPlane(kW, kH)};
    ImagePtr mask{CreateImagePyramid(kW, kH, std::get<0>(GetParam()), TapEdgeMode::TapEdgeClamp, false)};

    void TearDown() override { WidestMarchLanes(16); }
    void SetUp() override {
        WidestMarchLanes(std::get<1>(GetParam()));
        std::mt19937 random(21);
        std::uniform_real_distribution<float> noise(-0.4f, 0.4f);
        for (int32_t y = 0; y < kH + 2; ++y)
            for (int32_t x = 0; x < kW + 2; ++x) {
                const float angle = 0.004f * static_cast<float>(x) + 0.007f * static_cast<float>(y) + noise(random);
                SetFloat(x, y, fx.get(), 0, std::cos(angle));
                SetFloat(x, y, fy.get(), 0, std::sin(angle));
            }
        SetFloat(300, 200, fx.get(), 0, std::numeric_limits<float>::quiet_NaN());
        SetFloat(301, 201, fy.get(), 0, std::numeric_limits<float>::infinity());
        SetFloat(520, 100, fx.get(), 0, 3e38f);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const int32_t dx = x % 97 - 48, dy = y % 89 - 44;
                // Discs, lines below one half and dots on either side of it.
                const float dot = x % 53 == 0 && y % 47 == 0 ? 0.51f : (x % 53 == 1 && y % 47 == 0 ? 0.5f : 0.0f);
                SetPixelValue(x, y, mask.get(), 0, dx * dx + dy * dy < 100 ? 1.0f : (x % 7 == 0 ? 0.3f : dot));
            }
    }

    std::vector<float> StartsX, StartsY;
    void AddStarts() {
        const float specials[] = {-0.0f, 0.0f, 0.5f, -0.5f, -3.25f, 509.5f, 510.0f, 510.75f, 511.0f, 511.5f, 599.9f,
                                  600.0f, 605.5f, 1e20f, -1e20f, std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity()};
        for (float a : specials)
            for (float b : specials) StartsX.push_back(a), StartsY.push_back(b);
        for (float y = -6.0f; y < kH + 6; y += 13.37f)
            for (float x = -6.0f; x < kW + 6; x += 7.71f) StartsX.push_back(x), StartsY.push_back(y);
    }
};

void ExpectSame(const End& want, float x, float y, int32_t steps, size_t i) {
    EXPECT_EQ(Bits(x), Bits(want.x)) << "start " << i;
    EXPECT_EQ(Bits(y), Bits(want.y)) << "start " << i;
    EXPECT_EQ(steps, want.steps) << "start " << i;
}

TEST_P(Marches, OneAtATimeAndSideBySideMatchThePlainMarch) {
    AddStarts();
    MarchField field;
    ASSERT_TRUE(PrepareMarchField(&field, fx.get(), fy.get(), mask.get()));
    // A byte mask and planes of one shape, each level in one block, can go in the wide lanes.
    EXPECT_EQ(field.blockX != nullptr, std::get<0>(GetParam()) == PixelType::PixelTypeGray8);
    const size_t n = StartsX.size();
    std::vector<float> endX(n), endY(n);
    std::vector<int32_t> steps(n);
    MarchMany(field, StartsX.data(), StartsY.data(), static_cast<int32_t>(n), endX.data(), endY.data(), steps.data());
    int64_t total = 0, atLimit = 0, stopped = 0;
    for (size_t i = 0; i < n; ++i) {
        const End want = PlainMarch(fx.get(), fy.get(), mask.get(), StartsX[i], StartsY[i]);
        total += want.steps;
        atLimit += want.steps == field.limit;
        // Short of the limit and off the mask: the next step would not have been finite.
        const int32_t ex = static_cast<int32_t>(std::floor(std::fmin(std::fmax(want.x, 0.0f), kW - 1.0f)));
        const int32_t ey = static_cast<int32_t>(std::floor(std::fmin(std::fmax(want.y, 0.0f), kH - 1.0f)));
        stopped += want.steps > 0 && want.steps < field.limit && GetPixelValue(ex, ey, mask.get(), 0) <= 0.5f;
        ExpectSame(want, endX[i], endY[i], steps[i], i);
        float ox, oy;
        const int32_t s = MarchOne(field, StartsX[i], StartsY[i], &ox, &oy);
        ExpectSame(want, ox, oy, s, i);
    }
    EXPECT_GT(total, static_cast<int64_t>(n) * 20);  // the marches are long enough to say something
    EXPECT_GT(atLimit, 0);  // some reach the step limit
    EXPECT_GT(stopped, 0);  // and some meet a field that is not finite
}

// Planes of two shapes are read through the plain readers; a missing image moves nothing.
TEST_P(Marches, PlanesOfTwoShapesAndMissingImages) {
    ImagePtr narrow(CreateFramedPlane(kW - 10, kH));
    for (int32_t y = 0; y < kH + 2; ++y)
        for (int32_t x = 0; x < kW - 8; ++x) SetFloat(x, y, narrow.get(), 0, GetFloat(x, y, fy.get(), 0));
    MarchField field;
    ASSERT_TRUE(PrepareMarchField(&field, fx.get(), narrow.get(), mask.get()));
    for (float y = 3.5f; y < kH; y += 61.0f)
        for (float x = 2.25f; x < kW; x += 53.0f) {
            const End want = PlainMarch(fx.get(), narrow.get(), mask.get(), x, y);
            float ex, ey;
            const int32_t s = MarchOne(field, x, y, &ex, &ey);
            ExpectSame(want, ex, ey, s, 0);
        }
    EXPECT_FALSE(PrepareMarchField(&field, fx.get(), nullptr, mask.get()));
    EXPECT_FALSE(PrepareMarchField(&field, fx.get(), fy.get(), nullptr));
    float ex = 1.0f, ey = 1.0f;
    EXPECT_EQ(MarchOne(field, 7.5f, 8.5f, &ex, &ey), 0);
    EXPECT_EQ(ex, 7.5f);
    EXPECT_EQ(ey, 8.5f);
}

// The render pass's calls for one job: every corner of the tile row by row, then every pixel
// centre, then probes elsewhere; asked in that order, backwards, or after the fill images
// changed, each end is the march's own.
TEST_P(Marches, RowsOfAJobGiveEachMarchItsOwnEnd) {
    JobRecord job{};
    job.jobTemplate.plan.jobTile = VRect{500, 480, 512, 520};  // top, left, bottom, right
    const VRect& t = job.jobTemplate.plan.jobTile;
    std::vector<float> xs, ys;
    for (int32_t y = t.top - 1; y <= t.bottom; ++y)
        for (int32_t x = t.left - 1; x <= t.right; ++x) xs.push_back(static_cast<float>(x)), ys.push_back(static_cast<float>(y));
    for (int32_t y = t.top; y < t.bottom; ++y)
        for (int32_t x = t.left; x < t.right; ++x) xs.push_back(static_cast<float>(x) - 0.5f), ys.push_back(static_cast<float>(y) - 0.5f);
    for (float d : {0.25f, -0.25f, 0.125f}) xs.push_back(490.0f + d), ys.push_back(510.0f - d);
    xs.push_back(t.left - 2.0f), ys.push_back(static_cast<float>(t.top));   // left of the grid
    xs.push_back(static_cast<float>(t.right) + 0.5f), ys.push_back(t.top + 0.5f);  // right of the centres
    auto check = [&](const char* order, bool backwards) {
        SCOPED_TRACE(order);
        for (size_t k = 0; k < xs.size(); ++k) {
            const size_t i = backwards ? xs.size() - 1 - k : k;
            float ex, ey;
            RowMarchEnd(fx.get(), fy.get(), mask.get(), &job, xs[i], ys[i], &ex, &ey);
            const End want = PlainMarch(fx.get(), fy.get(), mask.get(), xs[i], ys[i]);
            EXPECT_EQ(Bits(ex), Bits(want.x)) << i;
            EXPECT_EQ(Bits(ey), Bits(want.y)) << i;
        }
    };
    check("render order", false);
    check("backwards", true);
    // New fill images in the same planes: the kept rows are forgotten.
    for (int32_t y = 0; y < kH + 2; ++y)
        for (int32_t x = 0; x < kW + 2; ++x) SetFloat(x, y, fx.get(), 0, -GetFloat(x, y, fx.get(), 0));
    ForgetRowMarches();
    check("after new fill images", false);
    float ex, ey;
    RowMarchEnd(fx.get(), fy.get(), mask.get(), nullptr, 490.0f, 505.0f, &ex, &ey);  // no job
    const End want = PlainMarch(fx.get(), fy.get(), mask.get(), 490.0f, 505.0f);
    EXPECT_EQ(Bits(ex), Bits(want.x));
    EXPECT_EQ(Bits(ey), Bits(want.y));
}

INSTANTIATE_TEST_SUITE_P(MaskTypes, Marches,
                         ::testing::Combine(::testing::Values(PixelType::PixelTypeGray8, PixelType::PixelTypeGrayFloat),
                                            ::testing::Values(1, 8, 16)),
                         [](const ::testing::TestParamInfo<std::tuple<PixelType, int32_t>>& info) {
                             return std::string(std::get<0>(info.param) == PixelType::PixelTypeGray8 ? "ByteMask"
                                                                                                     : "FloatMask") +
                                    "Lanes" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
