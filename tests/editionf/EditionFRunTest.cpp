// Whole runs of edition F through our host, from the import of the layer to the write-back:
// every selected pixel comes out opaque at 8, 16 and 32 bits, in RGB and gray; an
// all-transparent layer comes out opaque black; an opaque layer close to itself; a picture
// whose right part is transparent is mirrored into it; and the fill images are released. The
// built module gives the same fill as the linked code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/FilterHost.h"
#include "host/HostModule.h"
#include "shell/RunState.h"
#include "tests/common/SmoothLayer.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

struct RunResult {
    HostDocument doc;
    int16_t result;
    ParameterBlock parameters{};  // as the host keeps it after the run
};

RunResult RunF(HostDocument doc, PluginEntryProc entry = &PluginMain) {
    RunResult run{std::move(doc), 0};
    FilterHost host(run.doc);
    host.SetEntry(entry);
    run.result = host.RunFilter();
    if (Handle h = host.Record().parameters) run.parameters = *reinterpret_cast<ParameterBlock*>(*h);
    return run;
}

struct DepthCase {
    bool rgb;
    int32_t depth;
    bool masked;
};

class EditionFRun : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionFRun, EverySelectedPixelComesOutOpaqueAndTheFillImagesAreReleased) {
    const DepthCase c = GetParam();
    HostDocument before = host_test::MakeSmoothLayer(150, 110, c.rgb, c.depth, {11.0, 7.0, 13.0}, &host_test::ObjectWithHoles);
    if (c.masked) {
        before.mask.assign(static_cast<size_t>(before.width) * before.height, 0);
        for (int32_t y = 0; y < before.height; ++y)
            for (int32_t x = 0; x < before.width; ++x)
                before.mask[static_cast<size_t>(y) * before.width + x] = (x / 30 + y / 25) % 2 == 0 ? 255 : 0;
    }
    const RunResult run = RunF(before);
    ASSERT_EQ(run.result, noErr);
    const HostDocument& doc = run.doc;
    const double full = doc.FullScale();
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            if (c.masked && before.MaskAt(x, y) == 0) {
                for (int32_t p = 0; p < doc.Planes(); ++p)
                    ASSERT_EQ(doc.Sample(x, y, p), before.Sample(x, y, p)) << x << "," << y;
                continue;
            }
            ASSERT_NEAR(doc.Sample(x, y, doc.AlphaPlane()), full, c.depth == 32 ? 1e-6 : 0.0) << x << "," << y;
            for (int32_t p = 0; p < doc.ColourPlanes(); ++p) {
                const double v = doc.Sample(x, y, p);
                ASSERT_TRUE(v >= 0.0 && v <= full) << x << "," << y;
            }
        }
    EXPECT_EQ(run.parameters.opacityMask, nullptr);
    EXPECT_EQ(run.parameters.fillFieldX, nullptr);
    EXPECT_EQ(run.parameters.fillFieldY, nullptr);
}

class EditionFLayer : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionFLayer, AllTransparentLayerComesOutOpaqueBlack) {
    const DepthCase c = GetParam();
    const RunResult run = RunF(host_test::MakeSmoothLayer(70, 50, c.rgb, c.depth, {11.0, 7.0, 13.0},
                                                          [](int32_t, int32_t, int32_t, int32_t) { return 0.0; }));
    ASSERT_EQ(run.result, noErr);
    for (int32_t y = 0; y < run.doc.height; ++y)
        for (int32_t x = 0; x < run.doc.width; ++x) {
            ASSERT_EQ(run.doc.Sample(x, y, run.doc.AlphaPlane()), run.doc.FullScale()) << x << "," << y;
            for (int32_t p = 0; p < run.doc.ColourPlanes(); ++p) ASSERT_EQ(run.doc.Sample(x, y, p), 0.0) << x << "," << y;
        }
}

TEST_P(EditionFLayer, OpaqueLayerComesBackCloseToItself) {
    const DepthCase c = GetParam();
    const HostDocument before = host_test::MakeSmoothLayer(90, 60, c.rgb, c.depth, {11.0, 7.0, 13.0},
                                                           [](int32_t, int32_t, int32_t, int32_t) { return 1.0; });
    const RunResult run = RunF(before);
    ASSERT_EQ(run.result, noErr);
    const double full = before.FullScale();
    double worst = 0.0;
    for (int32_t y = 0; y < before.height; ++y)
        for (int32_t x = 0; x < before.width; ++x)
            for (int32_t p = 0; p < before.Planes(); ++p)
                worst = std::fmax(worst, std::fabs(run.doc.Sample(x, y, p) - before.Sample(x, y, p)) / full);
    EXPECT_LT(worst, 0.03);
}

std::string DepthName(const ::testing::TestParamInfo<DepthCase>& info) {
    return std::string(info.param.rgb ? "rgb" : "gray") + std::to_string(info.param.depth) +
           (info.param.masked ? "_masked" : "");
}

INSTANTIATE_TEST_SUITE_P(Depths, EditionFRun,
                         ::testing::Values(DepthCase{true, 8, false}, DepthCase{true, 16, false},
                                           DepthCase{true, 32, false}, DepthCase{false, 8, false},
                                           DepthCase{false, 16, false}, DepthCase{false, 32, false},
                                           DepthCase{true, 8, true}, DepthCase{false, 16, true},
                                           DepthCase{true, 32, true}),
                         DepthName);
INSTANTIATE_TEST_SUITE_P(Depths, EditionFLayer,
                         ::testing::Values(DepthCase{true, 8, false}, DepthCase{true, 16, false},
                                           DepthCase{true, 32, false}, DepthCase{false, 8, false},
                                           DepthCase{false, 16, false}, DepthCase{false, 32, false}),
                         DepthName);

// Columns 0 .. 39 opaque with a ramp of red, columns 40 .. 59 transparent.
HostDocument RampWithTransparentRight() {
    HostDocument doc = MakeHostDocument(60, 24, true, 8);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            const bool opaque = x < 40;
            doc.SetSample(x, y, 0, opaque ? 20 + 5 * x : 0);
            doc.SetSample(x, y, 1, opaque ? ((x / 6) % 2 ? 200 : 40) : 0);
            doc.SetSample(x, y, 2, 90);
            doc.SetSample(x, y, 3, opaque ? 255 : 0);
        }
    return doc;
}

TEST(EditionFRunLook, ContentIsMirroredAcrossTheEdge) {
    const RunResult run = RunF(RampWithTransparentRight());
    ASSERT_EQ(run.result, noErr);
    // Corner x searches from layer position x while the texture mapping puts it at x + 1: the
    // filled pixel x takes about pixel 2 * 40 + 1 - x.
    for (int32_t y = 2; y < 22; ++y)
        for (int32_t x = 42; x < 60; ++x) {
            const int32_t mirror = 81 - x;
            EXPECT_NEAR(run.doc.Sample(x, y, 0), 20 + 5 * mirror, 8.0) << x << "," << y;
            EXPECT_EQ(run.doc.Sample(x, y, 3), 255);
        }
}

TEST(EditionFRunLook, TheBuiltModuleFillsAsTheLinkedCode) {
    HostModule module;
    std::string error;
    ASSERT_TRUE(module.Load(TW_MODULE_DIR "/tarnwell-f.so", error)) << error;
    const RunResult linked = RunF(RampWithTransparentRight());
    const RunResult loaded = RunF(RampWithTransparentRight(), module.Entry());
    ASSERT_EQ(loaded.result, noErr);
    EXPECT_EQ(loaded.doc.pixels, linked.doc.pixels);
}

}  // namespace
