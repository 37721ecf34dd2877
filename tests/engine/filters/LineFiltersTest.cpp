// The line filters on single lines: box filters of the five types against hand-worked lines
// and against a direct mean of the clamped window, the reciprocal tables over their whole
// range, the recursive Gaussian, the transfer between a level and the line buffer, and lines,
// segments, levels, radii and widths that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/jobs/TilePlan.h"
#include "tests/common/CodePrinting.h"
#include "tests/engine/filters/LineFilterTestKit.h"

namespace {

const char* TypeName(PixelType type) {
    switch (type) {
        case PixelType::PixelTypeGray8: return "gray8";
        case PixelType::PixelTypeGray16: return "gray16";
        case PixelType::PixelTypeRgba8: return "rgba8";
        case PixelType::PixelTypeRgba16: return "rgba16";
        case PixelType::PixelTypeGrayFloat: return "float";
        default: return "other";
    }
}

// Filters the middle line of a three-line level whose lines all hold `in`, through FilterRow
// or FilterColumn over the whole line; the neighbouring lines must stay as they were.
Line FilterMiddleLine(PixelType type, const Line& in, int32_t r1, int32_t r2, bool column) {
    const int32_t length = static_cast<int32_t>(in.size());
    // With column set, the level is 3 wide and `length` tall, so the filtered line is column 1;
    // otherwise it is `length` wide and 3 tall, and row 1 is filtered.
    ImagePtr image = column ? MakeImage(3, length, type) : MakeImage(length, 3, type);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions that
    // return void; the empty line returned below makes the caller's size check fail instead.
    EXPECT_NE(image, nullptr);
    if (!image) return {};
    // All three lines get the same values, so the untouched neighbours have known contents to
    // compare against after the filter.
    for (int32_t line = 0; line < 3; ++line) WriteLine(image.get(), 0, line, column, 0, in);
    // The line buffer is sized from the image, so it is allocated only once the image exists, and
    // it is freed when this function returns.
    LineState holder(image.get());
    // The arguments after the state are the segment's start and end, the level, then r1 pixels
    // before and r2 after each centre; the segment [0, length) covers the whole line.
    if (column)
        FilterColumn(image.get(), 1, &holder.state, 0, length, 0, r1, r2);
    else
        FilterRow(image.get(), 1, &holder.state, 0, length, 0, r1, r2);
    // Rows or columns 0 and 2 must still hold `in`, so the filter wrote only the line it was
    // given.
    EXPECT_EQ(ReadLine(image.get(), 0, 0, column, 0, length), in);
    EXPECT_EQ(ReadLine(image.get(), 0, 2, column, 0, length), in);
    return ReadLine(image.get(), 0, 1, column, 0, length);
}

// Channels 1 to 3 are zero, as GetPixel leaves them for the gray types, so whole pixels can be
// compared.
Line Gray(std::initializer_list<double> values) {
    Line line;
    for (double v : values) line.push_back(Pixel{v, 0, 0, 0});
    return line;
}

// One hand-worked line: `in` filtered with r1 pixels before and r2 after each centre must give
// `out`.
struct BoxCase {
    const char* what;
    PixelType type;
    Line in;
    int32_t r1;
    int32_t r2;
    Line out;
};

TEST(LineFilters, BoxFiltersOnHandWorkedLines) {
    // Traces, with the window clamped at the ends: gray16 {100, 201, 302} with radii (1, 1) gives
    // 401 / 3 = 133, 603 / 3 = 201 and 805 / 3 = 268. Gray16 with (0, 1) gives (65535 + 1) / 2 =
    // 32768, so gray16 has no cap. In the rgba8 case the blue of pixel 1 is (0 + 255) / 2 = 127
    // and each alpha becomes 255. Float {1, 2, 4, 8} gives 4 / 3, 7 / 3, 14 / 3 and 20 / 3.
    const BoxCase cases[] = {
        {"window before the centre", PixelType::PixelTypeGray8, Gray({10, 20, 30}), 1, 0, Gray({10, 15, 25})},
        {"window after the centre", PixelType::PixelTypeGray8, Gray({10, 20, 30}), 0, 1, Gray({15, 25, 30})},
        // 9 = 3 x 3 needs the table's correction step.
        {"sums on exact multiples", PixelType::PixelTypeGray8, Gray({1, 3, 5}), 1, 1, Gray({1, 3, 4})},
        {"gray16 divides", PixelType::PixelTypeGray16, Gray({100, 201, 302}), 1, 1, Gray({133, 201, 268})},
        {"gray16 above full scale", PixelType::PixelTypeGray16, Gray({65535, 65535, 1}), 0, 1, Gray({65535, 32768, 1})},
        {"rgba8 channels apart, alpha 255", PixelType::PixelTypeRgba8,
         Line{{10, 200, 0, 7}, {20, 100, 255, 80}, {30, 0, 255, 0}}, 1, 0,
         Line{{10, 200, 0, 255}, {15, 150, 127, 255}, {25, 50, 255, 255}}},
        {"rgba16 flat, floor or one less", PixelType::PixelTypeRgba16, Line(5, Pixel{1000, 1000, 1000, 1234}), 2, 2,
         Line(5, Pixel{999, 999, 999, 1234})},
        {"rgba16 flat, exact", PixelType::PixelTypeRgba16, Line(5, Pixel{1000, 1000, 1000, 1234}), 1, 1,
         Line(5, Pixel{1000, 1000, 1000, 1234})},
        {"rgba16 keeps each alpha", PixelType::PixelTypeRgba16, Line{{0, 0, 0, 1}, {300, 600, 900, 2}, {0, 0, 0, 3}}, 1, 1,
         Line{{100, 200, 300, 1}, {100, 200, 300, 2}, {100, 200, 300, 3}}},
        {"float", PixelType::PixelTypeGrayFloat, Gray({1, 2, 4, 8}), 1, 1, Gray({4.0f / 3, 7.0f / 3, 14.0f / 3, 20.0f / 3})},
    };
    // Each case runs once as a row and once as a column, so both directions must produce the same
    // numbers.
    for (const BoxCase& c : cases) {
        for (bool column : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (column ? " (column)" : " (row)"));
            const Line out = FilterMiddleLine(c.type, c.in, c.r1, c.r2, column);
            // ASSERT stops this case if FilterMiddleLine returned an empty line, before the loop
            // indexes into it.
            ASSERT_EQ(out.size(), c.out.size());
            // The values are compared as floats, within a few ulps, so the float case's thirds
            // match; the integer results are whole numbers and must match exactly.
            for (size_t i = 0; i < out.size(); ++i)
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_FLOAT_EQ(static_cast<float>(out[i][ch]), static_cast<float>(c.out[i][ch]))
                        << "pixel " << i << " channel " << ch;
        }
    }
}

