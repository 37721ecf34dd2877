// Whole runs of edition E through our host, from the import of the layer to the write-back:
// every output pixel opaque at 8, 16 and 32 bits, in RGB and gray; an all-transparent layer
// comes out opaque black; a layer without transparent pixels comes back close to itself; a
// transparent band is filled from its two sides; the run's fill images are released; and the
// write-back blends with the layer's own pixels when a mode other than copy is set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/colour/BlendCompositor.h"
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
    host_test::ExpectFillImagesReleased(run);
    EXPECT_EQ(run.parameters.fillFieldSpare, nullptr);
}

TEST_P(EditionERun, AllTransparentLayerComesOutOpaqueBlack) { host_test::ExpectAllTransparentLayerOpaqueBlack(GetParam()); }

// The maps are the identity.
TEST_P(EditionERun, LayerWithoutTransparentPixelsComesBackCloseToItself) {
    host_test::ExpectOpaqueLayerCloseToItself(GetParam());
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

// The write-back blends with the layer's own pixel as its base. No run chooses a mode other
// than copy, so the test sets darken between prepare and start: every channel comes out as the
// smaller of the copy run's output and the layer's pixel (within the one level that the 15-bit
// truncation can take off).
TEST(EditionERunBlend, DarkenComposesWithTheLayersOwnPixels) {
    // Sharp stripes, so that the re-rendered picture lies above the layer on one side of an
    // edge and below it on the other.
    HostDocument layer = MakeHostDocument(64, 40, true, 8);
    for (int32_t y = 0; y < layer.height; ++y)
        for (int32_t x = 0; x < layer.width; ++x) {
            const bool stripe = ((x + y / 2) / 5) % 2 == 0;
            layer.SetSample(x, y, 0, stripe ? 220 : 30);
            layer.SetSample(x, y, 1, 40 + 3 * x);
            layer.SetSample(x, y, 2, stripe ? 60 : 200);
            layer.SetSample(x, y, 3, 255);
        }
    const RunResult copy = RunE(layer);
    ASSERT_EQ(copy.result, noErr);

    HostDocument darkened = layer;
    FilterHost host(darkened);
    host.SetEntry(&PluginMain);
    host.PrepareRecord();
    ASSERT_EQ(host.CallSelector(filterSelectorParameters), noErr);
    ASSERT_EQ(host.CallSelector(filterSelectorPrepare), noErr);
    const Handle parameters = host.Record().parameters;  // the record is packed: copied out first
    ASSERT_NE(parameters, nullptr);
    reinterpret_cast<ParameterBlock*>(*parameters)->blendMode = static_cast<uint32_t>(BlendMode::BlendModeDarken);
    ASSERT_EQ(host.CallSelector(filterSelectorStart), noErr);
    for (int32_t continues = 0; host.RegionsRequested(); ++continues) {
        ASSERT_LT(continues, 10000);
        ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
        ASSERT_EQ(host.CallSelector(filterSelectorContinue), noErr);
    }
    ASSERT_EQ(host.CallSelector(filterSelectorFinish), noErr);

    int32_t layerDarker = 0, renderDarker = 0;
    for (int32_t y = 0; y < layer.height; ++y)
        for (int32_t x = 0; x < layer.width; ++x) {
            for (int32_t p = 0; p < 3; ++p) {
                const double own = layer.Sample(x, y, p), rendered = copy.doc.Sample(x, y, p);
                const double got = host.Document().Sample(x, y, p);
                ASSERT_LE(got, std::fmin(own, rendered)) << x << "," << y << " plane " << p;
                ASSERT_GE(got, std::fmin(own, rendered) - 1.0) << x << "," << y << " plane " << p;
                if (own < rendered - 1.0) ++layerDarker;
                if (rendered < own - 1.0) ++renderDarker;
            }
            EXPECT_EQ(host.Document().Sample(x, y, 3), 255.0);
        }
    EXPECT_GT(layerDarker, 0);
    EXPECT_GT(renderDarker, 0);
}

}  // namespace
