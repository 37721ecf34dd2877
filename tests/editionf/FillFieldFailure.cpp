// Edition F's fill preparation when memory runs out or the user cancels: the distance image or
// the mask that cannot be made, or a blur job without its line buffer, ends the start with
// -128, both slots empty, no blur batch posted after the failed image, and nothing written
// back; a cancel during the blur writes no tile. The image maker and the heap routine are
// intercepted at link time (--wrap).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <optional>

#include "engine/jobs/JobRunner.h"
#include "host/FilterHost.h"
#include "tests/common/CodePrinting.h"
#include "tests/editionf/FFixture.h"

extern "C" void* __real__Z10AllocPlainm(size_t size);
extern "C" ImagePyramid* __real__Z18CreateImagePyramidii9PixelType11TapEdgeModeb(int32_t width, int32_t height,
                                                                                PixelType pixelType,
                                                                                TapEdgeMode tapEdgeMode, bool framed);
extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {
std::optional<PixelType> refuseImageType;  // the next image of this pixel type is refused
std::atomic<size_t> refuseSize{0};  // the next heap block of this size is refused; 0: none
std::atomic<int> boxJobs{0};
void CountJobs(const JobRecord* record, const WorkerSlot*) {
    if (record->kind == JobKind::JobKindBoxRows || record->kind == JobKind::JobKindBoxColumns) ++boxJobs;
}
}  // namespace

extern "C" ImagePyramid* __wrap__Z18CreateImagePyramidii9PixelType11TapEdgeModeb(int32_t width, int32_t height,
                                                                                PixelType pixelType,
                                                                                TapEdgeMode tapEdgeMode, bool framed) {
    if (refuseImageType == pixelType) {
        refuseImageType.reset();
        return nullptr;
    }
    return __real__Z18CreateImagePyramidii9PixelType11TapEdgeModeb(width, height, pixelType, tapEdgeMode, framed);
}
extern "C" void* __wrap__Z10AllocPlainm(size_t size) {
    size_t expected = size;
    if (size != 0 && refuseSize.compare_exchange_strong(expected, 0)) return nullptr;
    return __real__Z10AllocPlainm(size);
}

namespace {

using namespace editionf_test;

struct FillFieldFailure : FRun {
    void SetUp() override {
        FRun::SetUp();
        boxJobs = 0;
        SetJobStartObserver(&CountJobs);
    }
    void TearDown() override {
        SetJobStartObserver(nullptr);
        refuseImageType.reset();
        refuseSize = 0;
        FRun::TearDown();
    }
};

TEST_F(FillFieldFailure, DistanceImageOrMaskThatCannotBeMadeEndsWithNothingLeft) {
    ImagePtr layer = MakeAlphaLayer(100, 50, [](int32_t x, int32_t) { return x < 50 ? 255 : 0; });
    for (PixelType type : {PixelType::PixelTypeGrayFloat, PixelType::PixelTypeGray8}) {
        SCOPED_TRACE(type == PixelType::PixelTypeGrayFloat ? "distance image" : "mask");
        result = noErr;
        boxJobs = 0;
        refuseImageType = type;
        BuildFillField(layer.get());
        EXPECT_EQ(result, userCanceledErr);
        EXPECT_EQ(parameters->fillFieldX, nullptr);
        EXPECT_EQ(parameters->fillFieldY, nullptr);
        EXPECT_EQ(parameters->opacityMask, nullptr);
        EXPECT_EQ(boxJobs, 0);
    }
    // Nothing refused: both are made.
    result = noErr;
    BuildFillField(layer.get());
    EXPECT_EQ(result, noErr);
    EXPECT_NE(parameters->fillFieldX, nullptr);
    EXPECT_GT(boxJobs, 0);
}

TEST_F(FillFieldFailure, BlurJobWithoutItsLineBufferEndsTheRun) {
    ImagePtr layer = MakeAlphaLayer(100, 50, [](int32_t x, int32_t) { return x < 50 ? 255 : 0; });
    // The distance image's level 0 is 120 x 70: a line buffer of two lines of 121 floats.
    refuseSize = 2 * 121 * 4;
    BuildFillField(layer.get());
    EXPECT_EQ(refuseSize, 0u);
    EXPECT_EQ(result, userCanceledErr);
    // The images stay for the run to release.
    ReleaseFillImages(nullptr);
    EXPECT_EQ(parameters->fillFieldX, nullptr);
}

double ObjectLayer(int32_t w, int32_t h, int32_t x, int32_t y) {
    return std::hypot(x - w * 0.5, y - h * 0.5) < 0.3 * w ? 1.0 : 0.0;
}

HostDocument ObjectDocument() {
    HostDocument doc = MakeHostDocument(90, 70, true, 8);
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 90; ++x) {
            for (int32_t p = 0; p < 3; ++p) doc.SetSample(x, y, p, (x * (p + 3) + y) & 255);
            doc.SetSample(x, y, 3, ObjectLayer(90, 70, x, y) > 0.5 ? 255 : 0);
        }
    return doc;
}