TEST(LineFilters, FlatLinesAndSinglePixelsKeepTheirValue) {
    struct Flat {
        PixelType type;
        Pixel value;
    };
    // These include each type's extremes, 0 and 255 or 65535, and a negative float. An rgba8 alpha
    // of 255 is chosen because the rgba8 filter writes 255 into every alpha.
    const Flat flats[] = {
        {PixelType::PixelTypeGray8, {0, 0, 0, 0}},          {PixelType::PixelTypeGray8, {1, 0, 0, 0}},
        {PixelType::PixelTypeGray8, {254, 0, 0, 0}},        {PixelType::PixelTypeGray8, {255, 0, 0, 0}},
        {PixelType::PixelTypeGray16, {1, 0, 0, 0}},         {PixelType::PixelTypeGray16, {32768, 0, 0, 0}},
        {PixelType::PixelTypeGray16, {65535, 0, 0, 0}},     {PixelType::PixelTypeRgba8, {255, 128, 1, 255}},
        {PixelType::PixelTypeRgba8, {7, 254, 0, 255}},      {PixelType::PixelTypeRgba16, {32768, 1000, 1, 9}},
        {PixelType::PixelTypeGrayFloat, {double(0.3f), 0, 0, 0}},    {PixelType::PixelTypeGrayFloat, {-1234.5, 0, 0, 0}},
    };
    // Radii of 100 and 300 reach far past a 9-pixel line, so most of each window is the end pixel
    // repeated by the clamp.
    const std::pair<int32_t, int32_t> radii[] = {{1, 0}, {0, 1}, {1, 1}, {2, 5}, {6, 3}, {100, 100}, {300, 7}};
    for (const Flat& f : flats) {
        // With length 1, every window is that one pixel repeated r1 + r2 + 1 times.
        for (int32_t length : {1, 9}) {
            for (auto [r1, r2] : radii) {
                SCOPED_TRACE(testing::Message() << TypeName(f.type) << " " << f.value[0] << " length " << length
                                                << " radii " << r1 << ", " << r2);
                const Line in(static_cast<size_t>(length), f.value);
                const Line out = FilterMiddleLine(f.type, in, r1, r2, false);
                for (const Pixel& p : out) {
                    for (int ch = 0; ch < 4; ++ch) {
                        // For float the tolerance is relative, so a value of 0 must come back
                        // exactly 0.
                        if (f.type == PixelType::PixelTypeGrayFloat)
                            EXPECT_NEAR(p[ch], f.value[ch], std::abs(f.value[ch]) * 1e-4);
                        else if (f.type == PixelType::PixelTypeRgba16 && ch < 3)
                            EXPECT_TRUE(p[ch] == f.value[ch] || p[ch] == f.value[ch] - 1) << p[ch];
                        else
                            EXPECT_EQ(p[ch], f.value[ch]);
                    }
                }
            }
        }
    }
}

// Radii that give no output leave the line as it was, even when FilterLine is called
// directly with whatever the buffer's output area holds.
TEST(LineFilters, RadiiWithoutOutputLeaveTheLine) {
    // Each pair makes r1 + r2 + 1 at most 1: a zero window, one radius negative, or both negative.
    const std::pair<int32_t, int32_t> radii[] = {{0, 0}, {-1, 3}, {3, -1}, {-5, -5}};
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16,
                           PixelType::PixelTypeGrayFloat}) {
        for (auto [r1, r2] : radii) {
            SCOPED_TRACE(testing::Message() << TypeName(type) << " radii " << r1 << ", " << r2);
            // The image is 6 by 2 and only row 0 is written, so row 1 stays as the image was
            // created.
            ImagePtr image = MakeImage(6, 2, type);
            ASSERT_NE(image, nullptr);
            const Line in{{1, 2, 3, 4}, {50, 60, 70, 80}, {9, 8, 7, 6}, {100, 0, 100, 0}, {3, 3, 3, 3}, {0, 9, 0, 9}};
            Line expected;
            const bool rgba = type == PixelType::PixelTypeRgba8 || type == PixelType::PixelTypeRgba16;
            // Gray types store channel 0 only, so the expected line zeroes the other channels to
            // match what ReadLine returns.
            for (const Pixel& p : in) expected.push_back(rgba ? p : Pixel{p[0], 0, 0, 0});
            WriteLine(image.get(), 0, 0, false, 0, expected);
            LineState holder(image.get());
            // The buffer is filled with a pattern first, so if the filter copied the buffer's
            // output area back into the level, row 0 would change and the check below would fail.
            std::memset(holder.state.lineBuffer, 0xAB, static_cast<size_t>(holder.state.lineBufferSize));
            // The segment's fields are image, level, line, start, end and column: level 0, row 0,
            // pixels [0, 6).
            FilterLine({image.get(), 0, 0, 0, 6, false}, &holder.state, r1, r2);
            // The same radii also go through FilterRow, the path the other tests use.
            FilterRow(image.get(), 0, &holder.state, 0, 6, 0, r1, r2);
            EXPECT_EQ(ReadLine(image.get(), 0, 0, false, 0, 6), expected);
        }
    }
}

