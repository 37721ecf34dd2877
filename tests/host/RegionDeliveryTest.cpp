// What advanceState hands the module: the requested rectangle and planes of the layer, edge
// pixels replicated beyond the layer for padding -1, and the 16- or 32-bit rectangle fields.
// Every test of the modules trusts this delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "host/FilterHost.h"

namespace {

// Copies a field of the packed record: gtest would bind a reference to a misaligned pointer.
template <typename T>
T Read(T value) {
    return value;
}

// A sample value that tells where it came from.
double Pattern(int32_t x, int32_t y, int32_t p, int32_t depth) {
    // The weights 7, 13 and 61 give neighbouring pixels and planes different values, and % 251
    // keeps every value below 251 so it fits 8 bits: x=1,y=0,p=0 gives 7, while x=0,y=0,p=1 gives
    // 61.
    const int32_t v = (x * 7 + y * 13 + p * 61) % 251;
    // Each depth gets its own scale so a sample fits that depth: v=10 gives 10 at 8 bits, 1000 at
    // 16 bits and 0.0390625 at 32 bits.
    return depth == 32 ? v / 256.0 : depth == 16 ? v * 100 : v;
}

HostDocument PatternDocument(int32_t w, int32_t h, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < doc.Planes(); ++p) doc.SetSample(x, y, p, Pattern(x, y, p, depth));
    return doc;
}

// Finds a sample at row*rowBytes plus (col*pixelSamples+plane) samples of depth/8 bytes, e.g. row
// 1, col 2, plane 1 with 4 samples of 8 bits and rowBytes 2048 is byte 2048+9 = 2057.
double BufferSample(const void* data, int32_t rowBytes, int32_t pixelSamples, int32_t depth, int32_t col, int32_t row,
                    int32_t plane) {
    const uint8_t* p = static_cast<const uint8_t*>(data) + static_cast<size_t>(row) * rowBytes +
                       (static_cast<size_t>(col) * pixelSamples + plane) * (depth / 8);
    if (depth == 8) return *p;
    if (depth == 16) {
        // memcpy reads the wider samples without needing the buffer to be aligned for them.
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The rectangle goes into the 16-bit fields, so any coordinate is cut to int16_t; the output side
// asks for the single pixel at the origin with the same planes and padding.
void Request(FilterRecord& r, const VRect& in, int16_t lo, int16_t hi, int16_t padding) {
    r.inRect = Rect16{static_cast<int16_t>(in.top), static_cast<int16_t>(in.left), static_cast<int16_t>(in.bottom),
                      static_cast<int16_t>(in.right)};
    r.inLoPlane = lo;
    r.inHiPlane = hi;
    r.inputPadding = padding;
    r.outRect = Rect16{0, 0, 1, 1};
    r.outLoPlane = lo;
    r.outHiPlane = hi;
    r.outputPadding = padding;
}

TEST(RegionDelivery, LastTileOfA600By300LayerRepeatsTheLastColumn) {
    HostDocument doc = PatternDocument(600, 300, true, 8);
    FilterHost host(doc);
    // Columns 512..1023 of a 600-wide layer: only 88 exist, so buffer column 87 is layer column
    // 599 and every column from 88 on should repeat it.
    Request(host.Record(), VRect{0, 512, 300, 1024}, 0, 3, -1);
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    const FilterRecord& r = host.Record();
    ASSERT_NE(Read(r.inData), nullptr);
    // 512 pixels of 4 one-byte planes with no row slack.
    EXPECT_EQ(r.inRowBytes, 512 * 4);
    EXPECT_EQ(Read(r.maskData), nullptr);  // no selection, no mask buffer
    for (int32_t row : {0, 150, 299})
        for (int32_t col : {0, 87, 88, 300, 511})
            for (int32_t p = 0; p < 4; ++p)
                EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 4, 8, col, row, p),
                          Pattern(std::min(512 + col, 599), row, p, 8))
                    << col << "," << row << " plane " << p;
    // The log keeps the request as the module made it, columns beyond the layer included.
    ASSERT_EQ(host.log.requests.size(), 1u);
    const AdvanceRequest& q = host.log.requests[0];
    EXPECT_EQ(q.inRect.left, 512);
    EXPECT_EQ(q.inRect.right, 1024);
    EXPECT_EQ(q.inputPadding, -1);
    EXPECT_FALSE(q.fromAdvanceState);
}

