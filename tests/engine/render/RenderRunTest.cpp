// Whole runs through our host, from the import of the layer to the write-back of the rendered
// tiles: the layer comes out opaque at every depth, in RGB and gray, inside and outside a
// selection, for a filter rectangle away from the document's origin, through every built
// module and the command line; and a cancel part-way writes no tile after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/FilterHost.h"
#include "host/HostModule.h"
#include "host/ImageFiles.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/common/EditionRuns.h"
#include "tests/common/SmoothLayer.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

// Opacity of the test layer: an ellipse with a hole and a soft rim, transparent around it, and
// an opaque stripe.
double Opacity(int32_t w, int32_t h, int32_t x, int32_t y) {
    const double px = x + 0.5, py = y + 0.5;
    const double e = std::hypot((px - w * 0.5) / (w * 0.4), (py - h * 0.5) / (h * 0.35));
    double a = std::fmin(1.0, std::fmax(0.0, (1.0 - e) * 12.0));
    if (std::hypot(px - w * 0.66, py - h * 0.45) < std::fmin(w, h) * 0.1) a = 0.0;
    if (std::fabs(py - h * 0.85) < 3) a = 1.0;
    return a;
}

// A smooth picture under that opacity.
HostDocument MakeLayer(int32_t w, int32_t h, bool rgb, int32_t depth) {
    return host_test::MakeSmoothLayer(w, h, rgb, depth, {19.0, 13.0, 23.0}, &Opacity);
}

// Selection: unselected and selected blocks, and a half-selected band.
std::vector<uint8_t> MakeMask(int32_t w, int32_t h) {
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            mask[static_cast<size_t>(y) * w + x] = y >= h - 20 ? 128 : ((x / 50 + y / 40) % 2 == 0 ? 255 : 0);
    return mask;
}

bool OpaqueAround(const HostDocument& doc, int32_t x, int32_t y, int32_t radius) {
    for (int32_t j = y - radius; j <= y + radius; ++j)
        for (int32_t i = x - radius; i <= x + radius; ++i) {
            if (i < 0 || j < 0 || i >= doc.width || j >= doc.height) return false;
            if (doc.Sample(i, j, doc.AlphaPlane()) != doc.FullScale()) return false;
        }
    return true;
}

struct Case {
    bool rgb;
    int32_t depth;
    bool masked;
};

std::string Name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.rgb ? "rgb" : "gray") + std::to_string(info.param.depth) +
           (info.param.masked ? "_masked" : "");
}

class WholeRun : public ::testing::TestWithParam<Case> {};

TEST_P(WholeRun, FillsTheLayerOpaqueWhereSelected) {
    const Case c = GetParam();
    const HostDocument before = [&] {
        HostDocument d = MakeLayer(300, 200, c.rgb, c.depth);
        if (c.masked) d.mask = MakeMask(300, 200);
        return d;
    }();
    HostDocument doc = before;
    FilterHost host(doc);
    host.SetEntry(&PluginMain);
    ASSERT_EQ(host.RunFilter(), noErr);

    const double full = doc.FullScale();
    const int32_t alpha = doc.AlphaPlane();
    int32_t checkedColour = 0;
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            const double m = c.masked ? before.MaskAt(x, y) / 255.0 : 1.0;
            const double a0 = before.Sample(x, y, alpha);
            if (m == 0.0) {
                for (int32_t p = 0; p < doc.Planes(); ++p)
                    ASSERT_EQ(doc.Sample(x, y, p), before.Sample(x, y, p)) << x << "," << y;
                continue;
            }
            // Selected: opaque; half selected: halfway between the layer's opacity and opaque.
            const double expected = a0 + (full - a0) * m;
            ASSERT_NEAR(doc.Sample(x, y, alpha), expected, full * 0.01 + (c.depth == 32 ? 0 : 1)) << x << "," << y;
            // Where the layer was opaque all around, its colour stays (the resampling blurs a
            // smooth picture only a little).
            if (m == 1.0 && OpaqueAround(before, x, y, 2)) {
                ++checkedColour;
                for (int32_t p = 0; p < doc.ColourPlanes(); ++p)
                    ASSERT_NEAR(doc.Sample(x, y, p), before.Sample(x, y, p), full * 0.02) << x << "," << y;
            }
        }
    EXPECT_GT(checkedColour, 1000);
}