// The float running sum loses the pixel leaving the window before it gains the one entering
// it. Radii (1, 0) over (1e8, 1e8, 3, 3): the sums are 2e8, 2e8, 1e8 + 3 = 1e8 (rounded) and
// 1e8 - 1e8 + 3 = 3, so the last pixel is 1.5. Adding first would lose the 3 and give 0.
TEST(LineFilters, FloatRunningSumRemovesBeforeItAdds) {
    const float in[] = {1e8f, 1e8f, 3.0f, 3.0f};
    float out[4] = {};
    LineFilterState state{};
    // The state holds no buffer and no divisor table here; the float filter is called directly on
    // plain arrays.
    state.tableWindow = LineFilterNoTable;
    // The filter returns true once it has written `out`.
    ASSERT_TRUE(BoxFilterLineFloat(in, out, &state, 4, 1, 0));
    EXPECT_EQ(out[0], 1e8f);
    EXPECT_EQ(out[1], 1e8f);
    // The third sum rounds to 1e8, so the output is 1e8 / 2 = 5e7.
    EXPECT_EQ(out[2], 5e7f);
    EXPECT_EQ(out[3], 1.5f);
}

TEST(LineFilters, Table8WithItsCorrectionIsTheFloorForEverySum) {
    LineFilterState state{};
    // Window sizes run from 1 to 300, and sums from 0 to 255 n, which is every sum n gray8 samples
    // can reach.
    for (int64_t n = 1; n <= 300; ++n) {
        BoxDivisorTable8(&state, n);
        ASSERT_EQ(state.tableWindow, n);
        for (int64_t s = 0; s <= 255 * n; ++s) {
            // The table is indexed by the sum shifted right by shift1; the index must stay at or
            // below 510 for every sum.
            const int64_t index = s >> state.shift1;
            ASSERT_LE(index, 510) << "n " << n << " S " << s;
            int64_t q = state.table1[index];
            // A single correction step: when s - q n is n or more, the table's quotient was one
            // short and is raised by one. After this step the result must equal the exact floor,
            // with no further correction.
            if (q * n + n - 1 < s) ++q;
            ASSERT_EQ(q, s / n) << "n " << n << " S " << s;
        }
    }
}

TEST(LineFilters, Table16GivesTheFloorOrOneLessWithinItsIndices) {
    LineFilterState state{};
    // Sums run up to 32768 n, the largest sum of n RGBA16 samples once they are capped at 32768.
    for (int64_t n = 1; n <= 129; ++n) {
        BoxDivisorTable16(&state, n);
        ASSERT_EQ(state.tableWindow, n);
        for (int64_t s = 0; s <= 32768 * n; ++s) {
            const int64_t i1 = s >> state.shift1;
            ASSERT_LE(i1, 510) << "n " << n << " S " << s;
            const int64_t q1 = state.table1[i1];
            // The second stage looks up the remainder left after table1's quotient. i2 must not be
            // negative, which means q1 n never exceeds s.
            const int64_t i2 = (s - q1 * n) >> state.shift2;
            ASSERT_TRUE(i2 >= 0 && i2 <= 510) << "n " << n << " S " << s;
            // Only the low 16 bits of table2's entry are added to the quotient.
            const int64_t q = q1 + (state.table2[i2] & 65535);
            // The two stages may fall one short of the floor but must never overshoot it.
            ASSERT_TRUE(q == s / n || q == s / n - 1) << "n " << n << " S " << s << " q " << q;
        }
    }
    // The flat line of 1000 with radii (2, 2): 9 halvings, table1[9] = 921, then table2[197] = 78.
    BoxDivisorTable16(&state, 5);
    // Completing the trace for the sum 5000: 5000 >> 9 = 9, and 5000 - 921 × 5 = 395. Then 395 >>
    // 1 = 197, and 921 + 78 = 999, one less than 1000. That is the flat rgba16 case with radii (2,
    // 2).
    EXPECT_EQ(state.shift1, 9);
    EXPECT_EQ(state.table1[9], 921u);
    EXPECT_EQ(state.shift2, 1);
    EXPECT_EQ(state.table2[197], 78u);
}

