// The rectangle routines in both widths, the Windows conversions and the colour reference.
#include <gtest/gtest.h>

#include <climits>

#include "extras/Rectangles.h"

namespace {

bool Same(const VRect& a, const VRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
::testing::AssertionResult VRectIs(const VRect& r, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    if (Same(r, VRect{top, left, bottom, right})) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right
                                         << "} != {" << top << ", " << left << ", " << bottom << ", " << right << "}";
}
::testing::AssertionResult Rect16Is(const Rect16& r, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    if (r.top == top && r.left == left && r.bottom == bottom && r.right == right) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right
                                         << "} != {" << top << ", " << left << ", " << bottom << ", " << right << "}";
}

int32_t Pack(int16_t v, int16_t h) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(h)) << 16 | static_cast<uint16_t>(v));
}

TEST(VRectRoutines, TouchingRectanglesIntersectDegenerateButSectToZeros) {
    const VRect a{0, 0, 10, 10};
    const VRect b{0, 10, 10, 20};  // shares the column x = 10 only as a boundary
    VRect out;
    IntersectVRect(&out, a, b);
    EXPECT_TRUE(VRectIs(out, 0, 10, 10, 10));
    SectVRect(&out, a, b);
    EXPECT_TRUE(VRectIs(out, 0, 0, 0, 0));
    SectVRect(&out, a, VRect{5, 5, 15, 15});
    EXPECT_TRUE(VRectIs(out, 5, 5, 10, 10));
    UnionVRect(&out, a, b);
    EXPECT_TRUE(VRectIs(out, 0, 0, 10, 20));
}

TEST(VRectRoutines, OutputMayBeAnInput) {
    VRect a{2, 3, 12, 13};
    IntersectVRect(&a, a, VRect{5, 0, 20, 8});
    EXPECT_TRUE(VRectIs(a, 5, 3, 12, 8));
    CentreVRectOn(&a, a, VRect{0, 0, 100, 100});
    EXPECT_TRUE(VRectIs(a, 47, 48, 54, 53));
}

TEST(VRectRoutines, MovesSizesAndLimits) {
    VRect out;
    MoveVRectTo(&out, VRect{10, 20, 40, 70}, -5, 7);
    EXPECT_TRUE(VRectIs(out, -5, 7, 25, 57));
    VRectAtOrigin(&out, VRect{10, 20, 40, 70});
    EXPECT_TRUE(VRectIs(out, 0, 0, 30, 50));
    SizeVRect(&out, VRect{10, 20, 40, 70}, 3, 4);
    EXPECT_TRUE(VRectIs(out, 10, 20, 14, 23));
    LimitVRectSize(&out, VRect{0, 0, 5, 100}, VRect{10, 20, 40, 70});
    EXPECT_TRUE(VRectIs(out, 10, 20, 15, 70));
    // Odd sizes centre by integer halves.
    CentreVRectOn(&out, VRect{0, 0, 3, 5}, VRect{10, 10, 21, 20});
    EXPECT_TRUE(VRectIs(out, 14, 13, 17, 18));
}

TEST(VRectRoutines, ShiftInsideChecksLeftRightTopBottomInThatOrder) {
    VRect out;
    // Wider and higher than the bounds: it ends flush right and bottom, its left and top
    // beyond the bounds.
    ShiftVRectInside(&out, VRect{-10, -10, 40, 40}, 0, 0, 30, 30);
    EXPECT_TRUE(VRectIs(out, -20, -20, 30, 30));
    // Fits: moved in from the left and from below without resizing.
    ShiftVRectInside(&out, VRect{25, -5, 35, 5}, 0, 0, 30, 30);
    EXPECT_TRUE(VRectIs(out, 20, 0, 30, 10));
    // Already inside: unchanged.
    ShiftVRectInside(&out, VRect{1, 2, 3, 4}, 0, 0, 30, 30);
    EXPECT_TRUE(VRectIs(out, 1, 2, 3, 4));
}

TEST(VRectRoutines, InsetsAndScales) {
    VRect out;
    InsetVRectBy(&out, VRect{0, 0, 100, 200}, -3, 4);  // dh sign-extended
    EXPECT_TRUE(VRectIs(out, 4, -3, 96, 203));
    VRect r{0, 0, 100, 200};
    InsetVRect32(&r, 70000, -70000);
    EXPECT_TRUE(VRectIs(r, -70000, 70000, 70100, -69800));
}

TEST(VRectRoutines, ScaleIsWideAndTakesDenZeroAsOne) {
    struct Case {
        VRect rect;
        int32_t num, den;
        VRect expected;
    };
    const Case cases[] = {
        {{0, 0, 2000000, 2000000}, 3, 4, {0, 0, 1500000, 1500000}},  // the product passes 32 bits
        {{-7, 7, 10, 20}, 3, 0, {-21, 21, 30, 60}},                  // den 0 multiplies by num
        {{-7, 7, 10, 20}, 1, 2, {-3, 3, 5, 10}},                     // truncated toward zero
        {{2000000, -2000000, 2000000, 2000000}, -1000, -1000, {2000000, -2000000, 2000000, 2000000}},
    };
    for (const Case& c : cases) {
        VRect r = c.rect;
        ScaleVRect32(&r, c.num, c.den);
        EXPECT_TRUE(Same(r, c.expected)) << c.num << "/" << c.den;
    }
}

