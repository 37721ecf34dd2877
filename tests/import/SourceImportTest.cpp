// The source import through our host: the tile requests it makes, how the host's rows of
// every depth and plane layout become RGBA in level 0, its failures, and whole starts that
// load a layer (a real PNG among them) into the source pyramid with every level built.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "host/FilterHost.h"
#include "host/ImageFiles.h"
#include "platform/MemoryRoutines.h"
#include "platform/Platform.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/PendingSteps.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"
#include "tests/import/SourceLevelsCheck.h"

// Declared with C linkage so the start tests can hand this module's own entry point to the host
// through SetEntry, as a loaded module's entry would be.
extern "C" void TW_CDECL PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

// Field-by-field equality and the printer below let EXPECT_EQ compare VRect values and show both
// rectangles as {top, left, bottom, right} when they differ.
inline bool operator==(const VRect& a, const VRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline std::ostream& operator<<(std::ostream& out, const VRect& r) {
    return out << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}

namespace {

HostDocument PatternDocument(int32_t w, int32_t h, bool rgb, int32_t depth) { return PatternLayer(w, h, rgb, depth); }

// Our host, with the module's globals set up as the entry point sets them for a start.
struct ImportFixture : ::testing::Test {
    // The fixture owns the document, host, parameter block and data block; Open points the
    // module's globals at them, and Close clears those globals again.
    HostDocument doc;
    std::unique_ptr<FilterHost> host;
    int16_t result = 0;
    std::unique_ptr<ParameterBlock> parameters = std::make_unique<ParameterBlock>();
    std::unique_ptr<PluginData> data = std::make_unique<PluginData>();

    // Close runs first, so a test may call Open again and the earlier run is ended before its host
    // is replaced. 32-bit coordinates are switched on before the import reads any rectangle, and
    // result and failedStep are reset so they reflect only this open.
    void Open(HostDocument document, const HostSettings& settings = HostSettings{}) {
        Close();
        doc = std::move(document);
        host = std::make_unique<FilterHost>(doc, settings);
        host->BigDocument().PluginUsing32BitCoordinates = 1;
        hostRecord = &host->Record();
        hostResult = &result;
        result = 0;
        failedStep = 0;
        *parameters = ParameterBlock{};
        parameters->samplingFactor = 1;
        parameters->runMode = RunModeHost;
        parameters->progressPhase = -1;
        parameters->progressPhaseCount = 1;
        parameterBlock = parameters.get();
        *data = PluginData{};
        // The pyramid is constructed in the fresh data block before storedFilterRect is taken from
        // the host and before pluginData publishes the block.
        ConstructImagePyramid(&data->sourceImage);
        data->storedFilterRect = HostFilterRect();
        pluginData = data.get();
    }
    void Close() {
        // EndRun is called only when a run was opened, and before the host is reset, so hostRecord
        // still points at a live record while it runs.
        if (pluginData) EndRun(data.get());
        hostRecord = nullptr;
        hostResult = nullptr;
        parameterBlock = nullptr;
        pluginData = nullptr;
        host.reset();
    }
    void TearDown() override {
        Close();
        // Failure injection is reset here too, so an assertion that fails between injecting and
        // resetting cannot leak allocation failures into later tests.
        InjectBlockAllocFailures(0);
    }
    ImagePyramid* Source() { return &data->sourceImage; }
    // Only requests made through advanceState are kept; other requests in the host's log are
    // dropped.
    std::vector<AdvanceRequest> Requests() const {
        std::vector<AdvanceRequest> r;
        for (const AdvanceRequest& q : host->log.requests)
            if (q.fromAdvanceState) r.push_back(q);
        return r;
    }
};

// Level 0 pixel (x, y) against the document's pixel (x + dx, y + dy) read as the host
// delivers it: colour from planes 0-2 (or plane 0 three times), alpha from the transparency
// plane or full scale.
void ExpectLevel0FromDocument(const ImagePyramid* image, const HostDocument& doc, int32_t dx, int32_t dy,
                              bool gray, bool alphaPlane) {
    // Used as the expected alpha when the document delivers no transparency plane.
    const double full = doc.FullScale();
    for (int32_t y = 0; y < image->levelHeight[0]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[0]; ++x) {
            // The source coordinate is clamped to the last column and row, so an offset or a wider
            // level never reads past the document.
            const int32_t sx = std::min(x + dx, doc.width - 1), sy = std::min(y + dy, doc.height - 1);
            const double r = doc.Sample(sx, sy, 0);
            const std::vector<double> expected = {r, gray ? r : doc.Sample(sx, sy, 1), gray ? r : doc.Sample(sx, sy, 2),
                                                  alphaPlane ? doc.Sample(sx, sy, doc.AlphaPlane()) : full};
            const std::vector<double> got = Channels(image, x, y, 0);
            for (size_t c = 0; c < 4; ++c) {
                // At depth 32, both sides are narrowed to float before comparing, so the double
                // from Sample and the stored float need only agree at float precision.
                if (doc.depth == 32)
                    ASSERT_EQ(static_cast<float>(got[c]), static_cast<float>(expected[c])) << "(" << x << ", " << y << ") " << c;
                else
                    ASSERT_EQ(got[c], expected[c]) << "(" << x << ", " << y << ") channel " << c;
            }
        }
    }
}

// A 600-wide layer needs two 512-wide tiles: columns 0-511 and 512-1023. The second request covers
// the full tile width, past the layer's right edge at 600, and 300 rows fit in one tile row.
TEST_F(ImportFixture, A600By300LayerIsTwoRequestsOfFullTileWidth) {
    Open(PatternDocument(600, 300, true, 8));
    // Arbitrary host rectangles are set before the import, so the test can check afterwards that
    // the import restores them.
    const VRect in{2, 3, 4, 5}, out{6, 7, 8, 9}, mask{1, 1, 2, 2};
    SetHostInRect(in);
    SetHostOutRect(out);
    SetHostMaskRect(mask);
    EnsureSourceLoaded(data.get());
    ASSERT_EQ(result, noErr);

    const std::vector<AdvanceRequest> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    const VRect expected[] = {{0, 0, 300, 512}, {0, 512, 300, 1024}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const AdvanceRequest& q = requests[i];
        EXPECT_EQ(q.inRect, expected[i]);
        EXPECT_EQ(q.outRect, (VRect{0, 0, 1, 1}));  // no output wanted for a read
        EXPECT_EQ(q.maskRect, (VRect{0, 0, 1, 1}));
        EXPECT_EQ(q.inLoPlane, 0);
        EXPECT_EQ(q.inHiPlane, 3);
        EXPECT_EQ(q.outHiPlane, 3);
        EXPECT_EQ(q.inputPadding, -1);
        EXPECT_EQ(q.outputPadding, -1);
        EXPECT_EQ(q.maskPadding, -1);
        // The rate is 16.16 fixed point: 65536 is a factor of one, and a sampling factor of 2
        // gives 2 * 65536 further on.
        EXPECT_EQ(q.inputRate, 65536);
        EXPECT_EQ(q.maskRate, 65536);
        EXPECT_TRUE(q.used32BitCoordinates);
    }
    // The host's rectangles are given back.
    EXPECT_EQ(HostInRect(), in);
    EXPECT_EQ(HostOutRect(), out);
    EXPECT_EQ(HostMaskRect(), mask);

    const ImagePyramid* image = Source();
    EXPECT_EQ(image->buildState, PyramidState::PyramidStateBuilt);
    EXPECT_EQ(parameters->sourceLoaded, 1);
    EXPECT_EQ(data->maskWanted, 1);
    ExpectLevel0FromDocument(image, doc, 0, 0, false, true);
    // The second tile's 424 columns past the layer hold copies of its last column.
    const TileEntry& tile = image->tileTable[image->firstTile[0] + 1];
    for (int32_t row : {0, 150, 299}) {
        uint32_t last;
        std::memcpy(&last, static_cast<uint8_t*>(tile.data) + (static_cast<size_t>(row) * 512 + 87) * 4, 4);
        for (int32_t col = 88; col < 512; ++col) {
            uint32_t word;
            std::memcpy(&word, static_cast<uint8_t*>(tile.data) + (static_cast<size_t>(row) * 512 + col) * 4, 4);
            ASSERT_EQ(word, last) << "row " << row << ", column " << 512 + col;
        }
    }

    // Loaded once per start.
    host->log.Clear();
    EnsureSourceLoaded(data.get());
    EXPECT_TRUE(Requests().empty());
}

// Filter rect {10, 20, 110, 620} is 600 wide and 100 tall. Requests start at its left edge:
// 20-532, then 532-1044. The write rectangle is the 1x1 at its corner.
TEST_F(ImportFixture, FilterRectangleAwayFromTheOrigin) {
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = VRect{10, 20, 110, 620};
    Open(PatternDocument(700, 200, true, 16), settings);
    EnsureSourceLoaded(data.get());
    ASSERT_EQ(result, noErr);
    const std::vector<AdvanceRequest> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].inRect, (VRect{10, 20, 110, 532}));
    EXPECT_EQ(requests[1].inRect, (VRect{10, 532, 110, 1044}));
    EXPECT_EQ(requests[0].outRect, (VRect{10, 20, 11, 21}));
    EXPECT_EQ(Source()->levelWidth[0], 600);
    EXPECT_EQ(Source()->levelHeight[0], 100);
    // Level 0 pixel (0, 0) must match document pixel (20, 10), the filter rectangle's corner.
    ExpectLevel0FromDocument(Source(), doc, 20, 10, false, true);
}