// Random lines of every type through the filters directly, one state for all of them, so
// that the tables are rebuilt for each window size and each depth.
TEST(LineFilters, BoxFiltersEqualTheMeanOfTheClampedWindow) {
    // A fixed seed makes any failing line reproducible.
    std::mt19937 random(20261214);
    // A single state serves every call, and it starts with no table. Each change of window size or
    // type therefore rebuilds the table, and a stale table would show up as a wrong mean.
    LineFilterState state{};
    state.tableWindow = LineFilterNoTable;
    for (int32_t length = 1; length <= 40; ++length) {
        for (int32_t r1 = 0; r1 <= 9; ++r1) {
            for (int32_t r2 = 0; r2 <= 9; ++r2) {
                // Radii (0, 0) give no output; that case is tested on its own above.
                if (r1 == 0 && r2 == 0) continue;
                SCOPED_TRACE(testing::Message() << "length " << length << " radii " << r1 << ", " << r2);
                // n is the window's pixel count; the clamped window always has r1 + r2 + 1
                // entries.
                const double n = r1 + r2 + 1;
                const size_t count = static_cast<size_t>(length);

                std::vector<uint8_t> g8(count), g8out(count);
                Line g8line;
                for (auto& v : g8) {
                    v = static_cast<uint8_t>(random() & 255);
                    g8line.push_back({double(v), 0, 0, 0});
                }
                ASSERT_TRUE(BoxFilterLineGray8(g8.data(), g8out.data(), &state, length, r1, r2));
                for (int32_t i = 0; i < length; ++i)
                    ASSERT_EQ(g8out[i], std::floor(WindowSum(g8line, i, r1, r2, 0) / n)) << "gray8 pixel " << i;

                std::vector<uint16_t> g16(count), g16out(count);
                Line g16line;
                for (auto& v : g16) {
                    v = static_cast<uint16_t>(random() & 65535);
                    g16line.push_back({double(v), 0, 0, 0});
                }
                ASSERT_TRUE(BoxFilterLineGray16(g16.data(), g16out.data(), &state, length, r1, r2));
                for (int32_t i = 0; i < length; ++i)
                    ASSERT_EQ(g16out[i], std::floor(WindowSum(g16line, i, r1, r2, 0) / n)) << "gray16 pixel " << i;

                std::vector<uint32_t> c8(count), c8out(count);
                Line c8line;
                for (auto& v : c8) {
                    // Each rgba8 pixel is packed into 32 bits, red in the top byte, then green,
                    // blue and alpha. The reference line records alpha as 0 because the output
                    // alpha is checked separately.
                    v = static_cast<uint32_t>(random());
                    c8line.push_back({double(v >> 24), double((v >> 16) & 255), double((v >> 8) & 255), 0});
                }
                ASSERT_TRUE(BoxFilterLineRgba8(c8.data(), c8out.data(), &state, length, r1, r2));
                for (int32_t i = 0; i < length; ++i) {
                    const uint32_t w = c8out[i];
                    const double got[4] = {double(w >> 24), double((w >> 16) & 255), double((w >> 8) & 255),
                                           double(w & 255)};
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(got[ch], std::floor(WindowSum(c8line, i, r1, r2, ch) / n)) << "rgba8 pixel " << i;
                    // Whatever the input alpha, the rgba8 filter writes 255.
                    ASSERT_EQ(got[3], 255);
                }

                // Samples above full scale count as full scale.
                std::vector<uint16_t> c16(4 * count), c16out(4 * count);
                Line c16line;
                for (size_t k = 0; k < count; ++k) {
                    Pixel p{};
                    for (int ch = 0; ch < 4; ++ch) {
                        const uint32_t r = random();
                        // When r is a multiple of 8, the sample is drawn from 32769 to 65535,
                        // above full scale; otherwise it is drawn from 0 to 32768.
                        c16[4 * k + ch] = static_cast<uint16_t>(r % 8 == 0 ? 32769 + r % 32767 : r % 32769);
                        p[ch] = c16[4 * k + ch];
                    }
                    c16line.push_back(p);
                }
                ASSERT_TRUE(BoxFilterLineRgba16(c16.data(), c16out.data(), &state, length, r1, r2));
                for (int32_t i = 0; i < length; ++i) {
                    for (int ch = 0; ch < 3; ++ch) {
                        // The reference caps each sample at 32768 before summing, matching how the
                        // filter treats samples above full scale.
                        const double mean = std::floor(WindowSum(c16line, i, r1, r2, ch, 32768) / n);
                        const double got = c16out[4 * static_cast<size_t>(i) + ch];
                        ASSERT_TRUE(got == mean || got == mean - 1) << "rgba16 pixel " << i << " got " << got;
                    }
                    // Each RGBA16 pixel's alpha passes through unchanged rather than being
                    // averaged.
                    ASSERT_EQ(c16out[4 * static_cast<size_t>(i) + 3], c16[4 * static_cast<size_t>(i) + 3]);
                }

                std::vector<float> f(count), fout(count);
                Line fline;
                for (auto& v : f) {
                    // Floats are drawn in [-1, 1), so an absolute tolerance of 1e-5 fits every
                    // mean.
                    v = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
                    fline.push_back({double(v), 0, 0, 0});
                }
                ASSERT_TRUE(BoxFilterLineFloat(f.data(), fout.data(), &state, length, r1, r2));
                for (int32_t i = 0; i < length; ++i)
                    ASSERT_NEAR(fout[i], WindowSum(fline, i, r1, r2, 0) / n, 1e-5) << "float pixel " << i;
            }
        }
    }
}

TEST(LineFilters, GaussianCoefficientsAtTheStatedRoundingPoints) {
    // At sigma 1 the formula for q below 2.5 applies; c must be the float of 1 / b0.
    const GaussianCoefficients k = RecursiveGaussianCoefficients(1.0f);
    EXPECT_NEAR(k.q, 0.4269657f, 2e-7f);
    EXPECT_NEAR(k.b0, 2.9150146f, 3e-7f);
    uint32_t bits = 0;
    std::memcpy(&bits, &k.B, 4);
    // B is compared bit for bit, so any change in how it is computed, even in float rounding,
    // fails here.
    EXPECT_EQ(bits, 0x3F0A9A9Au) << k.B;
    EXPECT_FLOAT_EQ(k.c, static_cast<float>(1.0 / k.b0));

    // From 2.5 on the linear formula for q.
    EXPECT_FLOAT_EQ(RecursiveGaussianCoefficients(2.5f).q, static_cast<float>(0.98711 * 2.5 - 0.9633));
    EXPECT_FLOAT_EQ(RecursiveGaussianCoefficients(4.0f).q, static_cast<float>(0.98711 * 4.0 - 0.9633));
    EXPECT_FLOAT_EQ(RecursiveGaussianCoefficients(2.4f).q,
                    static_cast<float>(3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * static_cast<double>(2.4f))));
}

// Both passes start from replicated end values and B + (b1 + b2 + b3) / b0 = 1, so a constant
// line stays constant up to the recursion's float rounding: at sigma 1 exactly for a few
// values and within one float step for the others; the rounding grows as B shrinks with a
// larger sigma.
TEST(LineFilters, GaussianKeepsAConstantLine) {
    // 0.5 is the lowest sigma that filters; smaller sigmas leave the line unchanged (see below).
    for (float sigma : {0.5f, 1.0f, 1.7f, 2.5f, 6.0f}) {
        for (float value : {0.0f, 0.25f, 0.5f, 1.0f, 0.3f, 123.4f, -7.0f}) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << " value " << value);
            std::vector<float> line(37, value);
            RecursiveGaussianLine(line.data(), 37, sigma);
            // Only these values at sigma 1 are expected to survive with no rounding at all.
            const bool exact = sigma == 1.0f && (value == 0.0f || value == 0.25f || value == 0.5f || value == 1.0f);
            // The step is one ulp at |value|. For 0 it is the smallest denormal, and 0 is in the
            // exact set anyway.
            const float step = std::nextafter(std::abs(value), INFINITY) - std::abs(value);
            for (float v : line) {
                if (exact)
                    EXPECT_EQ(v, value);
                else if (sigma == 1.0f)
                    EXPECT_LE(std::abs(v - value), step);
                else
                    EXPECT_NEAR(v, value, std::abs(value) * 1e-5);
            }
        }
    }
}

