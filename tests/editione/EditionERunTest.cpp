// Whole runs of edition E through our host, from the import of the layer to the write-back:
// every output pixel opaque at 8, 16 and 32 bits, in RGB and gray; an all-transparent layer
// comes out opaque black; a layer without transparent pixels comes back close to itself; a
// transparent band is filled from its two sides; and the run's fill images are released.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/common/EditionRuns.h"
#include "tests/common/SmoothLayer.h"

namespace {

// A smooth picture under `opacity`.
HostDocument MakeLayer(int32_t w, int32_t h, bool rgb, int32_t depth, double (*opacity)(int32_t, int32_t, int32_t, int32_t)) {
    return host_test::MakeSmoothLayer(w, h, rgb, depth, {11.0, 7.0, 13.0}, opacity);
}

using host_test::DepthCase;
using host_test::RunResult;

RunResult RunE(HostDocument doc) { return host_test::RunEdition(std::move(doc)); }

class EditionERun : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionERun, EveryPixelComesOutOpaqueAndTheFillImagesAreReleased) {
    const DepthCase c = GetParam();
    const HostDocument before = MakeLayer(150, 110, c.rgb, c.depth, &host_test::ObjectWithHoles);
    const RunResult run = RunE(before);
    ASSERT_EQ(run.result, noErr);
    host_test::ExpectSelectedPixelsOpaque(before, run.doc, false);
    EXPECT_EQ(run.parameters.opacityMask, nullptr);
    EXPECT_EQ(run.parameters.fillFieldX, nullptr);
    EXPECT_EQ(run.parameters.fillFieldY, nullptr);
    EXPECT_EQ(run.parameters.fillFieldSpare, nullptr);
}

TEST_P(EditionERun, AllTransparentLayerComesOutOpaqueBlack) {
    const DepthCase c = GetParam();
    const RunResult run = RunE(MakeLayer(70, 50, c.rgb, c.depth, [](int32_t, int32_t, int32_t, int32_t) { return 0.0; }));
    ASSERT_EQ(run.result, noErr);
    host_test::ExpectOpaqueBlack(run.doc);
}

TEST_P(EditionERun, LayerWithoutTransparentPixelsComesBackCloseToItself) {
    const DepthCase c = GetParam();
    const HostDocument before = MakeLayer(90, 60, c.rgb, c.depth, [](int32_t, int32_t, int32_t, int32_t) { return 1.0; });
    const RunResult run = RunE(before);
    ASSERT_EQ(run.result, noErr);
    // The maps are the identity; every pixel is resampled at its own centre, which softens a
    // smooth picture only a little.
    EXPECT_LT(host_test::WorstDeviation(before, run.doc), 0.03);
}

INSTANTIATE_TEST_SUITE_P(Depths, EditionERun,
                         ::testing::Values(DepthCase{true, 8}, DepthCase{true, 16}, DepthCase{true, 32},
                                           DepthCase{false, 8}, DepthCase{false, 16}),
                         host_test::DepthName);

TEST(EditionERunLook, BandIsFilledFromItsTwoSides) {
    // Red on the left, blue on the right, a transparent band between them.
    HostDocument doc = MakeHostDocument(60, 30, true, 8);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const bool left = x < 20, right = x >= 40;
            doc.SetSample(x, y, 0, left ? 230 : 0);
            doc.SetSample(x, y, 1, 40);
            doc.SetSample(x, y, 2, right ? 230 : 0);
            doc.SetSample(x, y, 3, left || right ? 255 : 0);
        }
    const RunResult run = RunE(doc);
    ASSERT_EQ(run.result, noErr);
    for (int32_t y = 4; y < 26; ++y) {
        // The band's left part takes the left side's colour, its right part the right side's.
        for (int32_t x = 20; x < 28; ++x) {
            EXPECT_GT(run.doc.Sample(x, y, 0), 200) << x << "," << y;
            EXPECT_LT(run.doc.Sample(x, y, 2), 30) << x << "," << y;
        }
        for (int32_t x = 32; x < 40; ++x) {
            EXPECT_LT(run.doc.Sample(x, y, 0), 30) << x << "," << y;
            EXPECT_GT(run.doc.Sample(x, y, 2), 200) << x << "," << y;
        }
    }
}

}  // namespace
