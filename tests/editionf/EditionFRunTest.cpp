// Whole runs of edition F through our host, from the import of the layer to the write-back:
// every selected pixel comes out opaque at 8, 16 and 32 bits, in RGB and gray; an
// all-transparent layer comes out opaque black; an opaque layer close to itself; a picture
// whose right part is transparent is mirrored into it, up to the layer's top and left border;
// and the fill images are released. The built module gives the same fill as the linked code.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/HostModule.h"
#include "tests/common/EditionRuns.h"
#include "tests/common/SmoothLayer.h"

namespace {

using host_test::DepthCase;
using host_test::DepthName;
using host_test::RunResult;

RunResult RunF(HostDocument doc, PluginEntryProc entry = &PluginMain) {
    return host_test::RunEdition(std::move(doc), HostSettings{}, entry);
}

class EditionFRun : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionFRun, EverySelectedPixelComesOutOpaqueAndTheFillImagesAreReleased) {
    host_test::ExpectObjectWithHolesFilled(GetParam());
}

class EditionFLayer : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionFLayer, AllTransparentLayerComesOutOpaqueBlack) {
    host_test::ExpectAllTransparentLayerOpaqueBlack(GetParam());
}

TEST_P(EditionFLayer, OpaqueLayerComesBackCloseToItself) { host_test::ExpectOpaqueLayerCloseToItself(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Depths, EditionFRun, ::testing::ValuesIn(host_test::EveryDepthAndSelections), DepthName);
INSTANTIATE_TEST_SUITE_P(Depths, EditionFLayer, ::testing::ValuesIn(host_test::EveryDepth), DepthName);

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

// Vertical stripes 5 pixels wide whose right half is transparent, or the same turned so that
// the lower half is: the fill meets the top border (the left one when turned) at a right angle.
HostDocument StripesWithTransparentHalf(bool turned) {
    const int32_t along = 64, across = 48;
    HostDocument doc = MakeHostDocument(turned ? across : along, turned ? along : across, true, 8);
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            const int32_t s = turned ? y : x;
            const bool opaque = s < along / 2;
            const int32_t stripe = s / 5;
            doc.SetSample(x, y, 0, opaque ? 30 + 60 * (stripe % 4) : 0);
            doc.SetSample(x, y, 1, opaque ? 220 - 45 * (stripe % 5) : 0);
            doc.SetSample(x, y, 2, opaque ? 40 + 70 * (stripe % 3) : 0);
            doc.SetSample(x, y, 3, opaque ? 255 : 0);
        }
    return doc;
}

TEST(EditionFRunLook, TheFillsFirstRowOrColumnAtTheBorderContinuesTheFill) {
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "lower half transparent" : "right half transparent");
        const RunResult run = RunF(StripesWithTransparentHalf(turned));
        ASSERT_EQ(run.result, noErr);
        // Mean change of the colour from line a to line b parallel to the border, over the fill.
        const auto meanJump = [&](int32_t a, int32_t b) {
            double sum = 0.0;
            int32_t n = 0;
            for (int32_t s = 32; s < 64; ++s)
                for (int32_t p = 0; p < 3; ++p, ++n)
                    sum += turned ? std::fabs(run.doc.Sample(a, s, p) - run.doc.Sample(b, s, p))
                                  : std::fabs(run.doc.Sample(s, a, p) - run.doc.Sample(s, b, p));
            return sum / n;
        };
        EXPECT_LE(meanJump(0, 1), meanJump(1, 2) + 1.0);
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
