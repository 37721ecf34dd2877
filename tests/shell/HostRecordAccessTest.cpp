// Rectangle rules of the host record: 16-bit fields sign-extend on reading and keep the low
// 16 bits on writing; the big-document block is used only once the module opted in.
#include <gtest/gtest.h>

#include <cstdint>

#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"

namespace {

// The module's hostRecord and hostResult point at the fixture's own members for each test and are
// cleared afterwards, so the accessors work only on this record.
struct RecordFixture : ::testing::Test {
    FilterRecord record{};
    BigDocumentStruct big{};
    int16_t result = 0;
    void SetUp() override {
        hostRecord = &record;
        hostResult = &result;
    }
    void TearDown() override {
        hostRecord = nullptr;
        hostResult = nullptr;
    }
};

TEST_F(RecordFixture, SixteenBitRectanglesSignExtend) {
    // The expectations show the braces give top, left, bottom, right. The -1 reads back as -1
    // rather than 65535.
    record.filterRect = Rect16{-1, 2, 300, -32768};
    VRect r = HostFilterRect();
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(r.right, -32768);
}

TEST_F(RecordFixture, SixteenBitSettersKeepLowBits) {
    // 70000 − 65536 = 4464, and 65536 keeps low bits 0, so the setter truncates to 16 bits and
    // does not clamp.
    SetHostInRect(VRect{70000, 0, 70001, 65536});
    EXPECT_EQ(record.inRect.top, 4464);
    EXPECT_EQ(record.inRect.bottom, 4465);
    EXPECT_EQ(record.inRect.right, 0);
}

TEST_F(RecordFixture, BigDocumentUsedOnlyWhenOptedIn) {
    record.bigDocumentData = &big;
    record.outRect = Rect16{1, 2, 3, 4};
    big.outRect32 = VRect{100000, 200000, 300000, 400000};

    struct Case {
        int32_t optIn;
        int32_t expectedTop;
    } cases[] = {{0, 1}, {1, 100000}};
    for (const Case& c : cases) {
        big.PluginUsing32BitCoordinates = c.optIn;
        EXPECT_EQ(HostOutRect().top, c.expectedTop) << "optIn " << c.optIn;
    }

    // This runs with PluginUsing32BitCoordinates still 1, left over from the loop's last case.
    SetHostMaskRect(VRect{-5, 70000, 5, 80000});
    EXPECT_EQ(big.maskRect32.left, 70000);
    EXPECT_EQ(record.maskRect.left, 0);  // the 16-bit field is left alone
    // VPoint's braces give v then h, because h reads back as 50000.
    big.floatCoord32 = VPoint{40000, 50000};
    EXPECT_EQ(HostFloatCoord().h, 50000);
}

// Is8 needs depth 8 with an 8-bit mode, and Is16 needs depth 16 with a 16-bit mode. Is32 holds for
// the 32-bit modes even at depth 0, and for RGBColor at depth 32.
TEST_F(RecordFixture, DepthPredicates) {
    struct Case {
        int16_t mode;
        int32_t depth;
        bool is8, is16, is32;
    } cases[] = {
        {plugInModeRGBColor, 8, true, false, false},  {plugInModeGrayScale, 16, false, false, false},
        {plugInModeRGB48, 16, false, true, false},    {plugInModeGray16, 8, false, false, false},
        {plugInModeRGBColor, 32, false, false, true}, {plugInModeGray32, 0, false, false, true},
        {plugInModeRGB96, 32, false, false, true},
    };
    for (const Case& c : cases) {
        record.imageMode = c.mode;
        record.depth = c.depth;
        EXPECT_EQ(Is8BitImage(), c.is8) << c.mode << "/" << c.depth;
        EXPECT_EQ(Is16BitImage(), c.is16) << c.mode << "/" << c.depth;
        EXPECT_EQ(Is32BitImage(), c.is32) << c.mode << "/" << c.depth;
    }
}

TEST_F(RecordFixture, RequestAllPlanesFillsTheRequest) {
    record.planes = 4;
    // Both high planes become planes − 1 = 3. The factor 2 becomes 2 × 65536 = 131072, and the
    // padding is stored as given.
    RequestAllPlanes(2, -1);
    EXPECT_EQ(record.inHiPlane, 3);
    EXPECT_EQ(record.outHiPlane, 3);
    EXPECT_EQ(record.inputRate, 2 * 65536);
    EXPECT_EQ(record.maskRate, 2 * 65536);
    EXPECT_EQ(record.maskPadding, -1);

    // The rate is 16.16 fixed point: only the factor's low 16 bits reach it.
    RequestAllPlanes(0x10003, 0);
    EXPECT_EQ(record.inputRate, 3 * 65536);
    EXPECT_EQ(record.maskRate, 3 * 65536);
    // 0x8000 shifted into the high half sets the sign bit, which gives INT32_MIN.
    RequestAllPlanes(0x8000, 0);
    EXPECT_EQ(record.inputRate, INT32_MIN);
}

// MakeVRect takes left, top, right, bottom, whereas the VRect braces give top, left, bottom,
// right. A rectangle counts as empty when either its height or its width is zero.
TEST(VRectHelpers, ArgumentOrderAndEmptiness) {
    VRect r;
    MakeVRect(&r, 1, 2, 3, 4);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(r.right, 3);
    EXPECT_TRUE(IsVRectEmpty(VRect{0, 0, 5, 0}));
    EXPECT_TRUE(IsVRectEmpty(VRect{5, 0, 5, 1}));
    EXPECT_FALSE(IsVRectEmpty(VRect{0, 0, 1, 1}));
    VRect moved;
    // The offset adds 10 across and −1 down, so left goes 1 → 11, right 3 → 13, and top 2 → 1.
    OffsetVRect(&moved, r, 10, -1);
    EXPECT_EQ(moved.left, 11);
    EXPECT_EQ(moved.right, 13);
    EXPECT_EQ(moved.top, 1);
    SetVRect(nullptr, 0, 0, 1, 1);  // tolerated
}

}  // namespace