struct LayoutCase {
    const char* name;
    bool rgb;
    int16_t planes;      // delivered planes: colour, or colour + transparency
    // The filter case tells the import which planes hold colour and whether the last one is usable
    // transparency.
    int16_t filterCase;
    bool alphaFromPlane; // else full scale
};

TEST_F(ImportFixture, EveryDepthAndPlaneLayout) {
    // Only the editable cases take alpha from the delivered plane. Protected cases deliver the
    // transparency plane but expect full-scale alpha; flat cases have no such plane.
    const LayoutCase layouts[] = {
        {"gray + alpha, editable", false, 2, filterCaseEditableTransparencyNoSelection, true},
        {"RGBA, editable", true, 4, filterCaseEditableTransparencyWithSelection, true},
        {"gray, flat", false, 1, filterCaseFlatImageNoSelection, false},
        {"RGB, flat", true, 3, filterCaseFlatImageNoSelection, false},
        {"gray + alpha, protected", false, 2, filterCaseProtectedTransparencyNoSelection, false},
        {"RGBA, protected", true, 4, filterCaseProtectedTransparencyNoSelection, false},
    };
    for (int32_t depth : {8, 16, 32}) {
        for (const LayoutCase& c : layouts) {
            SCOPED_TRACE(::testing::Message() << depth << "-bit " << c.name);
            HostSettings settings;
            settings.planes = c.planes;
            settings.filterCase = c.filterCase;
            Open(PatternDocument(37, 19, c.rgb, depth), settings);
            EnsureSourceLoaded(data.get());
            ASSERT_EQ(result, noErr);
            // Depth 8 maps to Rgba8, 16 to Rgba16 and 32 to RgbaFloat.
            const PixelType type = depth == 8 ? PixelType::PixelTypeRgba8 : depth == 16 ? PixelType::PixelTypeRgba16 : PixelType::PixelTypeRgbaFloat;
            ASSERT_EQ(Source()->pixelType, type);
            ASSERT_EQ(Requests().size(), 1u);
            // A 37x19 layer fits one tile. The request asks for planes 0 through planes - 1,
            // exactly the delivered ones.
            EXPECT_EQ(Requests()[0].inHiPlane, c.planes - 1);
            ExpectLevel0FromDocument(Source(), doc, 0, 0, !c.rgb, c.alphaFromPlane);
        }
    }
}