TEST(RegionDelivery, ReplicatesEdgesOnEverySide) {
    HostDocument doc = PatternDocument(5, 4, false, 16);
    FilterHost host(doc);
    // Nine rows from -2 and twelve columns from -3 around a 5x4 layer, so the buffer has padding
    // on all four sides.
    Request(host.Record(), VRect{-2, -3, 7, 9}, 0, 1, -1);
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    const FilterRecord& r = host.Record();
    for (int32_t row = 0; row < 9; ++row)
        for (int32_t col = 0; col < 12; ++col) {
            // Buffer positions map back by the rectangle's origin, then clamp: col 0 is x -3 and
            // becomes 0, col 11 is x 8 and becomes 4, row 8 is y 6 and becomes 3.
            const int32_t x = std::clamp(col - 3, 0, 4), y = std::clamp(row - 2, 0, 3);
            EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 2, 16, col, row, 0), Pattern(x, y, 0, 16));
            EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 2, 16, col, row, 1), Pattern(x, y, 1, 16));
        }
}

struct PlaneCase {
    bool rgb;
    int32_t depth;
    int16_t lo, hi;
};

class PlaneRanges : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneRanges, DeliverOnlyTheRequestedPlanesInterleaved) {
    const PlaneCase c = GetParam();
    HostDocument doc = PatternDocument(40, 30, c.rgb, c.depth);
    HostSettings settings;
    settings.extraRowBytes = 12;  // rows are not assumed packed
    FilterHost host(doc, settings);
    // Columns 5..36 and rows 3..19 give a 32 by 17 buffer.
    Request(host.Record(), VRect{3, 5, 20, 37}, c.lo, c.hi, -1);
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    const FilterRecord& r = host.Record();
    const int32_t n = c.hi - c.lo + 1;
    // For RGBA at 16 bits with planes 2..3, n is 2, so a row is 32*2*2+12 = 140 bytes.
    EXPECT_EQ(r.inRowBytes, 32 * n * (c.depth / 8) + 12);
    EXPECT_EQ(r.inColumnBytes, n * (c.depth / 8));
    EXPECT_EQ(r.inPlaneBytes, c.depth / 8);
    for (int32_t row = 0; row < 17; row += 4)
        for (int32_t col = 0; col < 32; col += 3)
            for (int32_t k = 0; k < n; ++k)
                EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, n, c.depth, col, row, k),
                          Pattern(col + 5, row + 3, c.lo + k, c.depth));
}

INSTANTIATE_TEST_SUITE_P(Host, PlaneRanges,
                         ::testing::Values(PlaneCase{true, 8, 0, 3}, PlaneCase{true, 8, 1, 2}, PlaneCase{true, 8, 3, 3},
                                           PlaneCase{true, 16, 2, 3}, PlaneCase{true, 32, 0, 2},
                                           PlaneCase{false, 8, 0, 1}, PlaneCase{false, 16, 1, 1},
                                           PlaneCase{false, 32, 0, 1}));

TEST(RegionDelivery, RejectsPlaneRangesOutsideTheLayer) {
    HostDocument doc = PatternDocument(8, 8, false, 8);
    FilterHost host(doc);
    // A gray+alpha layer has planes 0 and 1 only: {0,2} reaches past them, {-1,0} starts below
    // them and {1,0} is inverted.
    for (auto range : {std::pair<int16_t, int16_t>{0, 2}, {-1, 0}, {1, 0}}) {
        Request(host.Record(), VRect{0, 0, 8, 8}, range.first, range.second, -1);
        EXPECT_EQ(host.DeliverRequestedRegions(), paramErr);
        EXPECT_EQ(Read(host.Record().inData), nullptr);
    }
}

