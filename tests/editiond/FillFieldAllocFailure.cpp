// Allocation failures in edition D's analysis: whichever of the five planes it makes in turn
// (the known flags, the two gradients, the first field plane, the second solve's fixed values)
// or the mask cannot be made, the analysis ends with -128, both field slots empty and nothing
// left allocated; a whole run whose field plane fails writes nothing back and releases
// everything. The memory routines and the plane maker are intercepted at link time (--wrap).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "host/FilterHost.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/common/MemoryWraps.h"
#include "tests/common/SmoothLayer.h"
#include "tests/editiond/DFixture.h"
#include "tests/shell/RecordFixture.h"

extern "C" {
void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);
}

int failFramedPlaneAt = 0;  // 1-based call of the plane maker that fails; 0: none
int framedPlaneCalls = 0;

namespace {

using memory_wraps::blockCalls;
using memory_wraps::failAtCall;
using memory_wraps::failPlain;
using memory_wraps::failPlainAtCall;
using memory_wraps::liveBlocks;
using memory_wraps::plainCalls;

using namespace editiond_test;

struct FillFieldFailure : FillSlotsFixture {
    ImagePtr layer;
    void SetUp() override {
        FillSlotsFixture::SetUp();
        failAtCall = 0;
        failPlain = false;
        layer = MakeFloatLayer(40, 30, [](int32_t x, int32_t y) {
            return Rgba{0.02f * static_cast<float>(x), 0.5f, 0.3f, y < 15 ? 1.0f : 0.0f};
        });
    }
};

TEST_F(FillFieldFailure, EachPlaneFailingInTurnLeavesNothing) {
    // The block calls of one plane: its tile table, then its tiles.
    blockCalls = 0;
    ImagePyramid* probe = CreateFramedPlane(40, 30);
    const int perPlane = blockCalls;
    DestroyImagePyramid(&probe);
    ASSERT_GE(perPlane, 2);
    const int baseline = liveBlocks;
    for (int plane = 0; plane < 5; ++plane)
        for (int offset : {1, perPlane}) {  // the tile table, the last tile
            SCOPED_TRACE(testing::Message() << "plane " << plane << " block " << offset);
            result = 0;
            blockCalls = 0;
            failAtCall = plane * perPlane + offset;
            BuildFillField(layer.get());
            EXPECT_EQ(result, userCanceledErr);
            EXPECT_EQ(block.fillFieldX, nullptr);
            EXPECT_EQ(block.fillFieldY, nullptr);
            EXPECT_EQ(liveBlocks, baseline);
        }
    // One call more and every plane is made.
    result = 0;
    blockCalls = 0;
    failAtCall = 5 * perPlane + 1;
    BuildFillField(layer.get());
    EXPECT_EQ(result, 0);
    EXPECT_NE(block.fillFieldX, nullptr);
    EXPECT_NE(block.fillFieldY, nullptr);
    ReleaseFillImages(nullptr);
    EXPECT_EQ(liveBlocks, baseline);
}

// The plain allocations (the planes' records, the held bytes, the fixed values that wait out
// the first solve, the sweeps' buffers) failing one at a time: the analysis ends either with
// -128 and both slots empty, or, where only a sweep buffer was missing, with the very field of
// a run that had all its memory; nothing is left allocated either way.
TEST_F(FillFieldFailure, EachPlainAllocationFailingInTurnLeavesTheFieldOrNothing) {
    const auto levelZero = [](const ImagePyramid* plane) {
        std::vector<float> values;
        for (int32_t y = 0; y < plane->levelHeight[0]; ++y)
            for (int32_t x = 0; x < plane->levelWidth[0]; ++x) values.push_back(GetFloat(x, y, plane, 0));
        return values;
    };
    const int baseline = liveBlocks;
    result = 0;
    plainCalls = 0;
    BuildFillField(layer.get());
    ASSERT_EQ(result, 0);
    const int calls = plainCalls;
    const std::vector<float> fieldX = levelZero(block.fillFieldX);
    const std::vector<float> fieldY = levelZero(block.fillFieldY);
    ReleaseFillImages(nullptr);
    ASSERT_EQ(liveBlocks, baseline);
    int cancelled = 0;
    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE(testing::Message() << "plain allocation " << call << " of " << calls);
        result = 0;
        plainCalls = 0;
        failPlainAtCall = call;
        BuildFillField(layer.get());
        failPlainAtCall = 0;
        if (result == 0) {
            ASSERT_NE(block.fillFieldX, nullptr);
            ASSERT_NE(block.fillFieldY, nullptr);
            EXPECT_EQ(std::memcmp(levelZero(block.fillFieldX).data(), fieldX.data(), fieldX.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(levelZero(block.fillFieldY).data(), fieldY.data(), fieldY.size() * sizeof(float)), 0);
            ReleaseFillImages(nullptr);
        } else {
            EXPECT_EQ(result, userCanceledErr);
            EXPECT_EQ(block.fillFieldX, nullptr);
            EXPECT_EQ(block.fillFieldY, nullptr);
            ++cancelled;
        }
        EXPECT_EQ(liveBlocks, baseline);
    }
    EXPECT_GT(cancelled, 0);
    EXPECT_LT(cancelled, calls);  // the sweeps' buffers are not needed
}

// Without a mask no march can end: the run fails as it does without a field, and the field
// goes too.
TEST_F(FillFieldFailure, MaskFailingEndsTheAnalysisLikeAPlane) {
    const int baseline = liveBlocks;
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "record" : "tile table");
        result = 0;
        failAtCall = 0;
        BuildFillField(layer.get());
        ASSERT_EQ(result, 0);
        failPlain = plain;
        blockCalls = 0;
        failAtCall = plain ? 0 : 1;
        EXPECT_EQ(BuildOpacityMask(layer.get()), nullptr);
        failPlain = false;
        failAtCall = 0;
        EXPECT_EQ(result, userCanceledErr);
        EXPECT_EQ(block.fillFieldX, nullptr);
        EXPECT_EQ(block.fillFieldY, nullptr);
        ReleaseFillImages(nullptr);
        EXPECT_EQ(liveBlocks, baseline);
    }
}