// Samples 10, 20, 30, 40 become bytes 0x0A, 0x14, 0x1E, 0x28. Read as one word, red sits in the
// high byte, giving 0x0A141E28.
TEST_F(ImportFixture, EightBitPixelIsOneWordRedOnTop) {
    HostDocument document = MakeHostDocument(2, 1, true, 8);
    const double samples[4] = {10, 20, 30, 40};
    for (int32_t p = 0; p < 4; ++p) document.SetSample(1, 0, p, samples[p]);
    Open(std::move(document));
    EnsureSourceLoaded(data.get());
    EXPECT_EQ(GetTexelU32(1, 0, Source(), 0), 0x0A141E28u);
}

// Lab mode still makes its one request and marks the pyramid built, but level 0 stays zero.
TEST_F(ImportFixture, ModeOfNoSourceDepthImportsNothing) {
    HostSettings settings;
    settings.imageMode = plugInModeLabColor;
    Open(PatternDocument(30, 20, true, 8), settings);
    EnsureSourceLoaded(data.get());
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(GetTexelU32(5, 5, Source(), 0), 0u);
    EXPECT_EQ(Source()->buildState, PyramidState::PyramidStateBuilt);
}

// The 600x600 layer is a 2x2 tile grid. The error from the second advanceState comes back
// unchanged as the result, and no later tile is asked for.
TEST_F(ImportFixture, HostErrorStopsTheImportAtItsTile) {
    Open(PatternDocument(600, 600, true, 8));  // four tiles
    host->faults.advanceState = CallFault{2, 1};
    host->faults.advanceError = -4321;
    EnsureSourceLoaded(data.get());
    EXPECT_EQ(result, -4321);
    EXPECT_EQ(failedStep, StepCodeHostReadFailed);
    EXPECT_EQ(Requests().size(), 2u);
    EXPECT_EQ(parameters->sourceLoaded, 0);
    EXPECT_EQ(Source()->buildState, PyramidState::PyramidStateEmpty);
    // The failing request stays with the host.
    EXPECT_EQ(HostInRect(), (VRect{0, 512, 512, 1024}));
}

