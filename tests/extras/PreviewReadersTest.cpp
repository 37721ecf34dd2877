// The preview buffer's plane reader through our host at 8, 16 and 32 bits (every plane of
// every pixel against the layer), a host that fails a plane, a buffer allocated for a smaller
// rectangle than the one it is read for; the pixel reader's clamps, gray and colour planes,
// run modes and empty buffers; the layer's own pixel by run mode, the checkerboard and the
// host's colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/jobs/TilePlan.h"
#include "extras/HostFramework.h"
#include "extras/PreviewReaders.h"
#include "extras/RunModePasses.h"
#include "platform/MemoryRoutines.h"
#include "shell/OutputComposition.h"
#include "tests/extras/StartedRunFixture.h"

namespace {

// The byte the reader makes of a layer sample.
uint8_t ExpectedByte(double sample, int32_t depth) {
    if (depth == 32) return static_cast<uint8_t>(static_cast<float>(std::min(std::max(sample, 0.0), 1.0)) * 255.0f);
    if (depth == 16) return static_cast<uint8_t>(static_cast<int32_t>(sample) * 10 / 1285);
    return static_cast<uint8_t>(sample);
}

HostDocument PatternLayer(int32_t w, int32_t h, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    const double full = doc.FullScale();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < doc.Planes(); ++p) {
                const double f = ((x * 7 + y * 13 + p * 29) % 64) / 63.0;
                doc.SetSample(x, y, p, depth == 32 ? f * 1.4 - 0.2 : std::floor(f * full));
            }
    return doc;
}

struct PreviewBufferOwner {
    PreviewBuffer buffer{};
    ~PreviewBufferOwner() { FreeAndClear(&buffer.data); }
};

struct PlaneReader : StartedRun {
    PreviewBufferOwner owner;
    PreviewBuffer& buffer = owner.buffer;
    // A preview rectangle of the whole layer, the buffer allocated for it and filled with 0xEE.
    void Allocate(const VRect& preview) {
        pluginData->previewRect = preview;
        FreeAndClear(&buffer.data);
        AllocPreviewBuffer(&buffer);
        ASSERT_NE(buffer.data, nullptr);
        std::fill(buffer.data, buffer.data + buffer.byteCount, uint8_t{0xEE});
    }
    uint8_t Byte(int32_t x, int32_t y, int32_t p) const {
        return buffer.data[p * buffer.planeStride + y * buffer.rowStride + x];
    }
};

class PlaneDepths : public PlaneReader, public ::testing::WithParamInterface<std::pair<bool, int32_t>> {};

TEST_P(PlaneDepths, EveryPlaneOfEveryPixelAtEightBits) {
    const auto [rgb, depth] = GetParam();
    Start(PatternLayer(23, 17, rgb, depth));
    Allocate(VRect{0, 0, 17, 23});
    const int32_t requestsBefore = host->log.advanceCalls;
    LoadPreviewSource(&buffer);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(host->log.advanceCalls - requestsBefore, document.Planes());  // one request a plane
    for (int32_t p = 0; p < document.Planes(); ++p)
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 23; ++x)
                ASSERT_EQ(Byte(x, y, p), ExpectedByte(document.Sample(x, y, p), depth)) << p << " " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Layers, PlaneDepths,
                         ::testing::Values(std::make_pair(true, 8), std::make_pair(true, 16), std::make_pair(true, 32),
                                           std::make_pair(false, 8), std::make_pair(false, 16),
                                           std::make_pair(false, 32)));

TEST_F(PlaneReader, SampleConversions) {
    struct Row {
        int32_t depth;
        double sample;
        uint8_t byte;
    };
    const Row rows[] = {{16, 32768, 255}, {16, 257, 2}, {16, 128, 0}, {16, 0, 0},     {32, 1.5, 255},
                        {32, -0.2, 0},    {32, 0.5, 127}, {32, 1.0, 255}, {8, 200, 200}, {8, 1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sample);
        HostDocument layer = MakeHostDocument(4, 2, true, r.depth);
        layer.SetSample(1, 1, 0, r.sample);
        Start(layer);
        Allocate(VRect{0, 0, 2, 4});
        LoadPreviewSource(&buffer);
        EXPECT_EQ(Byte(1, 1, 0), r.byte);
        EXPECT_EQ(document.Sample(1, 1, 0), layer.Sample(1, 1, 0));  // the host's input is only read
    }
}