// A whole run whose analysis cannot make its field: -128, the layer as it was, every fill image
// released.
TEST(EditionDRunFailure, FieldPlaneFailingDuringARunWritesNothing) {
    const HostDocument before = host_test::MakeSmoothLayer(200, 150, true, 8, {11.0, 7.0, 13.0},
                                                           [](int32_t w, int32_t, int32_t x, int32_t) {
                                                               return x < w / 2 ? 1.0 : 0.0;
                                                           });
    HostDocument doc = before;
    HostSettings settings;
    settings.revertOnError = false;  // keep whatever was written
    FilterHost host(doc, settings);
    host.SetEntry(&PluginMain);
    failPlain = false;
    blockCalls = 0;
    // The third plane of the analysis (the first field plane) cannot be made.
    framedPlaneCalls = 0;
    failFramedPlaneAt = 3;
    EXPECT_EQ(host.RunFilter(), userCanceledErr);
    failFramedPlaneAt = 0;
    EXPECT_GE(framedPlaneCalls, 3);
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            for (int32_t p = 0; p < 4; ++p) ASSERT_EQ(doc.Sample(x, y, p), before.Sample(x, y, p)) << x << "," << y;
    const ParameterBlock* parameters = reinterpret_cast<const ParameterBlock*>(*host.Record().parameters);
    EXPECT_EQ(parameters->opacityMask, nullptr);
    EXPECT_EQ(parameters->fillFieldX, nullptr);
    EXPECT_EQ(parameters->fillFieldY, nullptr);
}

}  // namespace

extern "C" {

ImagePyramid* __real__Z17CreateFramedPlaneii(int32_t width, int32_t height);

ImagePyramid* __wrap__Z17CreateFramedPlaneii(int32_t width, int32_t height) {
    if (++framedPlaneCalls == failFramedPlaneAt) return nullptr;
    return __real__Z17CreateFramedPlaneii(width, height);
}
}