TEST_F(ImportFixture, SourceImageThatCannotBeAllocated) {
    Open(PatternDocument(100, 100, true, 8));
    // Failing the first block allocation stops the import before any tile is requested.
    InjectBlockAllocFailures(1);
    EnsureSourceLoaded(data.get());
    InjectBlockAllocFailures(0);
    EXPECT_EQ(result, ResultSourceImageFailed);
    EXPECT_EQ(failedStep, StepCodeSourceAlloc);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(parameters->sourceLoaded, 0);
}

TEST_F(ImportFixture, RequestRegionMovesByTheFloatOffsetAndTheRegionOffsets) {
    for (bool mask : {false, true}) {
        SCOPED_TRACE(mask ? "with a selection" : "without a selection");
        HostDocument document = MakeHostDocument(64, 64, true, 8);
        // A full-255 mask gives the document a selection, so the mask rectangle is expected to
        // move along with the others.
        if (mask) document.mask.assign(64 * 64, 255);
        Open(std::move(document));
        FilterRecord& r = host->Record();
        host->BigDocument().floatCoord32 = VPoint{5, -3};
        parameters->samplingFactor = 2;
        parameters->regionOffsetX = 7;
        parameters->regionOffsetY = 9;
        // Dummy planes and autoMask are set nonzero, so the checks below show RequestRegion clears
        // them.
        r.inPreDummyPlanes = r.inPostDummyPlanes = r.outPreDummyPlanes = r.outPostDummyPlanes = 2;
        r.autoMask = 1;
        const VRect untouched{1, 2, 3, 4};
        // Without a selection the mask rectangle must keep this value.
        SetHostMaskRect(untouched);
        RequestRegion(VRect{0, 0, 10, 20});
        // Right by -3/2 + 7/2 = -1 + 3, down by 5/2 + 9/2 = 2 + 4: each quotient truncated.
        const VRect moved{6, 2, 16, 22};
        EXPECT_EQ(HostInRect(), moved);
        EXPECT_EQ(HostOutRect(), moved);
        EXPECT_EQ(HostMaskRect(), mask ? moved : untouched);
        EXPECT_EQ(r.inputRate, 2 * 65536);
        EXPECT_EQ(r.maskRate, 2 * 65536);
        EXPECT_EQ(r.inLoPlane, 0);
        EXPECT_EQ(r.inHiPlane, 3);
        EXPECT_EQ(r.outLoPlane, 0);
        EXPECT_EQ(r.outHiPlane, 3);
        EXPECT_EQ(r.inputPadding, -1);
        EXPECT_EQ(r.outputPadding, -1);
        EXPECT_EQ(r.maskPadding, -1);
        EXPECT_EQ(r.inPreDummyPlanes + r.inPostDummyPlanes + r.outPreDummyPlanes + r.outPostDummyPlanes, 0);
        EXPECT_EQ(r.autoMask, 0);
    }
}

// ---- Whole starts through the entry point.

std::function<void(const std::string&)> atStep;
// A free function is registered as the step observer; it forwards each step name to whatever
// capturing lambda the current test stored in atStep.
void NoteStep(const char* step) {
    if (atStep) atStep(step);
}

