// Composition of rendered colours into output pixels, one pixel at a time through the
// host's buffers of a tile that does not sit at the working rectangle's origin.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/colour/BlendCompositor.h"
#include "engine/jobs/TilePlan.h"
#include "engine/render/RenderCells.h"
#include "shell/HostRecordAccess.h"
#include "shell/OutputComposition.h"
#include "tests/shell/RecordFixture.h"

namespace {

constexpr uint8_t Untouched = 0xAB;

// A render job on `tile` whose one context holds the cell grid `cells`, `stride` cells a row
// and `rows` rows.
JobRecord JobOverCells(RenderContext* context, std::vector<RenderCell>& cells, const VRect& tile, int32_t stride,
                       int32_t rows) {
    context->cells = cells.data();
    JobRecord job{};
    job.kind = JobKind::JobKindRender;
    job.contexts = context;
    job.contextCount = 1;
    job.jobTemplate.plan.jobTile = tile;
    job.jobTemplate.plan.cellStride = stride;
    job.jobTemplate.plan.cellRows = rows;
    return job;
}

// Spreading of colour overflow on its own: exact binary fractions, so every value is pinned.
TEST(SpreadColourOverflow, ShareOfTheOverflowByDonorSet) {
    struct Case {
        float in[3];
        float out[3];
    } cases[] = {
        // One donor: 60/256 of the excess, half to each other channel.
        {{1.5f, 0.5f, 0.5f}, {1.5f, 0.55859375f, 0.55859375f}},
        {{0.5f, 1.5f, 0.25f}, {0.55859375f, 1.5f, 0.30859375f}},
        // Blue gives; red then overflows and passes its excess on to green.
        {{0.9375f, 0.25f, 3.0f}, {1.171875f, 0.65625f, 3.0f}},
        // Both receivers overflow: green passes its excess to blue, then blue's new excess goes
        // back to green as green stood after its share.
        {{2.0f, 0.9375f, 0.96875f}, {2.0f, 1.1953125f, 1.140625f}},
        // Two donors: the third channel gets the whole 60/256 of their summed excess.
        {{1.25f, 1.5f, 0.25f}, {1.25f, 1.5f, 0.42578125f}},
        {{1.25f, 0.25f, 1.5f}, {1.25f, 0.42578125f, 1.5f}},
        {{0.25f, 1.25f, 1.5f}, {0.42578125f, 1.25f, 1.5f}},
        // Three donors or none: nothing moves; full scale itself is no overflow.
        {{1.5f, 1.25f, 2.0f}, {1.5f, 1.25f, 2.0f}},
        {{1.0f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}},
    };
    PixelFormat format{};
    for (const Case& c : cases) {
        float colour[4] = {c.in[0], c.in[1], c.in[2], 0.75f};
        SpreadColourOverflow(colour, &format);
        EXPECT_EQ(colour[0], c.out[0]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        EXPECT_EQ(colour[1], c.out[1]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        EXPECT_EQ(colour[2], c.out[2]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        EXPECT_EQ(colour[3], 0.75f);
    }
    format.floatOutput = 1;
    float colour[4] = {1.5f, 0.5f, 0.5f, 1.0f};
    SpreadColourOverflow(colour, &format);
    EXPECT_EQ(colour[1], 0.5f) << "float output keeps its colours";
}

TEST(CompositeOver, LaysTheSourceOverTheDestination) {
    float dst[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    const float src[4] = {1.0f, 1.0f, 0.0f, 0.25f};
    CompositeOver(src, dst);
    EXPECT_FLOAT_EQ(dst[0], 0.25f);
    EXPECT_FLOAT_EQ(dst[1], 0.625f);
    EXPECT_FLOAT_EQ(dst[2], 0.75f);
    EXPECT_FLOAT_EQ(dst[3], 1.0f);

    float clear[4] = {0.2f, 0.2f, 0.2f, 0.0f};  // over nothing: the source itself
    CompositeOver(src, clear);
    EXPECT_FLOAT_EQ(clear[0], 1.0f);
    EXPECT_FLOAT_EQ(clear[3], 0.25f);

    const float none[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float kept[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    CompositeOver(none, kept);
    EXPECT_EQ(kept[0], 0.1f);
    EXPECT_EQ(kept[3], 0.4f);
}

// The host's buffers for the 2 x 2 tile at rows 130-131, columns 260-261 of the working
// rectangle; the pixel under test is the tile's lower-right one.
struct ComposeFixture : LockedBlocksFixture {
    static constexpr int32_t X = 261, Y = 131;
    JobTemplate tmpl{};
    std::vector<uint8_t> in, out, mask;
    int32_t pixelBytes = 0, sampleBytes = 0, rowBytes = 0;

    void SetUp() override {
        LockedBlocksFixture::SetUp();
        parameters->blendMode = static_cast<uint32_t>(BlendMode::BlendModeCopy);
        parameters->runMode = RunModeHost;
        tmpl.plan.jobTile = VRect{130, 260, 132, 262};
        tmpl.plan.cellStride = -1;
    }

    // depth 8, 16 or 32; colour planes 1 or 3; the transparency plane follows when editable.
    void UseHost(int32_t depth, bool rgb, bool editable) {
        const bool deep = depth == 32;
        record.imageMode = static_cast<int16_t>(
            rgb ? (depth == 8 ? plugInModeRGBColor : deep ? plugInModeRGB96 : plugInModeRGB48)
                : (depth == 8 ? plugInModeGrayScale : deep ? plugInModeGray32 : plugInModeGray16));
        record.depth = static_cast<int16_t>(depth);
        const int16_t colourPlanes = rgb ? 3 : 1;
        record.planes = static_cast<int16_t>(colourPlanes + (editable ? 1 : 0));
        record.filterCase = editable ? filterCaseEditableTransparencyNoSelection : filterCaseFlatImageNoSelection;
        record.inLoPlane = 0;
        record.inHiPlane = static_cast<int16_t>(record.planes - 1);
        record.inLayerPlanes = editable ? colourPlanes : 0;
        sampleBytes = depth / 8;
        pixelBytes = record.planes * sampleBytes;
        rowBytes = 2 * pixelBytes + 3 * sampleBytes;  // rows carry slack at their ends
        in.assign(static_cast<size_t>(rowBytes) * 2, 0);
        out.assign(static_cast<size_t>(rowBytes) * 2, Untouched);
        record.inData = in.data();
        record.outData = out.data();
        record.inRowBytes = record.outRowBytes = rowBytes;
        record.outRect = Rect16{0, 0, 2, 2};
    }

    void UseMask(uint8_t value) {
        mask.assign(2 * 5, 0);  // two rows of 5 bytes; only the tile's two columns are read
        mask[5 + 1] = value;
        record.haveMask = 1;
        record.maskData = mask.data();
        record.maskRowBytes = 5;
    }

    void SetSource(const double samples[4]) {
        for (int p = 0; p < record.planes; ++p) WriteSample(in.data(), p, samples[p]);
    }

    void WriteSample(uint8_t* buffer, int plane, double value) {
        uint8_t* at = buffer + rowBytes + pixelBytes + plane * sampleBytes;
        if (sampleBytes == 1) {
            *at = static_cast<uint8_t>(value);
        } else if (sampleBytes == 2) {
            const uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(at, &v, 2);
        } else {
            const float v = static_cast<float>(value);
            std::memcpy(at, &v, 4);
        }
    }

    double Stored(int plane) const {
        const uint8_t* at = out.data() + rowBytes + pixelBytes + plane * sampleBytes;
        if (sampleBytes == 1) return *at;
        if (sampleBytes == 2) {
            uint16_t v;
            std::memcpy(&v, at, 2);
            return v;
        }
        float v;
        std::memcpy(&v, at, 4);
        return v;
    }

    void Compose(const float colour[4], PreviewBuffer* preview = nullptr) {
        FillPixelFormat(&tmpl.pixelFormat);
        float c[4] = {colour[0], colour[1], colour[2], colour[3]};
        ComposeOutputPixel(X, Y, c, &tmpl, preview);
    }
};

TEST_F(ComposeFixture, StoredSamplesByHostFormat) {
    struct Case {
        const char* what;
        int32_t depth;
        bool rgb, editable;
        float colour[4];
        double source[4];  // the layer's own pixel, as the host holds it
        int mask;          // selection byte, -1: no selection
        OSType host;
        double stored[4];  // colour planes, then transparency when editable
    } cases[] = {
        {"overflow spread, 8-bit", 8, true, true, {1.5f, 0.5f, 0.5f, 1.0f}, {}, -1, PhotoshopSignature,
         {255, 142, 142, 255}},
        {"two donors", 8, true, true, {1.2f, 1.2f, 0.2f, 1.0f}, {}, -1, PhotoshopSignature, {255, 255, 74, 255}},
        {"one-donor cascade", 8, true, true, {3.0f, 0.95f, 0.2f, 1.0f}, {}, -1, PhotoshopSignature,
         {255, 255, 157, 255}},
        {"alpha 0.995 is boosted to full", 8, true, true, {0.2f, 0.4f, 0.6f, 0.995f}, {9, 9, 9, 9}, -1,
         PhotoshopSignature, {51, 102, 153, 255}},
        {"negative colour and alpha clamp to zero", 8, true, true, {-0.5f, 0.4f, -1e-3f, -0.2f}, {}, -1,
         PhotoshopSignature, {0, 102, 0, 0}},
        {"half alpha, 8-bit", 8, true, true, {0.2f, 0.4f, 0.6f, 0.5f}, {}, -1, PhotoshopSignature,
         {51, 102, 153, 128}},
        {"half alpha, 16-bit", 16, true, true, {0.2f, 0.4f, 0.6f, 0.5f}, {}, -1, PhotoshopSignature,
         {6553, 13107, 19660, 16498}},
        {"overflow spread, 16-bit", 16, true, true, {1.5f, 0.5f, 0.5f, 1.0f}, {}, -1, PhotoshopSignature,
         {32768, 18304, 18304, 32768}},
        {"float output caps colour at 65535, alpha at 1, no boost", 32, true, true,
         {70000.0f, -0.5f, 1.5f, 1.3f}, {}, -1, PhotoshopSignature, {65535.0, 0.0, 1.5, 1.0}},
        {"float output keeps a 0.995 alpha", 32, true, true, {0.25f, 0.5f, 0.75f, 0.995f}, {}, -1,
         PhotoshopSignature, {0.25, 0.5, 0.75, 0.995f}},
        {"gray stores the luminance", 8, false, true, {0.2f, 0.6f, 1.0f, 1.0f}, {}, -1, PhotoshopSignature,
         {133, 255}},
        {"gray of pure red", 8, false, true, {1.0f, 0.0f, 0.0f, 1.0f}, {}, -1, PhotoshopSignature, {76, 255}},
        {"gray, 16-bit", 16, false, true, {0.2f, 0.6f, 1.0f, 1.0f}, {}, -1, PhotoshopSignature, {17170, 32768}},
        {"gray, 32-bit", 32, false, true, {0.0f, 2.0f, 0.0f, 0.5f}, {}, -1, PhotoshopSignature, {1.18f, 0.5}},
        {"selection 0.5 averages with the layer, alpha included", 8, true, true, {1.0f, 1.0f, 1.0f, 1.0f},
         {51, 102, 153, 102}, 128, PhotoshopSignature, {153, 178, 204, 178}},
        {"unselected pixel keeps the layer", 16, true, true, {1.0f, 1.0f, 1.0f, 1.0f},
         {1000, 2000, 3000, 4000}, 0, PhotoshopSignature, {1000, 2000, 3000, 4000}},
        {"unselected pixel keeps the layer, 32-bit", 32, true, true, {1.0f, 1.0f, 1.0f, 1.0f},
         {0.125, 2.5, 0.0, 0.75}, 0, PhotoshopSignature, {0.125, 2.5, 0.0, 0.75}},
        {"this host's selection is ignored", 8, true, true, {1.0f, 1.0f, 1.0f, 1.0f}, {51, 102, 153, 102}, 0,
         AffinitySignature, {255, 255, 255, 255}},
        {"fully selected pixel is the colour", 8, true, true, {0.2f, 0.4f, 0.6f, 1.0f}, {9, 9, 9, 9}, 255,
         PhotoshopSignature, {51, 102, 153, 255}},
        {"locked transparency: laid over the layer", 8, true, false, {1.0f, 1.0f, 1.0f, 0.5f}, {0, 0, 0}, -1,
         PhotoshopSignature, {128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseHost(c.depth, c.rgb, c.editable);
        record.haveMask = 0;
        record.maskData = nullptr;
        if (c.mask >= 0) UseMask(static_cast<uint8_t>(c.mask));
        record.hostSig = c.host;
        SetSource(c.source);
        Compose(c.colour);
        for (int p = 0; p < record.planes; ++p) EXPECT_EQ(Stored(p), c.stored[p]) << "plane " << p;
        // Nothing but the pixel itself is written.
        for (size_t i = 0; i < out.size(); ++i) {
            const size_t first = static_cast<size_t>(rowBytes + pixelBytes);
            if (i < first || i >= first + static_cast<size_t>(pixelBytes)) {
                ASSERT_EQ(out[i], Untouched) << i;
            }
        }
    }
}

TEST_F(ComposeFixture, NothingIsStoredOutsideTheTileOrTheHostsOutRect) {
    UseHost(8, true, true);
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    record.outRect = Rect16{0, 0, 2, 1};  // the host gave one column only
    Compose(colour);
    for (uint8_t b : out) EXPECT_EQ(b, Untouched);

    record.outRect = Rect16{0, 0, 2, 2};
    tmpl.plan.jobTile = VRect{130, 260, 131, 261};  // the pixel lies beyond the tile
    Compose(colour);
    for (uint8_t b : out) EXPECT_EQ(b, Untouched);
}

TEST_F(ComposeFixture, RenderOnlyStoresNothing) {
    UseHost(8, true, true);
    parameters->runMode = RunModeRenderOnly;
    UseMask(0);
    const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Compose(colour);
    for (uint8_t b : out) EXPECT_EQ(b, Untouched);
}

TEST_F(ComposeFixture, PreviewLaysTheResultOverACheckerboard) {
    UseHost(32, true, true);  // a preview is 8-bit whatever the host's depth
    parameters->runMode = RunModePreview;
    record.inData = nullptr;  // the host's buffers cover a 2 x 2 tile only
    const int32_t width = 300, height = 140;
    std::vector<uint8_t> planes(static_cast<size_t>(width) * height * 3, Untouched);
    PreviewBuffer preview{planes.data(), width, height, width * height, width * height * 3, 3};
    auto at = [&](int p, int32_t x, int32_t y) {
        return planes[static_cast<size_t>(p) * width * height + static_cast<size_t>(y) * width + x];
    };
    tmpl.plan.jobTile = VRect{0, 0, 140, 300};

    struct Case {
        int32_t x, y;
        float colour[4];
        int mask;
        uint8_t stored[3];
    } cases[] = {
        {0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, -1, {255, 255, 255}},   // light square
        {8, 0, {0.0f, 0.0f, 0.0f, 0.0f}, -1, {204, 204, 204}},   // dark square
        {9, 9, {0.0f, 0.0f, 0.0f, 0.0f}, -1, {255, 255, 255}},
        {8, 0, {1.0f, 0.0f, 0.0f, 0.5f}, -1, {229, 101, 101}},   // half red over 0.8
        // An opaque pixel is still laid over the board: 1 + (0.2 - 1) is just under 0.2.
        {0, 0, {0.2f, 0.4f, 0.6f, 1.0f}, -1, {50, 101, 153}},
        {8, 0, {1.0f, 1.0f, 1.0f, 1.0f}, 0, {204, 204, 204}},    // unselected: the board
        {299, 139, {0.2f, 0.4f, 0.6f, 1.0f}, -1, {50, 101, 153}},
        {8, 16, {0.2f, 0.4f, 0.6f, 1.0f}, -1, {50, 102, 153}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        record.haveMask = 0;
        record.maskData = nullptr;
        if (c.mask >= 0) {
            mask.assign(static_cast<size_t>(width) * height, static_cast<uint8_t>(c.mask));
            record.haveMask = 1;
            record.maskData = mask.data();
            record.maskRowBytes = width;
        }
        FillPixelFormat(&tmpl.pixelFormat);
        EXPECT_EQ(tmpl.pixelFormat.floatOutput, 0);
        float colour[4] = {c.colour[0], c.colour[1], c.colour[2], c.colour[3]};
        ComposeOutputPixel(c.x, c.y, colour, &tmpl, &preview);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(at(p, c.x, c.y), c.stored[p]) << "plane " << p;
    }
    for (uint8_t b : out) EXPECT_EQ(b, Untouched) << "the host's buffer is not written";

    // A gray buffer keeps plane 0 only; positions beyond the buffer land on its edge.
    std::vector<uint8_t> gray(static_cast<size_t>(width) * height, Untouched);
    PreviewBuffer grayPreview{gray.data(), width, height, width * height, width * height, 1};
    tmpl.plan.jobTile = VRect{0, 0, 200, 400};
    record.haveMask = 0;
    FillPixelFormat(&tmpl.pixelFormat);
    float colour[4] = {0.0f, 0.4f, 0.0f, 1.0f};
    ComposeOutputPixel(350, 180, colour, &tmpl, &grayPreview);
    EXPECT_EQ(gray.back(), 102);
    EXPECT_EQ(gray[gray.size() - 2], Untouched);
}

TEST_F(ComposeFixture, PixelFormatFollowsTheHostsDepth) {
    struct Case {
        int32_t depth;
        int32_t alphaFullScale;
        float colourScale, invAlpha, invColour;
    } cases[] = {
        {8, 255, 255.0f, static_cast<float>(1.0 / 255.0), static_cast<float>(1.0 / 255.0)},
        {16, 32768, 32768.0f, 1.0f / 32768.0f, 1.0f / 32768.0f},
        {32, 1, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        UseHost(c.depth, false, true);
        record.hostSig = AffinitySignature;
        FillPixelFormat(&tmpl.pixelFormat);
        const PixelFormat& f = tmpl.pixelFormat;
        EXPECT_EQ(f.alphaFullScale, c.alphaFullScale);
        EXPECT_EQ(f.colourScale, c.colourScale);
        EXPECT_EQ(f.invAlphaFullScale, c.invAlpha);
        EXPECT_EQ(f.invColourScale, c.invColour);
        EXPECT_EQ(f.floatOutput, c.depth == 32 ? 1 : 0);
        EXPECT_EQ(f.eightBit + f.sixteenBit + f.thirtyTwoBit, 1);
        EXPECT_EQ(f.fewerThanThreePlanes, 1);
        EXPECT_EQ(f.outPixelStride, 2);
        EXPECT_EQ(f.inLayerPlanes, 1);
        EXPECT_EQ(f.hostSignature, AffinitySignature);
        EXPECT_EQ(f.editable, 1);
        EXPECT_EQ(f.inData, in.data());
    }
}

// A whole tile: every pixel takes the colour of the cell at its lower-right corner.
TEST_F(ComposeFixture, WriteBackTileReadsEachPixelsLowerRightCell) {
    // 3 rows, 5 columns; the second tile lies beyond what 16-bit coordinates reach.
    for (const VRect tile : {VRect{130, 260, 133, 265}, VRect{40000, 70000, 40003, 70005}}) {
        SCOPED_TRACE(tile.top);
        const int32_t stride = 7, rows = 5;
        std::vector<RenderCell> cells(static_cast<size_t>(stride) * rows);
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < stride; ++c) {
                RenderCell& cell = cells[static_cast<size_t>(r) * stride + c];
                cell.colour[0] = static_cast<float>(c) / 8.0f;
                cell.colour[1] = static_cast<float>(r) / 8.0f;
                cell.colour[2] = 0.5f;
                cell.colour[3] = 1.0f;
            }
        }
        RenderContext context{};
        JobRecord job = JobOverCells(&context, cells, tile, stride, rows);

        record.imageMode = plugInModeRGBColor;
        record.depth = 8;
        record.planes = 4;
        record.inLayerPlanes = 3;
        record.inLoPlane = 0;
        record.inHiPlane = 3;
        const int32_t stridePixels = 6;  // the host's rows are wider than the tile
        out.assign(static_cast<size_t>(stridePixels) * 4 * 3, Untouched);
        record.outData = out.data();
        record.outRowBytes = stridePixels * 4;
        record.outRect = Rect16{0, 0, 3, 5};
        record.inData = nullptr;

        for (OSType host : {PhotoshopSignature, AffinitySignature}) {
            record.hostSig = host;
            record.autoMask = 7;
            WriteBackTile(&job);
            EXPECT_EQ(record.autoMask, host == AffinitySignature ? 1 : 0);
            EXPECT_EQ(job.jobTemplate.pixelFormat.outData, out.data()) << "the tile's format is filled first";
            for (int32_t y = 0; y < 3; ++y) {
                for (int32_t x = 0; x < 5; ++x) {
                    const uint8_t* p = &out[static_cast<size_t>(y * stridePixels + x) * 4];
                    EXPECT_EQ(p[0], static_cast<int>((x + 1) / 8.0f * 255.0f)) << x << ", " << y;
                    EXPECT_EQ(p[1], static_cast<int>((y + 1) / 8.0f * 255.0f)) << x << ", " << y;
                    EXPECT_EQ(p[2], 127);
                    EXPECT_EQ(p[3], 255);
                }
                EXPECT_EQ(out[static_cast<size_t>(y) * stridePixels * 4 + 20], Untouched) << "beyond the tile";
            }
        }

        // Without a cell grid every pixel comes out transparent black.
        record.hostSig = PhotoshopSignature;
        context.cells = nullptr;
        WriteBackTile(&job);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                const uint8_t* p = &out[static_cast<size_t>(y * stridePixels + x) * 4];
                EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0) << x << ", " << y;
            }
        }
    }
}

// A tile of the common kind (the host's run, copy blending, no selection) is written as
// composing its pixels one by one writes it: every channel value an edge of the sequence
// turns on (negative, just short of full, above full in one, two or three channels) at 8 and
// 16 bits, gray and RGB, with the host's output rectangle as large as the tile or smaller.
TEST_F(ComposeFixture, AWholeTileStoresWhatEachPixelComposedAloneStores) {
    static const float Values[] = {-0.5f, 0.0f, 0.001f, 0.25f, 0.5f, 0.7f, 0.99f, 0.995f, 0.9931f,
                                    1.0f,  1.0001f, 1.2f, 1.5f, 3.0f, 70000.0f};
    constexpr int32_t Count = sizeof Values / sizeof Values[0];
    struct Case {
        int32_t depth;
        bool rgb;
        Rect16 outRect;  // relative to the tile
        OSType host;
        bool masked;     // a selection the host hands over: each pixel is blended with it
    };
    const Case cases[] = {
        {8, true, Rect16{0, 0, 9, 13}, PhotoshopSignature, false},
        {8, false, Rect16{0, 0, 9, 13}, PhotoshopSignature, false},
        {16, true, Rect16{0, 0, 9, 13}, PhotoshopSignature, false},
        {16, false, Rect16{0, 0, 9, 13}, PhotoshopSignature, false},
        {8, true, Rect16{0, 0, 7, 10}, PhotoshopSignature, false},   // the host's rectangle is smaller
        {8, true, Rect16{0, 0, 9, 13}, AffinitySignature, true},    // that host blends the selection itself
        {8, true, Rect16{0, 0, 9, 13}, PhotoshopSignature, true},
        {32, true, Rect16{0, 0, 9, 13}, PhotoshopSignature, false},
    };
    const VRect tile{40000, 70000, 40009, 70013};  // 9 rows, 13 columns, beyond 16-bit coordinates
    const int32_t stride = 15, cellRows = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << (c.rgb ? " rgb " : " gray ") << c.outRect.bottom << "x"
                                        << c.outRect.right << (c.masked ? " masked" : ""));
        std::vector<RenderCell> cells(static_cast<size_t>(stride) * cellRows);
        for (size_t i = 0; i < cells.size(); ++i)
            for (int k = 0; k < 4; ++k) cells[i].colour[k] = Values[(i * (k + 3) + k * 5 + i / 7) % Count];
        RenderContext context{};
        JobRecord job = JobOverCells(&context, cells, tile, stride, cellRows);

        UseHost(c.depth, c.rgb, true);
        const int32_t sampleBytes = c.depth / 8, pixelBytes = record.planes * sampleBytes;
        const int32_t hostRowBytes = 14 * pixelBytes + 2 * sampleBytes;  // rows wider than the tile
        std::vector<uint8_t> source(static_cast<size_t>(hostRowBytes) * 9);
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + 11);
        if (c.depth == 32)
            for (size_t i = 0; i + 4 <= source.size(); i += 4) {
                const float v = static_cast<float>(i % 97) / 97.0f;
                std::memcpy(&source[i], &v, 4);
            }
        std::vector<uint8_t> selection(static_cast<size_t>(13) * 9);
        for (size_t i = 0; i < selection.size(); ++i) selection[i] = static_cast<uint8_t>(i * 53);
        record.inData = source.data();
        record.inRowBytes = record.outRowBytes = hostRowBytes;
        record.outRect = c.outRect;
        record.hostSig = c.host;
        record.haveMask = c.masked ? 1 : 0;
        record.maskData = c.masked ? selection.data() : nullptr;
        record.maskRowBytes = 13;

        std::vector<uint8_t> each(static_cast<size_t>(hostRowBytes) * 9, Untouched);
        record.outData = each.data();
        FillPixelFormat(&job.jobTemplate.pixelFormat);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x) {
                const RenderCell& cell = cells[static_cast<size_t>(y - tile.top + 1) * stride + (x - tile.left + 1)];
                float colour[4] = {cell.colour[0], cell.colour[1], cell.colour[2], cell.colour[3]};
                ComposeOutputPixel(x, y, colour, &job.jobTemplate, nullptr);
            }

        std::vector<uint8_t> whole(each.size(), Untouched);
        record.outData = whole.data();
        WriteBackTile(&job);
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], each[i]) << "row " << i / hostRowBytes << ", byte " << i % hostRowBytes;
    }
}

}  // namespace