TEST(LineFilters, GaussianSpreadsAnImpulseToBothSides) {
    for (float sigma : {1.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "sigma " << sigma);
        // The impulse sits at the centre of 81 samples, 40 from each end, so at sigma 3 the tails
        // have nearly vanished before the replicated ends matter.
        std::vector<float> line(81, 0.0f);
        line[40] = 1.0f;
        RecursiveGaussianLine(line.data(), 81, sigma);
        double sum = 0;
        for (float v : line) sum += v;
        // The coefficients are normalised, so the impulse's total mass stays near 1.
        EXPECT_NEAR(sum, 1.0, 1e-3);
        // Highest at the impulse, falling off on both sides, nearly symmetric.
        for (int d = 1; d <= 6; ++d) {
            // The values must fall strictly for 6 steps on each side; each side may differ from
            // the other by at most 2 % of the peak.
            EXPECT_LT(line[40 + d], line[40 + d - 1]);
            EXPECT_LT(line[40 - d], line[40 - d + 1]);
            EXPECT_NEAR(line[40 + d], line[40 - d], 0.02 * line[40]);
        }
        // A Gaussian is about 0.61 of its peak at one sigma, so 0.3 bounds a spread that is too
        // narrow.
        EXPECT_GT(line[40 + static_cast<int>(sigma)], 0.3 * line[40]);
    }
}

// Below 0.5 and for values that are not numbers the line stays as it is, as does an empty one.
TEST(LineFilters, GaussianOutsideItsRangeLeavesTheLine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The sigmas are below 0.5, zero, negative, NaN or infinite; none may change a value.
    for (float sigma : {0.2f, 0.49f, 0.0f, -3.0f, -2.0f, nan, inf, -inf}) {
        SCOPED_TRACE(testing::Message() << "sigma " << sigma);
        std::vector<float> line{1, 5, 2, 8, 3};
        const std::vector<float> before = line;
        RecursiveGaussianLine(line.data(), 5, sigma);
        EXPECT_EQ(line, before);
    }
    std::vector<float> line{4.0f};
    // A count of zero or below, or a null pointer, must return without reading or writing.
    RecursiveGaussianLine(line.data(), 0, 1.0f);
    RecursiveGaussianLine(line.data(), -3, 1.0f);
    RecursiveGaussianLine(nullptr, 5, 1.0f);
    EXPECT_EQ(line[0], 4.0f);
}

// This builds job parameters that filter level 0 of `image` over `region` with the given sigma.
JobParams GaussianParams(ImagePyramid* image, VRect region, float sigma) {
    JobParams params;
    InitJobParams(&params, nullptr);
    params.filterImage = image;
    params.filterLevel = 0;
    // As the tests below use it, VRect reads top, left, bottom, right: {0, 2, 4, 9} selects the
    // row segment [2, 9).
    params.region = region;
    params.sigma = sigma;
    return params;
}

TEST(LineFilters, GaussianLineFiltersTheRegionsSegmentOfFloatLevelsOnly) {
    // A float row: the region's segment [2, 9) is the recursive Gaussian of those values.
    ImagePtr image = MakeImage(12, 4, PixelType::PixelTypeGrayFloat);
    ASSERT_NE(image, nullptr);
    Line values;
    // The values are i² mod 7, giving an uneven row.
    for (int i = 0; i < 12; ++i) values.push_back({double(i * i % 7), 0, 0, 0});
    WriteLine(image.get(), 0, 1, false, 0, values);
    std::vector<float> expected;
    for (int i = 2; i < 9; ++i) expected.push_back(static_cast<float>(values[i][0]));
    // The expected segment is filtered on its own, so its ends replicate pixels 2 and 8, not the
    // pixels beyond the region.
    RecursiveGaussianLine(expected.data(), 7, 1.0f);
    {
        LineState holder(image.get());
        GaussianLine(GaussianParams(image.get(), VRect{0, 2, 4, 9}, 1.0f), 1, false, &holder.state);
    }
    const Line out = ReadLine(image.get(), 0, 1, false, 0, 12);
    for (int i = 0; i < 12; ++i) {
        const double want = i >= 2 && i < 9 ? expected[static_cast<size_t>(i - 2)] : values[static_cast<size_t>(i)][0];
        // Exact equality: GaussianLine must give the same floats as RecursiveGaussianLine on the
        // copied segment.
        EXPECT_EQ(static_cast<float>(out[static_cast<size_t>(i)][0]), static_cast<float>(want)) << i;
    }

    // Other types pass through unchanged, in rows and columns.
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16,
                           PixelType::PixelTypeGray16Raw, PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(TypeName(type));
        ImagePtr other = MakeImage(9, 7, type);
        ASSERT_NE(other, nullptr);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 9; ++x) PutPixel(other.get(), x, y, 0, {double((x * 7 + y) % 50), 3, double(x), 255});
        const std::vector<Pixel> before = AllPixels(other.get());
        LineState holder(other.get());
        for (bool column : {false, true})
            for (int32_t line = 0; line < 7; ++line)
                GaussianLine(GaussianParams(other.get(), VRect{0, 0, 7, 9}, 1.0f), line, column, &holder.state);
        EXPECT_EQ(AllPixels(other.get()), before);
    }
}