INSTANTIATE_TEST_SUITE_P(Layers, WholeRun,
                         ::testing::Values(Case{true, 8, false}, Case{true, 16, false}, Case{true, 32, false},
                                           Case{false, 8, false}, Case{false, 16, false}, Case{false, 32, false},
                                           Case{true, 8, true}, Case{false, 16, true}, Case{true, 32, true}),
                         Name);

// The run sees only the filter rectangle: filtering a rectangle inside a document gives
// exactly what filtering that rectangle as a document of its own gives, and nothing outside
// the rectangle changes.
TEST(WholeRunRect, FilterRectangleAwayFromTheOrigin) {
    const VRect rect{30, 45, 190, 260};  // top, left, bottom, right
    const HostDocument before = MakeLayer(300, 220, true, 8);
    HostDocument doc = before;
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = rect;
    FilterHost host(doc, settings);
    host.SetEntry(&PluginMain);
    ASSERT_EQ(host.RunFilter(), noErr);

    HostDocument crop = MakeHostDocument(rect.right - rect.left, rect.bottom - rect.top, true, 8);
    for (int32_t y = 0; y < crop.height; ++y)
        for (int32_t x = 0; x < crop.width; ++x)
            for (int32_t p = 0; p < 4; ++p) crop.SetSample(x, y, p, before.Sample(x + rect.left, y + rect.top, p));
    FilterHost cropHost(crop);
    cropHost.SetEntry(&PluginMain);
    ASSERT_EQ(cropHost.RunFilter(), noErr);

    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            const bool inside = y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right;
            for (int32_t p = 0; p < 4; ++p) {
                const double expected =
                    inside ? crop.Sample(x - rect.left, y - rect.top, p) : before.Sample(x, y, p);
                ASSERT_EQ(doc.Sample(x, y, p), expected) << x << "," << y << " plane " << p;
            }
        }
}

// The same layer at 8, 16 and 32 bits fills alike, up to the depths' own rounding. Where the
// layer is opaque the render resamples level 0 alone; far into a transparent region the
// colour comes down from coarse levels, each stored at the layer's depth with truncation, so
// the depths drift apart a little more there.
TEST(WholeRunDepths, DepthsAgree) {
    const HostDocument layer8 = MakeLayer(260, 150, true, 8);
    std::vector<HostDocument> results;
    for (int32_t depth : {8, 16, 32}) {
        HostDocument doc = ConvertHostDocumentDepth(layer8, depth);
        FilterHost host(doc);
        host.SetEntry(&PluginMain);
        ASSERT_EQ(host.RunFilter(), noErr) << depth;
        results.push_back(ConvertHostDocumentDepth(doc, 8));
    }
    for (size_t i = 1; i < results.size(); ++i) {
        int32_t largestOpaque = 0, largest = 0;
        for (int32_t y = 0; y < layer8.height; ++y)
            for (int32_t x = 0; x < layer8.width; ++x)
                for (int32_t p = 0; p < 4; ++p) {
                    const int32_t d = static_cast<int32_t>(
                        std::fabs(results[0].Sample(x, y, p) - results[i].Sample(x, y, p)));
                    largest = std::max(largest, d);
                    if (OpaqueAround(layer8, x, y, 2)) largestOpaque = std::max(largestOpaque, d);
                }
        EXPECT_LE(largestOpaque, 2) << (i == 1 ? "16" : "32") << " bits against 8";
        EXPECT_LE(largest, 16) << (i == 1 ? "16" : "32") << " bits against 8";
    }
}

