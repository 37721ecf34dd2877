// Whole runs of edition D through our host, from the import of the layer to the write-back:
// every selected pixel comes out opaque at 8, 16 and 32 bits, in RGB and gray; an
// all-transparent layer comes out opaque black; an opaque layer close to itself; stripes run
// on into the transparent area along their own direction; parts too thin to give a direction
// are continued straight down; a cancel writes no further tile; and the fill images are
// released. The built module carries none of the engine routines the edition leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "tests/common/EditionRuns.h"
#include "tests/common/SmoothLayer.h"

namespace {

using host_test::DepthCase;
using host_test::DepthName;
using host_test::RunResult;

RunResult RunD(HostDocument doc, HostSettings settings = HostSettings{}) {
    return host_test::RunEdition(std::move(doc), settings);
}

class EditionDRun : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionDRun, EverySelectedPixelComesOutOpaqueAndTheFillImagesAreReleased) {
    host_test::ExpectObjectWithHolesFilled(GetParam());
}

class EditionDLayer : public ::testing::TestWithParam<DepthCase> {};

TEST_P(EditionDLayer, AllTransparentLayerComesOutOpaqueBlack) {
    host_test::ExpectAllTransparentLayerOpaqueBlack(GetParam());
}

// Every corner is its own source.
TEST_P(EditionDLayer, OpaqueLayerComesBackCloseToItself) { host_test::ExpectOpaqueLayerCloseToItself(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Depths, EditionDRun, ::testing::ValuesIn(host_test::EveryDepthAndSelections), DepthName);
INSTANTIATE_TEST_SUITE_P(Depths, EditionDLayer, ::testing::ValuesIn(host_test::EveryDepth), DepthName);

// ---- The look.

using Colour = std::array<double, 3>;
const Colour StripeColours[] = {{230, 40, 30}, {20, 60, 220}, {250, 220, 40}, {30, 160, 60}};

// An 8-bit RGB layer: colour(x, y) where opaque(x, y), transparent (and black) elsewhere.
template <typename C, typename O>
HostDocument MakeLayer(int32_t w, int32_t h, C colour, O opaque) {
    HostDocument doc = MakeHostDocument(w, h, true, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool on = opaque(x, y);
            const Colour c = colour(x, y);
            for (int32_t p = 0; p < 3; ++p) doc.SetSample(x, y, p, on ? c[p] : 0.0);
            doc.SetSample(x, y, 3, on ? 255 : 0);
        }
    return doc;
}

double ColourDistance(const HostDocument& doc, int32_t x, int32_t y, const HostDocument& ref, int32_t rx, int32_t ry) {
    double d = 0.0;
    for (int32_t p = 0; p < 3; ++p) d = std::fmax(d, std::fabs(doc.Sample(x, y, p) - ref.Sample(rx, ry, p)));
    return d;
}

// Vertical stripes above a transparent area: the stripes run on straight down; each
// transparent pixel of a stripe's inner columns shows the last opaque row of its column.
TEST(EditionDRunLook, VerticalStripesRunOnDownwards) {
    const int32_t w = 96, h = 80, edge = 30;
    const HostDocument before = MakeLayer(
        w, h, [](int32_t x, int32_t) { return StripeColours[(x / 8) % 4]; }, [&](int32_t, int32_t y) { return y < edge; });
    const RunResult run = RunD(before);
    ASSERT_EQ(run.result, noErr);
    int32_t checked = 0;
    for (int32_t y = edge; y < h; ++y)
        for (int32_t x = 8; x < w - 8; ++x) {
            if (x % 8 < 2 || x % 8 > 5) continue;  // the stripes' inner columns
            EXPECT_LE(ColourDistance(run.doc, x, y, before, x, edge - 1), 12.0) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 1000);
}

// Horizontal stripes on the left, transparent on the right: the rows run on to the right.
TEST(EditionDRunLook, HorizontalStripesRunOnSideways) {
    const int32_t w = 80, h = 96, edge = 30;
    const HostDocument before = MakeLayer(
        w, h, [](int32_t, int32_t y) { return StripeColours[(y / 8) % 4]; }, [&](int32_t x, int32_t) { return x < edge; });
    const RunResult run = RunD(before);
    ASSERT_EQ(run.result, noErr);
    int32_t checked = 0;
    for (int32_t y = 8; y < h - 8; ++y) {
        if (y % 8 < 2 || y % 8 > 5) continue;
        for (int32_t x = edge; x < w; ++x) {
            EXPECT_LE(ColourDistance(run.doc, x, y, before, edge - 1, y), 12.0) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

// A line two pixels thick holds no 3 x 3 block: there is no direction anywhere, and every
// transparent pixel above the line takes the colour of the line below it.
TEST(EditionDRunLook, PartsTooThinForADirectionAreContinuedStraightDown) {
    const int32_t w = 60, h = 50, line = 20;
    const HostDocument before = MakeLayer(
        w, h, [](int32_t x, int32_t) { return Colour{4.0 * x, 255 - 4.0 * x, 128}; },
        [&](int32_t, int32_t y) { return y == line || y == line + 1; });
    const RunResult run = RunD(before);
    ASSERT_EQ(run.result, noErr);
    for (int32_t y = 0; y < line; ++y)
        for (int32_t x = 2; x < w - 2; ++x)
            EXPECT_LE(ColourDistance(run.doc, x, y, before, x, line), 10.0) << x << "," << y;
}

// A cancel reported while the render tiles come back: no tile after it is written, the start
// ends with -128, and the fill images are released.
TEST(EditionDRunCancel, CancelDuringTheRenderPassWritesNoFurtherTile) {
    const HostDocument before = host_test::MakeSmoothLayer(400, 300, true, 8, {11.0, 7.0, 13.0}, &host_test::ObjectWithHoles);
    const int32_t abortsBeforeRender = host_test::AbortCallsBeforeRenderPass(before, 4 * 3);
    ASSERT_GE(abortsBeforeRender, 0);
    HostDocument doc = before;
    HostSettings settings;
    settings.revertOnError = false;  // keep what was written, to see which tiles were
    FilterHost host(doc, settings);
    host.SetEntry(&PluginMain);
    host.faults.abortFromCall = abortsBeforeRender + 2;
    EXPECT_EQ(host.RunFilter(), userCanceledErr);
    EXPECT_EQ(host_test::RenderTilesWritten(before, doc), 1);
    const ParameterBlock* parameters = reinterpret_cast<const ParameterBlock*>(*host.Record().parameters);
    EXPECT_EQ(parameters->opacityMask, nullptr);
    EXPECT_EQ(parameters->fillFieldX, nullptr);
    EXPECT_EQ(parameters->fillFieldY, nullptr);
}

// The functions defined in the files, one demangled name with its arguments each: global ones
// (strong; inline helpers are weak), and with `hidden` those a module keeps to itself too.
std::set<std::string> DefinedFunctions(const std::string& files, bool hidden) {
    FILE* pipe = popen(("nm --defined-only -C " + files + " 2>/dev/null").c_str(), "r");
    std::set<std::string> names;
    if (!pipe) return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        // "<address> T <name>"
        const std::string text(line);
        size_t t = text.find(" T ");
        if (t == std::string::npos && hidden) t = text.find(" t ");
        if (t != std::string::npos) names.insert(text.substr(t + 3, text.find_last_not_of('\n') - t - 2));
    }
    pclose(pipe);
    return names;
}

// The built module carries edition D's own routines and none of the engine files it leaves
// out: no global function defined by the distance transform, the line filters or the rank
// equaliser as the engine compiles them for every module.
TEST(EditionDModule, CarriesNoneOfTheRoutinesItLeavesOut) {
    const std::set<std::string> module = DefinedFunctions("'" TW_MODULE_DIR "/tarnwell-d.so'", true);
    ASSERT_FALSE(module.empty());
    for (const char* own : {"MarchToOpaque(float, float, float*, float*)", "DispatchJob(JobRecord*, JobKind)",
                            "ReduceWeightedLevel(ImagePyramid*, ImagePyramid*, int, VRect*)"})
        EXPECT_EQ(module.count(own), 1u) << own;
    FILE* find = popen("find '" TW_BINARY_DIR "/CMakeFiles/tw_engine.dir/engine' -name DistanceTransform.cpp.o "
                       "-o -name LineFilters.cpp.o -o -name RankEqualiser.cpp.o",
                       "r");
    ASSERT_NE(find, nullptr);
    char path[4096];
    int32_t files = 0;
    while (fgets(path, sizeof path, find)) {
        std::string object(path);
        object.erase(object.find_last_not_of('\n') + 1);
        ++files;
        const std::set<std::string> leftOut = DefinedFunctions("'" + object + "'", false);
        EXPECT_FALSE(leftOut.empty()) << object;
        for (const std::string& name : leftOut) EXPECT_EQ(module.count(name), 0u) << name << " from " << object;
    }
    pclose(find);
    EXPECT_GE(files, 1);  // the distance transform at least
}

}  // namespace