TEST(RegionDelivery, PaddingValuesAndOutOfBoundsRequests) {
    HostDocument doc = PatternDocument(4, 4, true, 8);
    FilterHost host(doc);
    FilterRecord& r = host.Record();
    Request(r, VRect{0, 2, 1, 6}, 0, 3, 77);  // two pixels inside, two beyond the right edge
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    // Buffer column 1 is layer column 3, the last real one; columns 2 and 3 lie beyond it and hold
    // the padding value.
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 4, 8, 1, 0, 2), Pattern(3, 0, 2, 8));
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 4, 8, 2, 0, 0), 77);
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 4, 8, 3, 0, 3), 77);

    Request(r, VRect{0, 2, 1, 6}, 0, 3, -3);  // the interface's default: an error beyond the layer
    EXPECT_EQ(host.DeliverRequestedRegions(), paramErr);
    Request(r, VRect{0, 0, 4, 4}, 0, 3, -3);  // but fine inside it
    EXPECT_EQ(host.DeliverRequestedRegions(), noErr);

    host.Settings().supportsPadding = false;  // a host without padding treats every request as -3
    Request(r, VRect{0, 2, 1, 6}, 0, 3, -1);
    EXPECT_EQ(host.DeliverRequestedRegions(), paramErr);
}

TEST(RegionDelivery, SixteenBitPaddingValueIsScaled) {
    HostDocument doc = PatternDocument(2, 2, false, 16);
    FilterHost host(doc);
    FilterRecord& r = host.Record();
    // Columns 0..2 of a 2-wide layer, so buffer column 2 holds the padding value 255 scaled into
    // the 16-bit range.
    Request(r, VRect{0, 0, 1, 3}, 0, 1, 255);
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 2, 16, 2, 0, 1), 32768);
}

TEST(RegionDelivery, EmptyRectanglesGiveNoBuffers) {
    HostDocument doc = PatternDocument(4, 4, true, 8);
    // The full mask turns on a selection, yet the empty rectangles below still give no mask
    // buffer.
    doc.mask.assign(16, 255);
    FilterHost host(doc);
    FilterRecord& r = host.Record();
    r.inRect = Rect16{0, 0, 5, 0};  // zero width
    r.outRect = Rect16{2, 2, 1, 3};  // inverted
    r.maskRect = Rect16{0, 0, 0, 0};
    EXPECT_FALSE(host.RegionsRequested());
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    EXPECT_EQ(Read(r.inData), nullptr);
    EXPECT_EQ(Read(r.outData), nullptr);
    EXPECT_EQ(Read(r.maskData), nullptr);
}

TEST(RegionDelivery, MaskRegionReplicatesTheSelection) {
    HostDocument doc = PatternDocument(3, 2, true, 8);
    // Row 0 of the 3x2 mask is 10,20,30 and row 1 is 40,50,60.
    doc.mask = {10, 20, 30, 40, 50, 60};
    FilterHost host(doc);
    FilterRecord& r = host.Record();
    // A mask on the document should switch on haveMask and the filter case with a selection.
    EXPECT_EQ(r.haveMask, 1);
    EXPECT_EQ(r.filterCase, filterCaseEditableTransparencyWithSelection);
    // Rows 1..2 and columns 1..4: row 1 gives 50,60 then repeats 60, and row 2 lies below the
    // layer so it repeats row 1.
    r.maskRect = Rect16{1, 1, 3, 5};
    r.maskPadding = -1;
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    ASSERT_NE(Read(r.maskData), nullptr);
    const uint8_t* m = static_cast<const uint8_t*>(r.maskData);
    const uint8_t expected[2][4] = {{50, 60, 60, 60}, {50, 60, 60, 60}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(m[row * r.maskRowBytes + col], expected[row][col]);
}

TEST(RegionDelivery, WholeSamplingRatesStepThroughTheLayer) {
    HostDocument doc = PatternDocument(20, 20, true, 8);
    FilterHost host(doc);
    FilterRecord& r = host.Record();
    Request(r, VRect{1, 2, 4, 6}, 0, 3, -1);
    // 2.0 in 16.16 fixed point; the rectangle counts in sampled pixels, so buffer col 1, row 2 is
    // layer ((2+1)*2, (1+2)*2) = (6, 6).
    r.inputRate = 2 << 16;
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 4, 8, 1, 2, 0), Pattern(6, 6, 0, 8));
    r.inputRate = 3 << 15;  // 1.5: not offered (integral sampling only)
    EXPECT_EQ(host.DeliverRequestedRegions(), paramErr);
}