// A cancel reported while the render tiles come back: the tiles handled before it are
// written, no tile after it, the start ends with -128 and the run's images are freed.
TEST(WholeRunCancel, CancelPartWayWritesNoFurtherTile) {
    const HostDocument before = MakeLayer(600, 400, true, 8);  // 5 x 4 render tiles

    // Where the render pass begins among the host's abort tests: one per finished render job.
    const int32_t abortsBeforeRender = host_test::AbortCallsBeforeRenderPass(before, 20);
    ASSERT_GE(abortsBeforeRender, 0);

    HostDocument doc = before;
    HostSettings settings;
    settings.revertOnError = false;  // keep what was written, to see which tiles were
    FilterHost host(doc, settings);
    host.SetEntry(&PluginMain);
    host.faults.abortFromCall = abortsBeforeRender + 3;  // the third finished render job
    EXPECT_EQ(host.RunFilter(), userCanceledErr);

    EXPECT_EQ(host_test::RenderTilesWritten(before, doc), 2);

    // Start freed the run's buffers and the source image; a finish after it is harmless.
    Handle data = reinterpret_cast<Handle>(host.DataSlot());
    ASSERT_NE(data, nullptr);
    const PluginData* block = reinterpret_cast<const PluginData*>(*data);
    EXPECT_EQ(block->sourceImage.tileTable, nullptr);
    EXPECT_EQ(block->rowBuffer, nullptr);
    const ParameterBlock* parameters = reinterpret_cast<const ParameterBlock*>(*host.Record().parameters);
    EXPECT_EQ(parameters->opacityMask, nullptr);
    EXPECT_EQ(parameters->fillFieldX, nullptr);
    EXPECT_EQ(parameters->fillFieldY, nullptr);
}

// Every built module fills a layer opaque, loaded as an editor loads it.
class ModuleFill : public ::testing::TestWithParam<const char*> {};

TEST_P(ModuleFill, FillsOpaque) {
    HostModule module;
    std::string error;
    ASSERT_TRUE(module.Load(std::string(TW_MODULE_DIR) + "/tarnwell-" + GetParam() + ".so", error)) << error;
    for (int32_t depth : {8, 16}) {
        HostDocument doc = MakeLayer(200, 140, true, depth);
        FilterHost host(doc);
        host.SetEntry(module.Entry());
        ASSERT_EQ(host.RunFilter(), noErr);
        for (int32_t y = 0; y < doc.height; ++y)
            for (int32_t x = 0; x < doc.width; ++x) ASSERT_EQ(doc.Sample(x, y, 3), doc.FullScale()) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ModuleFill, ::testing::Values("d", "e", "f"));

// The command line turns the sample PNG, which has transparent regions, into an opaque PNG
// with every module.
TEST(CommandLineFill, SamplePngComesOutOpaque) {
    if (!PngSupported()) GTEST_SKIP() << "no PNG in this build";
    const std::string in = std::string(TW_SOURCE_DIR) + "/samples/sample.png";
    HostDocument input;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(in, 1 << 20, input, format, error)) << error;
    bool transparent = false;
    for (int32_t y = 0; y < input.height; ++y)
        for (int32_t x = 0; x < input.width; ++x) transparent |= input.Sample(x, y, input.AlphaPlane()) == 0;
    ASSERT_TRUE(transparent);

    for (const char* edition : {"d", "e", "f"}) {
        const std::string out = ::testing::TempDir() + "render-fill-" + edition + ".png";
        std::remove(out.c_str());
        const std::string command =
            "'" TW_TARNWELL "' fill --quiet --edition " + std::string(edition) + " '" + in + "' '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        HostDocument result;
        ASSERT_TRUE(ReadLayerImage(out, 1 << 20, result, format, error)) << error;
        ASSERT_EQ(result.width, input.width);
        for (int32_t y = 0; y < result.height; ++y)
            for (int32_t x = 0; x < result.width; ++x)
                ASSERT_EQ(result.Sample(x, y, result.AlphaPlane()), 255) << edition << " " << x << "," << y;
        std::remove(out.c_str());
    }
}

}  // namespace
