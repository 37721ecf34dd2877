// Steps over the distance and flow fields: unit vectors, the min-max stretch, unreached marks
// and the merge of two distance fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editions/e/FillAnalysis.h"
#include "extras/FieldSteps.h"
#include "tests/engine/fields/PlaneFixture.h"

namespace {

// Used as a vector component to check that a NaN input is treated like a zero-length vector.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Zero-length vectors, negative zero and NaN components all come out as (-1, 0) rather than a
// division by zero.
TEST(FieldSteps, NormalizeVectorFieldGivesUnitVectorsAndMinusOneForNone) {
    struct Case {
        float x, y;
        float ux, uy;
    };
    const Case cases[] = {
        {3.0f, 4.0f, 0.6f, 0.8f},
        {0.0f, 0.0f, -1.0f, 0.0f},
        {-0.0f, 0.0f, -1.0f, 0.0f},
        {0.0f, -2.5f, 0.0f, -1.0f},
        {NaN, 1.0f, -1.0f, 0.0f},
    };
    // One row with one pixel per case, so case i sits at column i of both planes.
    ImagePtr x = MakeFloat(5, 1);
    ImagePtr y = MakeFloat(5, 1);
    for (int32_t i = 0; i < 5; ++i) {
        SetFloat(i, 0, x.get(), 0, cases[i].x);
        SetFloat(i, 0, y.get(), 0, cases[i].y);
    }
    NormalizeVectorField(x.get(), y.get());
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(GetFloat(i, 0, x.get(), 0), cases[i].ux) << i;
        EXPECT_FLOAT_EQ(GetFloat(i, 0, y.get(), 0), cases[i].uy) << i;
    }
}

// The ramp runs from -2 to 6, a range of 8, so each value v becomes (v + 2) / 8; at x = 4, y = 1
// the value 6 becomes 1.
TEST(FieldSteps, NormaliseMinMaxStretchesOntoTheUnitRange) {
    ImagePtr ramp = MakeFloat(5, 2);
    FillLevel(ramp.get(), 0, [](int32_t x, int32_t y) { return -2.0f + static_cast<float>(x) + 4.0f * y; });
    NormaliseMinMax(ramp.get());
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_FLOAT_EQ(GetFloat(x, y, ramp.get(), 0), (static_cast<float>(x) + 4.0f * y) / 8.0f) << x << "," << y;
    // A constant: its value taken off with a factor of 1, never a division by 0.
    ImagePtr constant = MakeFloat(3, 3);
    FillLevel(constant.get(), 0, [](int32_t, int32_t) { return 6.5f; });
    NormaliseMinMax(constant.get());
    // Compared by bit pattern, so the result must be +0 and not -0.
    for (float v : ReadLevel(constant.get(), 0)) EXPECT_EQ(Bits(v), Bits(0.0f));
}

// Both signs of zero become DistanceUnset, while a tiny non-zero value and a negative one stay as
// they were.
TEST(FieldSteps, ReplaceZerosWithUnsetTakesEitherSignOfZero) {
    ImagePtr plane = MakeFloat(4, 1);
    const float values[4] = {0.0f, -0.0f, 1e-30f, -2.0f};
    for (int32_t x = 0; x < 4; ++x) SetFloat(x, 0, plane.get(), 0, values[x]);
    ReplaceZerosWithUnset(plane.get());
    const float expected[4] = {DistanceUnset, DistanceUnset, 1e-30f, -2.0f};
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(GetFloat(x, 0, plane.get(), 0), expected[x]) << x;
}

// Columns 0 and 2 hold +0 and -0 and take the second distance and direction; column 1 holds 4 and
// keeps the first.
TEST(FieldSteps, MergeWhereZeroTakesTheSecondDistanceAndItsDirectionWhereTheFirstWasZero) {
    ImagePtr d = MakeFloat(3, 1), x = MakeFloat(3, 1), y = MakeFloat(3, 1);
    ImagePtr d2 = MakeFloat(3, 1), x2 = MakeFloat(3, 1), y2 = MakeFloat(3, 1);
    const float first[3] = {0.0f, 4.0f, -0.0f};
    for (int32_t i = 0; i < 3; ++i) {
        SetFloat(i, 0, d.get(), 0, first[i]);
        SetFloat(i, 0, x.get(), 0, 1.0f);
        SetFloat(i, 0, y.get(), 0, 2.0f);
        SetFloat(i, 0, d2.get(), 0, 10.0f + i);
        SetFloat(i, 0, x2.get(), 0, -1.0f);
        SetFloat(i, 0, y2.get(), 0, -2.0f);
    }
    MergeWhereZero(d.get(), x.get(), y.get(), x2.get(), y2.get(), d2.get());
    const float expectX[3] = {-1.0f, 1.0f, -1.0f};
    const float expectY[3] = {-2.0f, 2.0f, -2.0f};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(GetFloat(i, 0, d.get(), 0), 10.0f + i) << i;
        EXPECT_EQ(GetFloat(i, 0, x.get(), 0), expectX[i]) << i;
        EXPECT_EQ(GetFloat(i, 0, y.get(), 0), expectY[i]) << i;
    }
}

// A null argument makes each routine return without writing; the plane starts at zero and must
// stay so.
TEST(FieldSteps, MissingImagesChangeNothing) {
    ImagePtr plane = MakeFloat(2, 2);
    NormalizeVectorField(plane.get(), nullptr);
    NormalizeVectorField(nullptr, plane.get());
    NormaliseMinMax(nullptr);
    ReplaceZerosWithUnset(nullptr);
    // The distance plane here is all zeros, so with every image present a merge would write; only
    // the null x image stops it.
    MergeWhereZero(plane.get(), nullptr, plane.get(), plane.get(), plane.get(), plane.get());
    for (float v : ReadLevel(plane.get(), 0)) EXPECT_EQ(v, 0.0f);
}

}  // namespace