TEST(LineFilters, GaussianLineWithoutBufferOrLineDoesNothing) {
    ImagePtr image = MakeImage(8, 8, PixelType::PixelTypeGrayFloat);
    ASSERT_NE(image, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) SetFloat(x, y, image.get(), 0, float((x + 3 * y) % 5));
    const std::vector<Pixel> before = AllPixels(image.get());
    // A state that never got a buffer, and a null state, must both leave the level alone.
    LineFilterState empty{};
    GaussianLine(GaussianParams(image.get(), VRect{0, 0, 8, 8}, 1.0f), 3, false, &empty);
    GaussianLine(GaussianParams(image.get(), VRect{0, 0, 8, 8}, 1.0f), 3, false, nullptr);
    LineState holder(image.get());
    // Lines -1, 8 and 1000 lie outside an 8-by-8 level, as rows and as columns.
    for (int32_t line : {-1, 8, 1000}) {
        GaussianLine(GaussianParams(image.get(), VRect{0, 0, 8, 8}, 1.0f), line, false, &holder.state);
        GaussianLine(GaussianParams(image.get(), VRect{0, 0, 8, 8}, 1.0f), line, true, &holder.state);
    }
    // Left equals right here, so the segment is empty.
    GaussianLine(GaussianParams(image.get(), VRect{0, 5, 8, 5}, 1.0f), 3, false, &holder.state);
    // 0.2 is below the lowest sigma that filters.
    GaussianLine(GaussianParams(image.get(), VRect{0, 0, 8, 8}, 0.2f), 3, false, &holder.state);
    JobParams beyond = GaussianParams(image.get(), VRect{0, 0, 8, 8}, 1.0f);
    // A level one past the last one must be rejected.
    beyond.filterLevel = image->lastLevel + 1;
    GaussianLine(beyond, 0, false, &holder.state);
    // A null image must be rejected without touching the real one.
    GaussianLine(GaussianParams(nullptr, VRect{0, 0, 8, 8}, 1.0f), 0, false, &holder.state);
    EXPECT_EQ(AllPixels(image.get()), before);

    // A region reaching beyond the level filters its inner part.
    GaussianLine(GaussianParams(image.get(), VRect{-5, -5, 50, 50}, 1.0f), 2, false, &holder.state);
    std::vector<float> expected;
    // AllPixels lists level 0 first, row by row, so row 2 of an 8-wide level starts at entry 16.
    for (int32_t x = 0; x < 8; ++x) expected.push_back(static_cast<float>(before[static_cast<size_t>(16 + x)][0]));
    RecursiveGaussianLine(expected.data(), 8, 1.0f);
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(GetFloat(x, 2, image.get(), 0), expected[static_cast<size_t>(x)]);
}

// LineIO moves each type's pixels bit for bit, rows and columns, bounded by the level.
TEST(LineFilters, LineIORoundTripsEachTypeBoundedByTheLevel) {
    const PixelType types[] = {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16,
                               PixelType::PixelTypeGrayFloat};
    // Bytes per pixel, matching `types` entry for entry.
    const size_t bytes[] = {1, 2, 4, 8, 4};
    for (size_t t = 0; t < 5; ++t) {
        const PixelType type = types[t];
        // Wider than a tile, so that a row crosses from one tile into the next.
        for (bool column : {false, true}) {
            SCOPED_TRACE(testing::Message() << TypeName(type) << (column ? " column" : " row"));
            // 600 is wider than a tile, so the line crosses from one tile into the next.
            const int32_t length = 600;
            ImagePtr image = column ? MakeImage(3, length, type) : MakeImage(length, 3, type);
            ASSERT_NE(image, nullptr);
            Line values;
            for (int32_t k = 0; k < length; ++k)
                values.push_back({double(k % 251), double(k % 13), double(k % 7), double(k % 3)});
            if (type != PixelType::PixelTypeRgba16 && type != PixelType::PixelTypeRgba8)
                for (Pixel& p : values) p = {p[0], 0, 0, 0};
            WriteLine(image.get(), 0, 1, column, 0, values);

            // A segment reaching beyond both ends reads the level's pixels from entry 0 on.
            std::vector<uint8_t> buffer((length + 20) * bytes[t], 0xCD);
            LineIO({image.get(), 0, 1, -7, length + 9, column}, buffer.data(), false);
            // Everything past `length` pixels must be unchanged, so the read stopped at the
            // level's end even though the segment reached length + 9.
            for (size_t k = length * bytes[t]; k < buffer.size(); ++k) ASSERT_EQ(buffer[k], 0xCD) << k;
            // Written back shifted by one pixel into [1, length): entry 0 goes to pixel 1.
            LineIO({image.get(), 0, 1, 1, length + 50, column}, buffer.data(), true);
            const Line out = ReadLine(image.get(), 0, 1, column, 0, length);
            // Pixel 0 lies before the segment and keeps its value; each later pixel k holds the
            // value that was at k - 1.
            EXPECT_EQ(out[0], values[0]);
            for (int32_t k = 1; k < length; ++k) ASSERT_EQ(out[k], values[k - 1]) << k;
            // The other lines are untouched.
            for (int32_t k = 0; k < length; ++k) ASSERT_EQ(GetPixel(image.get(), column ? 0 : k, column ? k : 0, 0), Pixel{});
        }
    }
}