struct StartFixture : ::testing::Test {
    void SetUp() override { SetPendingStepObserver(&NoteStep); }
    // The observer, atStep and the processor-count override are cleared, so no test's hooks or
    // count carry into the next one.
    void TearDown() override {
        SetPendingStepObserver(nullptr);
        atStep = nullptr;
        PlatformSetProcessorCountOverride(0);
    }
    // The data slot holds a Handle to the module's block; dereferencing it gives the PluginData.
    // It is null when the module stored nothing.
    static PluginData* Data(FilterHost& host) {
        Handle h = reinterpret_cast<Handle>(host.DataSlot());
        return h ? reinterpret_cast<PluginData*>(*h) : nullptr;
    }
    // Runs the layer through a whole filter run and checks the source pyramid as the fill
    // preparation receives it: level 0 holds the layer, every coarser level its reduction.
    void ExpectLoadedAndBuilt(HostDocument& document) {
        FilterHost host(document);
        host.SetEntry(&PluginMain);
        bool checked = false;
        atStep = [&](const std::string& step) {
            // The check runs once, at the first BuildFillField step, when the source is complete
            // and the fill has not yet started.
            if (step != "BuildFillField" || checked) return;
            checked = true;
            const ImagePyramid* image = &pluginData->sourceImage;
            ASSERT_EQ(image->buildState, PyramidState::PyramidStateBuilt);
            ASSERT_EQ(image->levelWidth[0], document.width);
            ASSERT_EQ(image->levelHeight[0], document.height);
            ExpectLevel0FromDocument(image, document, 0, 0, !document.rgb, true);
            // Each level below lastLevel is compared with its reduction into the next level.
            for (int32_t level = 0; level < image->lastLevel; ++level) ASSERT_EQ(LevelReductionMismatch(image, level), "");
        };
        EXPECT_EQ(host.RunFilter(), noErr);
        EXPECT_TRUE(checked);
        EXPECT_EQ(Data(host)->sourceImage.tileTable, nullptr);  // freed at finish
    }
};

TEST_F(StartFixture, StartLoadsThePngIntoTheSourcePyramidWithEveryLevelBuilt) {
    if (!PngSupported()) GTEST_SKIP() << "no PNG in this build";
    HostDocument document;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(std::string(TW_SOURCE_DIR) + "/samples/sample.png", 2000000, document, format, error))
        << error;
    ExpectLoadedAndBuilt(document);
}

TEST_F(StartFixture, StartLoadsEveryDepthWithEveryLevelBuilt) {
    // Three processors are forced for these runs; TearDown sets the override back to 0.
    PlatformSetProcessorCountOverride(3);
    for (int32_t depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        // The 530-wide layer spans two 512-wide tiles. Depths 8 and 32 are RGB, and 16 is gray.
        HostDocument document = PatternDocument(530, 140, depth != 16, depth);  // two tiles across
        ExpectLoadedAndBuilt(document);
    }
}

// A cancel anywhere in the build stops the run with -128 before the fill preparation, and
// the start frees the run's buffers and the source image before it returns.
TEST_F(StartFixture, CancelDuringTheBuildEndsTheRun) {
    HostDocument document = PatternDocument(700, 300, true, 8);
    // The build's cancel tests, counted in a run that goes through.
    int32_t buildTests = 0;
    {
        FilterHost host(document);
        host.SetEntry(&PluginMain);
        atStep = [&](const std::string& step) {
            // The number of cancel tests the host has answered when the fill preparation first
            // begins is the build's count for this document.
            if (step == "BuildFillField" && buildTests == 0) buildTests = host.log.abortCalls;
        };
        ASSERT_EQ(host.RunFilter(), noErr);
        atStep = nullptr;
    }
    // More than two tests are needed so that the first, middle and last cancel points differ.
    ASSERT_GT(buildTests, 2);
    for (int32_t at : {1, buildTests / 2, buildTests}) {
        SCOPED_TRACE(::testing::Message() << "cancel at test " << at << " of " << buildTests);
        FilterHost host(document);
        host.SetEntry(&PluginMain);
        // The host reports a cancel starting from call number at, so each pass stops the build at
        // a different point.
        host.faults.abortFromCall = at;
        std::vector<std::string> steps;
        atStep = [&](const std::string& step) { steps.push_back(step); };
        EXPECT_EQ(host.RunFilter(), userCanceledErr);
        atStep = nullptr;
        EXPECT_EQ(failedStep, StepCodeCancelled);
        EXPECT_TRUE(steps.empty()) << steps.front();  // no step of the fill ran
        EXPECT_EQ(host.log.selectors.back().selector, filterSelectorStart);  // no finish follows
        PluginData* data = Data(host);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->sourceImage.tileTable, nullptr);
        EXPECT_EQ(data->rowBuffer, nullptr);
        // After the cancel, the host holds the same two live handles the module tests expect once
        // the run's buffers are freed.
        EXPECT_EQ(host.LiveHandleCount(), 2u);
    }
}

}  // namespace
