// The run-mode passes through our host on edition F's code: the render-only pass asks for
// nothing, stores nothing and loses no fill image; the preview pass leaves the composed layer
// in the preview buffer; the second half of a run writes what a whole host run writes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "extras/HostFramework.h"
#include "extras/RunModePasses.h"
#include "platform/MemoryRoutines.h"
#include "tests/extras/RunPassFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using extras_test::RunPass;
using extras_test::WrittenTiles;

TEST_F(RunPass, RenderOnlyAsksForNothingStoresNothingAndLosesNoFillImage) {
    const HostDocument layer = extras_test::HolesLayer(300, 140);
    Start(layer);
    EnsureSourceLoaded(pluginData);
    ASSERT_EQ(result, noErr);
    host->log.Clear();
    RunRenderOnlyPass(pluginData);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(host->log.advanceCalls, 0);
    EXPECT_TRUE(host->log.requests.empty());
    EXPECT_EQ(WrittenTiles().size(), 6u);  // every tile rendered: 3 x 2 tiles of 128
    EXPECT_EQ(parameterBlock->fillFieldX, nullptr);
    EXPECT_EQ(parameterBlock->opacityMask, nullptr);
    EXPECT_EQ(GetWorkingRect(), pluginData->storedFilterRect);
    CommitLastRegion();
    EXPECT_EQ(document.pixels, layer.pixels);
#if defined(__SANITIZE_ADDRESS__)
    // The first preparation's images are unreachable unless they were handed back.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(RunPass, RenderOnlyWithoutASourceImageStops) {
    Start(extras_test::HolesLayer(40, 30));
    host->faults.advanceState = CallFault{1, 1000};  // the import fails
    host->faults.advanceError = -37;
    RunRenderOnlyPass(pluginData);
    EXPECT_EQ(result, -37);
    EXPECT_TRUE(WrittenTiles().empty());
    EXPECT_EQ(parameterBlock->fillFieldX, nullptr);
}

TEST_F(RunPass, PreviewLeavesTheComposedLayerInTheBuffer) {
    const HostDocument layer = extras_test::HolesLayer(150, 90);
    const HostDocument filled = extras_test::FilledByHostRun(layer);
    Start(layer);
    WrittenTiles().clear();
    pluginData->previewRect = HostFilterRect();
    parameterBlock->samplingFactor = 1;
    PreviewBuffer buffer{};
    AllocPreviewBuffer(&buffer);
    ASSERT_NE(buffer.data, nullptr);
    ASSERT_EQ(buffer.planes, 4);
    std::fill(buffer.data, buffer.data + buffer.byteCount, uint8_t{0xEE});
    RunPreviewPass(&buffer);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(WrittenTiles().size(), 2u);
    // Edition F's fill is opaque, so the checkerboard under it does not show: the colour planes
    // hold the host run's result (up to one level of the composition's rounding), and no
    // alpha is stored.
    int32_t worst = 0;
    for (int32_t y = 0; y < layer.height; ++y)
        for (int32_t x = 0; x < layer.width; ++x) {
            for (int32_t p = 0; p < 3; ++p) {
                const int32_t got = buffer.data[p * buffer.planeStride + y * buffer.rowStride + x];
                worst = std::max(worst, std::abs(got - static_cast<int32_t>(filled.Sample(x, y, p))));
            }
            ASSERT_EQ(buffer.data[3 * buffer.planeStride + y * buffer.rowStride + x], 0xEE);
        }
    EXPECT_LE(worst, 1);
    CommitLastRegion();
    EXPECT_EQ(document.pixels, layer.pixels);  // nothing went to the host
    FreeAndClear(&buffer.data);
}

TEST_F(RunPass, TheSecondHalfOfARunWritesWhatAHostRunWrites) {
    const HostDocument layer = extras_test::HolesLayer(200, 130, false, 16);
    const HostDocument filled = extras_test::FilledByHostRun(layer);
    Start(layer);
    SavedHostState saved;
    const VRect savedRect = PrepareHostPass(&saved);
    FinishPass(savedRect, saved, nullptr);
    EXPECT_EQ(result, noErr);
    CommitLastRegion();
    EXPECT_EQ(document.pixels, filled.pixels);
    EXPECT_EQ(parameterBlock->fillFieldX, nullptr);
    EXPECT_EQ(parameterBlock->opacityMask, nullptr);
    EXPECT_EQ(GetWorkingRect(), savedRect);
    EXPECT_EQ(HostInRect(), saved.inRect);
    EXPECT_EQ(HostOutRect(), saved.outRect);
}

TEST_F(RunPass, RequestRegionOfAsksForTheRegion) {
    Start(extras_test::HolesLayer(40, 30));
    RequestRegionOf(VRect{2, 3, 12, 23});
    EXPECT_EQ(HostInRect(), (VRect{2, 3, 12, 23}));
    EXPECT_EQ(HostOutRect(), (VRect{2, 3, 12, 23}));
}

}  // namespace