TEST(EditionFRunFailure, FailedImageOrLineBufferWritesNothingBack) {
    struct Case {
        const char* what;
        std::optional<PixelType> type;
        size_t size;
    };
    // The layer's distance image: level 0 of 110 x 90, a line buffer of 2 x 111 floats.
    const Case cases[] = {{"distance image", PixelType::PixelTypeGrayFloat, 0},
                          {"mask", PixelType::PixelTypeGray8, 0},
                          {"line buffer", std::nullopt, 2 * 111 * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostDocument before = ObjectDocument();
        HostDocument doc = before;
        HostSettings settings;
        settings.revertOnError = false;
        FilterHost host(doc, settings);
        host.SetEntry(&PluginMain);
        ASSERT_EQ(host.CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host.CallSelector(filterSelectorPrepare), noErr);
        refuseImageType = c.type;
        refuseSize = c.size;
        SetJobStartObserver(&CountJobs);
        EXPECT_EQ(host.CallSelector(filterSelectorStart), userCanceledErr);
        SetJobStartObserver(nullptr);
        refuseImageType.reset();
        refuseSize = 0;
        // No tile was written back.
        EXPECT_EQ(doc.pixels, before.pixels);
        if (Handle h = host.Record().parameters) {
            const ParameterBlock* block = reinterpret_cast<ParameterBlock*>(*h);
            EXPECT_EQ(block->opacityMask, nullptr);
            EXPECT_EQ(block->fillFieldX, nullptr);
        }
    }
}

// The first abort test after the blur's first job has started.
std::atomic<int> abortsAtBlur{-1};
FilterHost* watchedHost = nullptr;
void NoteBlurStart(const JobRecord* record, const WorkerSlot*) {
    if (record->kind == JobKind::JobKindBoxRows && abortsAtBlur < 0) abortsAtBlur = watchedHost->log.abortCalls;
}

TEST(EditionFRunFailure, CancelDuringTheBlurWritesNoTile) {
    const HostDocument before = ObjectDocument();
    {
        HostDocument doc = before;
        FilterHost host(doc);
        host.SetEntry(&PluginMain);
        watchedHost = &host;
        abortsAtBlur = -1;
        SetJobStartObserver(&NoteBlurStart);
        ASSERT_EQ(host.RunFilter(), noErr);
        SetJobStartObserver(nullptr);
        ASSERT_GE(abortsAtBlur, 0);
    }
    HostDocument doc = before;
    HostSettings settings;
    settings.revertOnError = false;
    FilterHost host(doc, settings);
    host.SetEntry(&PluginMain);
    host.faults.abortFromCall = abortsAtBlur + 1;
    SetJobStartObserver(&CountJobs);
    EXPECT_EQ(host.RunFilter(), userCanceledErr);
    SetJobStartObserver(nullptr);
    // No tile was written back.
    EXPECT_EQ(doc.pixels, before.pixels);
    if (Handle h = host.Record().parameters) {
        const ParameterBlock* block = reinterpret_cast<ParameterBlock*>(*h);
        EXPECT_EQ(block->opacityMask, nullptr);
        EXPECT_EQ(block->fillFieldX, nullptr);
    }
    watchedHost = nullptr;
}

}  // namespace