TEST(LineFilters, LineIOMovesNothingForOtherTypesAndMissingLines) {
    // LineIO moves no pixels of these types in either direction.
    for (PixelType type : {PixelType::PixelTypeGray16Raw, PixelType::PixelTypeRgb16Signed, PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(type);
        ImagePtr image = MakeImage(5, 5, type);
        ASSERT_NE(image, nullptr);
        std::vector<uint8_t> buffer(200, 0x5A);
        // Writing (true) must leave the level zero, and reading (false) must leave the buffer's
        // pattern in place.
        LineIO({image.get(), 0, 2, 0, 5, false}, buffer.data(), true);
        LineIO({image.get(), 0, 2, 0, 5, true}, buffer.data(), false);
        for (uint8_t b : buffer) ASSERT_EQ(b, 0x5A);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(GetTexelU16(x, y, image.get(), 0), 0);
    }
    ImagePtr image = MakeImage(5, 4, PixelType::PixelTypeGray8);
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> buffer(64, 0x5A);
    // Rows -1, 4 and 100000 lie outside a level 4 rows tall.
    for (int32_t line : {-1, 4, 100000}) LineIO({image.get(), 0, line, 0, 5, false}, buffer.data(), true);
    // Columns -1, 5 and 100000 lie outside a level 5 wide.
    for (int32_t line : {-1, 5, 100000}) LineIO({image.get(), 0, line, 0, 4, true}, buffer.data(), true);
    LineIO({image.get(), image->lastLevel + 1, 0, 0, 5, false}, buffer.data(), true);
    LineIO({image.get(), -1, 0, 0, 5, false}, buffer.data(), true);
    LineIO({nullptr, 0, 0, 0, 5, false}, buffer.data(), true);
    // The segment [3, 3) is empty, and [6, 9) starts past the level's width of 5.
    LineIO({image.get(), 0, 0, 3, 3, false}, buffer.data(), true);
    LineIO({image.get(), 0, 0, 6, 9, false}, buffer.data(), true);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(GetTexelU8(x, y, image.get(), 0), 0);
}

// Segments, lines, levels and images that do not exist: the inner part of a segment is
// filtered as if the caller had passed it; nothing else is touched and nothing is read or
// written outside a buffer.
TEST(LineFilters, BadSegmentsLinesLevelsAndImages) {
    const int32_t w = 10;
    const int32_t h = 6;
    // This fills level 0 with a deterministic gray8 pattern.
    auto fill = [&](ImagePyramid* image) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) SetTexelU8(x, y, image, 0, (x * 37 + y * 11) % 256);
    };
    ImagePtr reference = MakeImage(w, h, PixelType::PixelTypeGray8);
    ImagePtr image = MakeImage(w, h, PixelType::PixelTypeGray8);
    ASSERT_TRUE(reference && image);
    fill(reference.get());
    LineState refState(reference.get());
    // The reference filters row 2 with radii (2, 1), then column 3 with (1, 2). The column sees
    // the filtered row, so the likeReference calls must keep the same order.
    FilterRow(reference.get(), 2, &refState.state, 0, w, 0, 2, 1);
    FilterColumn(reference.get(), 3, &refState.state, 0, h, 0, 1, 2);

    struct Call {
        const char* what;
        std::function<void(ImagePyramid*, LineFilterState*)> run;
        // Calls that are not likeReference must leave the level unchanged.
        bool likeReference;  // the result equals the reference's; otherwise the level is unchanged
    };
    const Call calls[] = {
        {"segments longer than the level",
         [&](ImagePyramid* im, LineFilterState* s) {
             FilterRow(im, 2, s, 0, w + 1000, 0, 2, 1);
             FilterColumn(im, 3, s, 0, h + 1000, 0, 1, 2);
         },
         true},
        {"segments starting before the level",
         [&](ImagePyramid* im, LineFilterState* s) {
             FilterRow(im, 2, s, -50, w, 0, 2, 1);
             // INT32_MIN to INT32_MAX spans more than 32 bits can hold as a length, yet must clip
             // to [0, h) exactly like a normal call.
             FilterColumn(im, 3, s, INT32_MIN, INT32_MAX, 0, 1, 2);
         },
         true},
        {"rows and columns outside the level",
         [&](ImagePyramid* im, LineFilterState* s) {
             FilterRow(im, -1, s, 0, w, 0, 2, 1);
             FilterRow(im, h, s, 0, w, 0, 2, 1);
             FilterColumn(im, w, s, 0, h, 0, 1, 2);
             FilterColumn(im, -1, s, 0, h, 0, 1, 2);
             // INT32_MAX as a row must be rejected, not wrapped into range.
             FilterRow(im, INT32_MAX, s, 0, w, 0, 2, 1);
         },
         false},
        {"levels that do not exist",
         [&](ImagePyramid* im, LineFilterState* s) {
             FilterRow(im, 0, s, 0, w, im->lastLevel + 1, 2, 1);
             FilterRow(im, 0, s, 0, w, -1, 2, 1);
             FilterRow(im, 0, s, 0, w, 1000, 2, 1);
         },
         false},
        {"empty segments",
         [&](ImagePyramid* im, LineFilterState* s) {
             FilterRow(im, 2, s, 5, 5, 0, 2, 1);
             // A start after the end gives no segment, as does one starting at the width or ending
             // at 0.
             FilterRow(im, 2, s, 7, 3, 0, 2, 1);
             FilterRow(im, 2, s, w, w + 5, 0, 2, 1);
             FilterColumn(im, 3, s, -9, 0, 0, 1, 2);
         },
         false},
        {"no image, no buffer",
         [&](ImagePyramid* im, LineFilterState* s) {
             FilterRow(nullptr, 2, s, 0, w, 0, 2, 1);
             LineFilterState none{};
             // A state that never got a buffer must be rejected like a null state.
             FilterRow(im, 2, &none, 0, w, 0, 2, 1);
             FilterRow(im, 2, nullptr, 0, w, 0, 2, 1);
         },
         false},
    };
    // Each call gets a freshly filled image and its own buffer, so no case inherits another's
    // changes.
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        fill(image.get());
        const std::vector<Pixel> before = AllPixels(image.get());
        LineState holder(image.get());
        call.run(image.get(), &holder.state);
        EXPECT_EQ(AllPixels(image.get()), call.likeReference ? AllPixels(reference.get()) : before);
    }

    // An image record without storage, and a null image's line buffer.
    ImagePyramid bare{};
    // The record is constructed but given no pixel storage; filtering it must do nothing.
    ConstructImagePyramid(&bare);
    LineState holder(image.get());
    FilterRow(&bare, 0, &holder.state, 0, 5, 0, 1, 1);
    LineFilterState state{};
    // Allocating for a null image gives no buffer and marks the table as not built, so
    // FreeLineBuffer on it must be harmless.
    AllocLineBuffer(nullptr, &state);
    EXPECT_EQ(state.lineBuffer, nullptr);
    EXPECT_EQ(state.tableWindow, LineFilterNoTable);
    FreeLineBuffer(&state);
}