TEST(RectangleFields, SixteenBitFieldsUntilTheModuleOptsIn) {
    HostDocument doc = PatternDocument(40000, 2, false, 8);
    FilterHost host(doc);
    FilterRecord& r = host.Record();
    BigDocumentStruct& big = host.BigDocument();
    ASSERT_EQ(Read(r.bigDocumentData), &big);
    // The 16-bit fields stop at 32767, and the big-document block has the true width.
    EXPECT_EQ(r.imageSize.h, 32767);  // the 16-bit fields cannot say 40,000
    EXPECT_EQ(r.filterRect.right, 32767);
    EXPECT_EQ(big.imageSize32.h, 40000);
    EXPECT_EQ(big.filterRect32.right, 40000);
    EXPECT_EQ(big.wholeSize32.h, 40000);

    // 16-bit fields are read sign-extended: -1 is left of the layer, not 65535.
    r.inRect = Rect16{0, -1, 1, 1};
    r.inLoPlane = 0;
    r.inHiPlane = 1;
    r.inputPadding = -1;
    // This 32-bit rectangle is set but ignored until the module opts in, so the 16-bit one from -1
    // to 1 is used first and its column 0 repeats layer column 0.
    big.inRect32 = VRect{0, 39990, 2, 40010};
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    EXPECT_EQ(host.log.requests.back().inRect.left, -1);
    EXPECT_FALSE(host.log.requests.back().used32BitCoordinates);
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 2, 8, 0, 0, 0), Pattern(0, 0, 0, 8));

    big.PluginUsing32BitCoordinates = 1;
    ASSERT_EQ(host.DeliverRequestedRegions(), noErr);
    EXPECT_TRUE(host.log.requests.back().used32BitCoordinates);
    // Columns 39990..40009 give 20 pixels of 2 one-byte planes.
    EXPECT_EQ(r.inRowBytes, 20 * 2);
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 2, 8, 5, 1, 0), Pattern(39995, 1, 0, 8));
    // Buffer column 15 is layer column 40005, past the 40000-wide layer, so it repeats column
    // 39999.
    EXPECT_EQ(BufferSample(r.inData, r.inRowBytes, 2, 8, 15, 1, 1), Pattern(39999, 1, 1, 8));
}

TEST(RectangleFields, NoBigDocumentBlockWhenTheHostHasNone) {
    HostDocument doc = PatternDocument(10, 10, true, 8);
    HostSettings settings;
    settings.hasBigDocument = false;
    FilterHost host(doc, settings);
    // Without the block the module has only the 16-bit fields, and delivery still works.
    EXPECT_EQ(Read(host.Record().bigDocumentData), nullptr);
    host.Record().inRect = Rect16{0, 0, 2, 2};
    host.Record().inHiPlane = 3;
    EXPECT_EQ(host.DeliverRequestedRegions(), noErr);
    // Two RGBA pixels of one byte per plane make 8 bytes.
    EXPECT_EQ(host.Record().inRowBytes, 8);
}

}  // namespace