TEST(Rect16Routines, PointOnTheRightAndBottomEdgeIsInside) {
    const Rect16 r = MakeRect16(10, 20, 30, 40);  // top, left, bottom, right
    struct Case {
        int16_t v, h;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {30, 40, true}, {30, 20, true}, {20, 40, true},
                          {31, 30, false}, {20, 41, false}, {9, 30, false}, {20, 19, false}};
    for (const Case& c : cases) EXPECT_EQ(PtInRect16(Pack(c.v, c.h), &r), c.inside) << c.v << "," << c.h;
    EXPECT_FALSE(PtInRect16(Pack(20, 30), nullptr));
    // v is the low half: the same numbers swapped name another point.
    const Rect16 wide = MakeRect16(0, 0, 5, 100);
    EXPECT_TRUE(PtInRect16(Pack(2, 90), &wide));
    EXPECT_FALSE(PtInRect16(Pack(90, 2), &wide));
}

TEST(Rect16Routines, EmptinessAndSections) {
    EXPECT_TRUE(IsEmptyRect16(MakeRect16(0, 5, 10, 5)));  // zero width
    EXPECT_TRUE(IsEmptyRect16(MakeRect16(10, 0, 10, 5)));
    EXPECT_FALSE(IsEmptyRect16(MakeRect16(0, 0, 1, 1)));

    Rect16 out = MakeRect16(1, 1, 1, 1);
    EXPECT_FALSE(SectRect16(MakeRect16(0, 0, 10, 10), MakeRect16(0, 10, 10, 20), &out));
    EXPECT_TRUE(Rect16Is(out, 0, 0, 0, 0));
    EXPECT_TRUE(SectRect16(MakeRect16(0, 0, 10, 10), MakeRect16(5, -5, 20, 7), &out));
    EXPECT_TRUE(Rect16Is(out, 5, 0, 10, 7));

    Rect16 a = MakeRect16(0, 0, 10, 10);
    IntersectRect16(&a, MakeRect16(0, 10, 10, 20));
    EXPECT_TRUE(Rect16Is(a, 0, 10, 10, 10));  // degenerate, not cleared
    Rect16 b = MakeRect16(-3, 4, 5, 6);
    UnionRect16Into(MakeRect16(0, 0, 10, 10), &b);
    EXPECT_TRUE(Rect16Is(b, -3, 0, 10, 10));
    EXPECT_TRUE(Rect16NotInside(MakeRect16(0, 0, 10, 11), MakeRect16(0, 0, 10, 10)));
    EXPECT_FALSE(Rect16NotInside(MakeRect16(1, 1, 9, 9), MakeRect16(0, 0, 10, 10)));
}

TEST(Rect16Routines, SettersCopiesAndTheNullRule) {
    Rect16 r{};
    SetRect16(&r, 1, 2, 3, 4);  // left, top, right, bottom
    EXPECT_TRUE(Rect16Is(r, 2, 1, 4, 3));
    SetRect16(nullptr, 1, 2, 3, 4);
    OffsetRect16(nullptr, 1, 1);
    InsetRect16(nullptr, 1, 1);

    Rect16 c1{}, c2{}, c3{};
    CopyRect16(&r, &c1);
    CopyRect16B(&r, &c2);
    CopyRect16C(&c3, &r);
    EXPECT_TRUE(EqualRect16(c1, r) && EqualRect16(c2, r) && EqualRect16(c3, r));
    EXPECT_FALSE(EqualRect16(r, MakeRect16(2, 1, 4, 4)));

    Rect16 m = MakeRect16(10, 20, 30, 60);
    OffsetRect16(&m, 5, -5);
    EXPECT_TRUE(Rect16Is(m, 5, 25, 25, 65));
    InsetRect16(&m, 2, 3);
    EXPECT_TRUE(Rect16Is(m, 8, 27, 22, 63));
    InsetRect16Alt(&m, -2, -3);
    EXPECT_TRUE(Rect16Is(m, 5, 25, 25, 65));
    MoveRect16To(&m, Point16{-1, 2});
    EXPECT_TRUE(Rect16Is(m, -1, 2, 19, 42));
    SizeRect16(&m, 7, 8);
    EXPECT_TRUE(Rect16Is(m, -1, 2, 7, 9));
}