// Windows of any size: the sums of the clamped window in 64 bits, the tables' indices in range.
TEST(LineFilters, HugeRadiiGiveTheMeanOfTheClampedWindow) {
    // n = 2^31 + 1 does not fit in 32 bits, and a window sum such as 255 n exceeds 2^32, so the
    // filter must count in 64 bits.
    const int32_t big = 1 << 30;
    const int64_t n = 2 * int64_t{big} + 1;
    struct Case {
        PixelType type;
        Line in;
    };
    const Case cases[] = {
        {PixelType::PixelTypeGray8, Gray({255, 0, 17, 200})},
        {PixelType::PixelTypeGray16, Gray({65535, 0, 1, 40000})},
        {PixelType::PixelTypeRgba8, Line{{255, 0, 9, 4}, {1, 2, 3, 4}, {0, 255, 255, 4}, {200, 100, 50, 4}}},
        {PixelType::PixelTypeRgba16, Line{{65535, 0, 32768, 5}, {1, 2, 3, 6}, {32768, 65535, 0, 7}, {9, 9, 9, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TypeName(c.type));
        const Line out = FilterMiddleLine(c.type, c.in, big, big, false);
        const int channels = c.type == PixelType::PixelTypeRgba8 || c.type == PixelType::PixelTypeRgba16 ? 3 : 1;
        // 65535 caps nothing for the gray8, gray16 and rgba8 cases; only RGBA16 samples are capped
        // at 32768.
        const int64_t cap = c.type == PixelType::PixelTypeRgba16 ? 32768 : 65535;
        for (size_t i = 0; i < out.size(); ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                int64_t sum = 0;
                for (size_t j = 0; j < c.in.size(); ++j) sum += std::min<int64_t>(int64_t(c.in[j][ch]), cap);
                // Window of pixel i: big before (the first pixel repeated) and big after (the last).
                const int64_t first = std::min<int64_t>(int64_t(c.in.front()[ch]), cap);
                const int64_t last = std::min<int64_t>(int64_t(c.in.back()[ch]), cap);
                const int64_t count = static_cast<int64_t>(c.in.size());
                // Trace for gray8 {255, 0, 17, 200} at i = 0: big × 255 + 472 + (big - 3) × 200 =
                // 455 × 2^30 - 128. Divided by 2^31 + 1 this is just under 227.5, so the mean is
                // 227.
                const int64_t window = (big - static_cast<int64_t>(i)) * first + sum +
                                       (big - (count - 1 - static_cast<int64_t>(i))) * last;
                const double mean = static_cast<double>(window / n);
                if (c.type == PixelType::PixelTypeRgba16)
                    EXPECT_TRUE(out[i][ch] == mean || out[i][ch] == mean - 1) << out[i][ch] << " " << mean;
                else
                    EXPECT_EQ(out[i][ch], mean) << "pixel " << i << " channel " << ch;
            }
        }
    }
    // Float: no overflow, a finite result.
    const Line out = FilterMiddleLine(PixelType::PixelTypeGrayFloat, Gray({0, 0, 0}), big, INT32_MAX, false);
    for (const Pixel& p : out) EXPECT_EQ(p[0], 0.0);
}

// RGBA16 samples above full scale count as full scale: a flat 65535 line comes out at 32768
// or one less, its alpha kept.
TEST(LineFilters, Rgba16SamplesAboveFullScale) {
    // 65535 and 40000 are both above full scale and count as 32768; alpha 65535 must be kept.
    const Line in(7, Pixel{65535, 65535, 40000, 65535});
    // The radii include a window of 204 on a 7-pixel column, mostly the clamped ends.
    for (auto [r1, r2] : {std::pair<int32_t, int32_t>{1, 1}, {2, 2}, {0, 6}, {200, 3}}) {
        SCOPED_TRACE(testing::Message() << r1 << ", " << r2);
        const Line out = FilterMiddleLine(PixelType::PixelTypeRgba16, in, r1, r2, true);
        for (const Pixel& p : out) {
            for (int ch = 0; ch < 3; ++ch) EXPECT_TRUE(p[ch] == 32768 || p[ch] == 32767) << p[ch];
            EXPECT_EQ(p[3], 65535);
        }
    }
}

// The filters work on levels beyond the first too, and on framed float planes.
TEST(LineFilters, CoarserLevelsAndFramedPlanes) {
    ImagePtr image = MakeImage(40, 30, PixelType::PixelTypeGrayFloat, true);
    ASSERT_NE(image, nullptr);
    // Level 1 must exist for this test to mean anything.
    ASSERT_GE(image->lastLevel, 1);
    // The coarser level's width is taken from the pyramid rather than computed here.
    const int32_t w1 = image->levelWidth[1];
    Line values;
    for (int32_t x = 0; x < w1; ++x) values.push_back({double(x % 4), 0, 0, 0});
    WriteLine(image.get(), 1, 3, false, 0, values);
    LineState holder(image.get());
    // This filters row 3 of level 1 with radii (1, 1), a window of 3.
    FilterRow(image.get(), 3, &holder.state, 0, w1, 1, 1, 1);
    const Line out = ReadLine(image.get(), 1, 3, false, 0, w1);
    for (int32_t x = 0; x < w1; ++x)
        EXPECT_NEAR(out[x][0], WindowSum(values, x, 1, 1, 0) / 3, 1e-6) << x;
}

}  // namespace