TEST_F(PlaneReader, AFailedPlaneEndsTheReadAndKeepsThePlanesBefore) {
    Start(PatternLayer(9, 6, true, 8));
    Allocate(VRect{0, 0, 6, 9});
    SizePreviewBuffer(&buffer);
    RequestRegionOf(VRect{0, 0, 6, 9});
    host->faults.advanceState = CallFault{host->log.advanceCalls + 2, 1};
    host->faults.advanceError = -37;
    ReadPreviewPlanes(&buffer);
    EXPECT_EQ(result, -37);
    EXPECT_EQ(failedStep, StepCodePlaneReadFailed);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            ASSERT_EQ(Byte(x, y, 0), document.Sample(x, y, 0));
            for (int32_t p = 1; p < 4; ++p) ASSERT_EQ(Byte(x, y, p), 0xEE);
        }
}

TEST_F(PlaneReader, NothingWithoutDataOrWithoutAdvanceState) {
    Start(PatternLayer(9, 6, true, 8));
    PreviewBuffer empty{};
    pluginData->previewRect = VRect{0, 0, 6, 9};
    const int32_t before = host->log.advanceCalls;
    LoadPreviewSource(&empty);
    EXPECT_EQ(host->log.advanceCalls, before);
    Allocate(VRect{0, 0, 6, 9});
    host->Record().advanceState = nullptr;
    ReadPreviewPlanes(&buffer);
    EXPECT_EQ(result, noErr);
    EXPECT_TRUE(std::all_of(buffer.data, buffer.data + buffer.byteCount, [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(PlaneReader, ABufferAllocatedForASmallerRectangleIsNotWrittenPast) {
    Start(PatternLayer(24, 20, true, 8));
    Allocate(VRect{0, 0, 10, 12});  // 480 bytes: four planes of 12 x 10
    const int32_t bytes = buffer.byteCount;
    ASSERT_EQ(bytes, 480);
    // The preview rectangle grows before the read; the bytes stay as they were allocated.
    pluginData->previewRect = VRect{0, 0, 20, 12};
    LoadPreviewSource(&buffer);
    EXPECT_EQ(buffer.byteCount, bytes);
    EXPECT_EQ(buffer.planeStride, 240);
    EXPECT_EQ(result, noErr);
    // Planes 0 and 1 fit and are read; planes 2 and 3 would not and are left.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            ASSERT_EQ(Byte(x, y, 0), document.Sample(x, y, 0));
            ASSERT_EQ(Byte(x, y, 1), document.Sample(x, y, 1));
        }
}

struct PixelReader : ::testing::Test {
    ParameterBlock parameters{};
    std::vector<uint8_t> bytes;
    PreviewBuffer buffer{};
    void SetUp() override {
        parameterBlock = &parameters;
        parameters.runMode = RunModePreview;
    }
    void TearDown() override { parameterBlock = nullptr; }
    // A w x h buffer of the given planes; byte (x, y, p) = 10 y + x + 100 p.
    void Make(int32_t w, int32_t h, int32_t planes) {
        bytes.assign(static_cast<size_t>(w * h * planes), 0);
        for (int32_t p = 0; p < planes; ++p)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) bytes[p * w * h + y * w + x] = static_cast<uint8_t>(10 * y + x + 100 * p);
        buffer = PreviewBuffer{bytes.data(), w, h, w * h, w * h * planes, planes};
    }
};

TEST_F(PixelReader, ClampsIntoTheBufferAndTakesColourOrGray) {
    struct Row {
        int32_t planes, x, y;
        float r, g, b;
    };
    const Row rows[] = {
        {3, 2, 1, 12, 112, 212},    {3, -5, -5, 0, 100, 200},  {3, 5 + 10, 0, 4, 104, 204},
        {3, 99, 99, 24, 124, 224},  {4, 1, 2, 21, 121, 221},   {1, 3, 1, 13, 13, 13},
        {2, -5, 2, 20, 20, 20},
    };
    for (const Row& r : rows) {
        Make(5, 3, r.planes);
        float c[4] = {-1, -1, -1, -1};
        ReadPreviewPixel(r.x, r.y, c, &buffer);
        EXPECT_FLOAT_EQ(c[0], r.r / 255.0f) << r.planes << " " << r.x << "," << r.y;
        EXPECT_FLOAT_EQ(c[1], r.g / 255.0f) << r.planes << " " << r.x << "," << r.y;
        EXPECT_FLOAT_EQ(c[2], r.b / 255.0f) << r.planes << " " << r.x << "," << r.y;
        EXPECT_EQ(c[3], 1.0f);
    }
}

TEST_F(PixelReader, OnlyInAPreviewRun) {
    Make(5, 3, 3);
    for (uint32_t mode : {RunModeHost, RunModeRenderOnly}) {
        parameters.runMode = mode;
        float c[4] = {-1, -1, -1, -1};
        ReadPreviewPixel(1, 1, c, &buffer);
        for (float v : c) EXPECT_EQ(v, -1.0f) << mode;
    }
}

TEST_F(PixelReader, ABufferWithoutPixelsSetsOnlyAlpha) {
    // Heap blocks of exactly the buffer's bytes: a read of a zero-size block is caught.
    std::unique_ptr<uint8_t[]> none(new uint8_t[0]);
    const PreviewBuffer buffers[] = {
        {nullptr, 5, 3, 15, 45, 3},   // no data
        {none.get(), 0, 3, 0, 0, 3},  // no width
        {none.get(), 5, 0, 0, 0, 3},  // no height
        {none.get(), 5, 3, 15, 0, 3}, // a rectangle without its bytes
    };
    for (const PreviewBuffer& b : buffers) {
        float c[4] = {-1, -1, -1, -1};
        ReadPreviewPixel(-5, -5, c, &b);
        EXPECT_EQ(c[0], -1.0f);
        EXPECT_EQ(c[1], -1.0f);
        EXPECT_EQ(c[2], -1.0f);
        EXPECT_EQ(c[3], 1.0f);
    }
    // Colour planes that are not all there give gray.
    std::unique_ptr<uint8_t[]> two(new uint8_t[30]);
    std::fill(two.get(), two.get() + 30, uint8_t{51});
    const PreviewBuffer short3{two.get(), 5, 3, 15, 30, 3};
    float c[4] = {};
    ReadPreviewPixel(1, 1, c, &short3);
    EXPECT_FLOAT_EQ(c[2], 0.2f);
}

TEST(CheckerboardColour, EightPixelSquares) {
    struct Row {
        int32_t x, y;
        float grey;
    };
    const Row rows[] = {{0, 0, 1.0f}, {7, 7, 1.0f}, {3, 6, 1.0f}, {8, 0, 0.8f}, {0, 8, 0.8f},
                        {8, 8, 1.0f}, {15, 7, 0.8f}, {16, 0, 1.0f}, {-1, 0, 0.8f}};
    for (const Row& r : rows) {
        float c[4] = {};
        const int32_t square = CheckerboardColour(r.x, r.y, c);
        EXPECT_EQ(square, (r.x ^ r.y) & 8);
        EXPECT_EQ(c[0], r.grey) << r.x << "," << r.y;
        EXPECT_EQ(c[1], r.grey);
        EXPECT_EQ(c[2], r.grey);
        EXPECT_EQ(c[3], 1.0f);
    }
}

struct RecordColours : HostFixture {};

TEST_F(RecordColours, HighBytesOfTheHostsColours) {
    host->Record().background = RGB16{65535, 32768, 0};
    host->Record().foreground = RGB16{255, 0x1200, 0x80FF};
    float c[4] = {};
    BackgroundColourRgba(c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 128.0f / 255.0f);
    EXPECT_EQ(c[2], 0.0f);
    EXPECT_EQ(c[3], 1.0f);
    ForegroundColourRgba(c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[1], 18.0f / 255.0f);
    EXPECT_FLOAT_EQ(c[2], 128.0f / 255.0f);
    EXPECT_EQ(c[3], 1.0f);
    EXPECT_EQ(UnitScale(), 1.0);
}

TEST(ReadUnderlyingPixel, TheLayersPixelOnlyInHostAndPreviewRuns) {
    ParameterBlock parameters{};
    parameterBlock = &parameters;
    // One 8-bit RGBA input pixel of a 2 x 1 tile.
    uint8_t in[8] = {51, 102, 153, 255, 0, 0, 0, 0};
    JobTemplate t{};
    t.plan.jobTile = VRect{0, 0, 1, 2};
    PixelFormat& f = t.pixelFormat;
    f.inData = in;
    f.editable = 1;
    f.planes = 4;
    f.inLoPlane = 0;
    f.inHiPlane = 3;
    f.inLayerPlanes = 3;
    f.inRowBytes = 8;
    f.eightBit = 1;
    f.invColourScale = 1.0f / 255.0f;
    f.invAlphaFullScale = 1.0f / 255.0f;
    struct Row {
        uint32_t mode;
        float r;
    };
    for (const Row& r : {Row{RunModeHost, 0.2f}, Row{RunModePreview, 0.2f}, Row{RunModeRenderOnly, 0.0f}}) {
        parameters.runMode = r.mode;
        float c[4] = {-1, -1, -1, -1};
        ReadUnderlyingPixel(0, 0, c, &t);
        EXPECT_FLOAT_EQ(c[0], r.r) << r.mode;
        EXPECT_FLOAT_EQ(c[3], r.mode == RunModeRenderOnly ? 0.0f : 1.0f) << r.mode;
    }
    parameterBlock = nullptr;
}

}  // namespace
