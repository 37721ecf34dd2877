// Whole runs of edition E through our host, from the import of the layer to the write-back:
// every output pixel opaque at 8, 16 and 32 bits, in RGB and gray; an all-transparent layer
// comes out opaque black; a layer without transparent pixels comes back close to itself; a
// transparent band is filled from its two sides; and the run's fill images are released.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/FilterHost.h"
#include "shell/RunState.h"
#include "tests/common/SmoothLayer.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

// A smooth picture under `opacity`.
HostDocument MakeLayer(int32_t w, int32_t h, bool rgb, int32_t depth, double (*opacity)(int32_t, int32_t, int32_t, int32_t)) {
    return host_test::MakeSmoothLayer(w, h, rgb, depth, {11.0, 7.0, 13.0}, opacity);
}

struct RunResult {
    HostDocument doc;
    int16_t result;
    ParameterBlock parameters{};  // as the host keeps it after the run
};

RunResult RunE(HostDocument doc) {
    RunResult run{std::move(doc), 0};
    FilterHost host(run.doc);
    host.SetEntry(&PluginMain);
    run.result = host.RunFilter();
    if (Handle h = host.Record().parameters) run.parameters = *reinterpret_cast<ParameterBlock*>(*h);
    return run;
}

struct DepthCase {
    bool rgb;
    int32_t depth;
};

class EditionERun : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionERun, EveryPixelComesOutOpaqueAndTheFillImagesAreReleased) {
    const DepthCase c = GetParam();
    const HostDocument before = MakeLayer(150, 110, c.rgb, c.depth, &host_test::ObjectWithHoles);
    const RunResult run = RunE(before);
    ASSERT_EQ(run.result, noErr);
    const HostDocument& doc = run.doc;
    const double full = doc.FullScale();
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            // Float layers keep the resampling's last bit: 1 - 2^-24 is opaque too.
            ASSERT_NEAR(doc.Sample(x, y, doc.AlphaPlane()), full, c.depth == 32 ? 1e-6 : 0.0) << x << "," << y;
            for (int32_t p = 0; p < doc.ColourPlanes(); ++p) {
                const double v = doc.Sample(x, y, p);
                ASSERT_TRUE(v >= 0.0 && v <= full) << x << "," << y;
            }
        }
    EXPECT_EQ(run.parameters.opacityMask, nullptr);
    EXPECT_EQ(run.parameters.fillFieldX, nullptr);
    EXPECT_EQ(run.parameters.fillFieldY, nullptr);
    EXPECT_EQ(run.parameters.fillFieldSpare, nullptr);
}

TEST_P(EditionERun, AllTransparentLayerComesOutOpaqueBlack) {
    const DepthCase c = GetParam();
    const RunResult run = RunE(MakeLayer(70, 50, c.rgb, c.depth, [](int32_t, int32_t, int32_t, int32_t) { return 0.0; }));
    ASSERT_EQ(run.result, noErr);
    for (int32_t y = 0; y < run.doc.height; ++y)
        for (int32_t x = 0; x < run.doc.width; ++x) {
            ASSERT_EQ(run.doc.Sample(x, y, run.doc.AlphaPlane()), run.doc.FullScale()) << x << "," << y;
            for (int32_t p = 0; p < run.doc.ColourPlanes(); ++p) ASSERT_EQ(run.doc.Sample(x, y, p), 0.0) << x << "," << y;
        }
}

TEST_P(EditionERun, LayerWithoutTransparentPixelsComesBackCloseToItself) {
    const DepthCase c = GetParam();
    const HostDocument before = MakeLayer(90, 60, c.rgb, c.depth, [](int32_t, int32_t, int32_t, int32_t) { return 1.0; });
    const RunResult run = RunE(before);
    ASSERT_EQ(run.result, noErr);
    // The maps are the identity; every pixel is resampled at its own centre, which softens a
    // smooth picture only a little.
    const double full = before.FullScale();
    double worst = 0.0;
    for (int32_t y = 0; y < before.height; ++y)
        for (int32_t x = 0; x < before.width; ++x)
            for (int32_t p = 0; p < before.Planes(); ++p)
                worst = std::fmax(worst, std::fabs(run.doc.Sample(x, y, p) - before.Sample(x, y, p)) / full);
    EXPECT_LT(worst, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Depths, EditionERun,
                         ::testing::Values(DepthCase{true, 8}, DepthCase{true, 16}, DepthCase{true, 32},
                                           DepthCase{false, 8}, DepthCase{false, 16}),
                         [](const auto& info) {
                             return std::string(info.param.rgb ? "rgb" : "gray") + std::to_string(info.param.depth);
                         });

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