TEST(Rect16Routines, ArithmeticStaysSixteenBit) {
    Rect16 r = MakeRect16(0, 32000, 10, 32700);
    OffsetRect16(&r, 1000, 0);  // wraps like the host's 16-bit record
    EXPECT_EQ(r.left, static_cast<int16_t>(33000 - 65536));
    EXPECT_EQ(r.right, static_cast<int16_t>(33700 - 65536));

    Rect16 s = MakeRect16(-7, 7, 10, 20);
    ScaleRect16(&s, 3, 0);  // den 0 multiplies by num
    EXPECT_TRUE(Rect16Is(s, -21, 21, 30, 60));
    Rect16 t = MakeRect16(0, 0, 1000, 30000);
    ScaleRect16(&t, 3, 1);  // 90,000 truncated to 16 bits
    EXPECT_EQ(t.right, static_cast<int16_t>(90000 - 65536));
    EXPECT_EQ(t.bottom, 3000);
}

TEST(Rect16Routines, CentreLimitAndPinFollowTheVRectRules) {
    Rect16 a = MakeRect16(0, 0, 3, 5);
    CentreRect16On(&a, MakeRect16(10, 10, 21, 20));
    EXPECT_TRUE(Rect16Is(a, 14, 13, 17, 18));
    Rect16 b = MakeRect16(10, 20, 40, 70);
    LimitRect16Size(MakeRect16(0, 0, 5, 100), &b);
    EXPECT_TRUE(Rect16Is(b, 10, 20, 15, 70));
    Rect16 c = MakeRect16(-10, -10, 40, 40);
    PinRect16Inside(&c, MakeRect16(0, 0, 30, 30));
    EXPECT_TRUE(Rect16Is(c, -20, -20, 30, 30));
    Rect16 d = MakeRect16(25, -5, 35, 5);
    PinRect16Inside(&d, MakeRect16(0, 0, 30, 30));
    EXPECT_TRUE(Rect16Is(d, 20, 0, 30, 10));
}

TEST(Rect16Routines, AngleRunsClockwiseFromStraightUp) {
    struct Case {
        Rect16 rect;
        int16_t v, h;
        uint16_t angle;
    };
    const Rect16 small = MakeRect16(0, 0, 20, 20);       // centre (10, 10)
    const Rect16 large = MakeRect16(0, 0, 400, 400);     // 16-bit products would wrap here
    const Rect16 flat = MakeRect16(0, 0, 100, 400);      // taken as if square
    const Case cases[] = {
        {small, 2, 10, 0},     {small, 10, 18, 90},  {small, 18, 10, 180}, {small, 10, 2, 270},
        {small, 10, 10, 0},    {small, 2, 18, 45},   {small, 18, 18, 135}, {small, 18, 2, 225},
        {small, 2, 2, 315},    {large, 10, 200, 0},  {large, 200, 390, 90}, {large, 390, 200, 180},
        {large, 200, 10, 270}, {large, 50, 350, 45}, {large, 350, 350, 135}, {large, 350, 50, 225},
        {large, 50, 50, 315},  {flat, 0, 400, 45},   {flat, 100, 0, 225},
    };
    for (const Case& c : cases) {
        uint16_t angle = 999;
        AngleInRect16(c.rect, Pack(c.v, c.h), &angle);
        EXPECT_EQ(angle, c.angle) << "v " << c.v << " h " << c.h << " in " << c.rect.right << " x " << c.rect.bottom;
    }
}

TEST(RectConversions, WindowsRectangleOrderAndWidths) {
    VRect v;
    Rect16ToVRect(&v, MakeRect16(-1, -2, 3, 4));
    EXPECT_TRUE(VRectIs(v, -1, -2, 3, 4));

    WinRect w{};
    Rect16ToWinRect(MakeRect16(-1, -2, 3, 4), &w);
    EXPECT_EQ(w.left, -2);
    EXPECT_EQ(w.top, -1);
    EXPECT_EQ(w.right, 4);
    EXPECT_EQ(w.bottom, 3);

    VRectToWinRect(VRect{10, 20, 2000000, 3000000}, &w);
    EXPECT_EQ(w.left, 20);
    EXPECT_EQ(w.top, 10);
    EXPECT_EQ(w.right, 3000000);
    EXPECT_EQ(w.bottom, 2000000);
    WinRectToVRect(w, &v);
    EXPECT_TRUE(VRectIs(v, 10, 20, 2000000, 3000000));

    Rect16 r;
    WinRectToRect16(WinRect{70000, -1, 65536 + 5, 3}, &r);  // the low 16 bits of each side
    EXPECT_TRUE(Rect16Is(r, -1, 70000 - 65536, 3, 5));
}

TEST(RectConversions, ColourReferenceTakesHighBytesAndGivesBackTimes256) {
    ColorRef ref = 0xFFFFFFFFu;
    RgbColorToColorRef(RGBColor{0x12FF, 0x3400, 0xABCD}, &ref);
    EXPECT_EQ(ref, 0x00AB3412u);
    RGBColor colour{};
    ColorRefToRgbColor(0x00AB3412u, &colour);
    EXPECT_EQ(colour.red, 0x1200);
    EXPECT_EQ(colour.green, 0x3400);
    EXPECT_EQ(colour.blue, 0xAB00);
    ColorRefToRgbColor(0xFF0000FFu, &colour);  // the high byte is not a channel
    EXPECT_EQ(colour.red, 0xFF00);
    EXPECT_EQ(colour.blue, 0);
}

}  // namespace
