// The edge-extending line transfer: segments reaching past either end of a row or a column
// read the edge pixels repeated and write onto them, columns measured by the level's height,
// and segments wholly beyond the line touch nothing but their own buffer entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "extras/ExtendedLines.h"
#include "tests/engine/filters/LineFilterTestKit.h"

namespace {

// A level whose pixel (x, y) holds 100 y + x + 1 (gray 16-bit: one uint16 an entry).
ImagePtr Numbered(int32_t width, int32_t height) {
    ImagePtr image = MakeImage(width, height, PixelType::PixelTypeGray16);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) SetTexelU16(x, y, image.get(), 0, 100 * y + x + 1);
    return image;
}

// Reads [from, to) into a buffer with two guard entries on each side; the guards must stay.
std::vector<uint16_t> Read(ImagePyramid* image, int32_t line, int32_t from, int32_t to, bool column) {
    constexpr uint16_t guard = 0xBEEF;
    std::vector<uint16_t> buffer(static_cast<size_t>(to - from) + 4, guard);
    LineIOExtended({image, 0, line, from, to, column}, buffer.data() + 2, false);
    EXPECT_EQ(buffer[0], guard);
    EXPECT_EQ(buffer[1], guard);
    EXPECT_EQ(buffer[buffer.size() - 2], guard);
    EXPECT_EQ(buffer[buffer.size() - 1], guard);
    return std::vector<uint16_t>(buffer.begin() + 2, buffer.end() - 2);
}

struct ReadCase {
    const char* what;
    int32_t line;
    int32_t from, to;
    bool column;
    std::vector<uint16_t> expected;
};

TEST(LineIOExtended, ReadsRepeatTheEdgePixels) {
    ImagePtr image = Numbered(6, 4);  // row 1 holds 101 .. 106
    const ReadCase cases[] = {
        {"inside", 1, 1, 4, false, {102, 103, 104}},
        {"two before the row", 1, -2, 3, false, {101, 101, 101, 102, 103}},
        {"two after the row", 1, 5, 8, false, {106, 106, 106}},
        {"both ends", 1, -1, 7, false, {101, 101, 102, 103, 104, 105, 106, 106}},
        {"wholly left", 1, -5, -2, false, {101, 101, 101}},
        {"wholly right", 1, 9, 12, false, {106, 106, 106}},
        {"one before, ending at 0", 1, -1, 0, false, {101}},
        {"column 2 past both ends", 2, -2, 6, true, {3, 3, 3, 103, 203, 303, 303, 303}},
        {"column wholly below", 2, 7, 9, true, {303, 303}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(image.get(), c.line, c.from, c.to, c.column), c.expected);
    }
}

// A column is as long as the level is high: a 4 x 9 level's column has nine pixels, whether
// the level is narrower or wider than it is high.
TEST(LineIOExtended, AColumnHasTheLevelsHeight) {
    ImagePtr tall = Numbered(4, 9);
    std::vector<uint16_t> expected{3};
    for (int32_t y = 0; y < 9; ++y) expected.push_back(static_cast<uint16_t>(100 * y + 3));
    expected.push_back(803);
    EXPECT_EQ(Read(tall.get(), 2, -1, 10, true), expected);

    ImagePtr wide = Numbered(9, 4);
    EXPECT_EQ(Read(wide.get(), 5, -1, 6, true), (std::vector<uint16_t>{6, 6, 106, 206, 306, 306, 306}));
}

TEST(LineIOExtended, WritesLandOnTheEdgePixelsTheLastOneStaying) {
    ImagePtr image = Numbered(5, 3);
    // Entries at -2 and -1 land on pixel 0, the one at 0 is pixel 0 itself and is written
    // last; 5 and 6 land on pixel 4 in turn.
    const std::vector<uint16_t> values{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008};
    LineIOExtended({image.get(), 0, 2, -2, 7, false}, const_cast<uint16_t*>(values.data()), true);
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(GetTexelU16(x, 2, image.get(), 0), 1002 + x) << x;

    // Wholly left of the column: the three entries go onto pixel 0 in turn.
    const std::vector<uint16_t> left{7, 8, 9};
    LineIOExtended({image.get(), 0, 4, -6, -3, true}, const_cast<uint16_t*>(left.data()), true);
    EXPECT_EQ(GetTexelU16(4, 0, image.get(), 0), 9);
    EXPECT_EQ(GetTexelU16(4, 1, image.get(), 0), 105);

    // Wholly right of the row, past its end.
    const std::vector<uint16_t> right{41, 42};
    LineIOExtended({image.get(), 0, 0, 8, 10, false}, const_cast<uint16_t*>(right.data()), true);
    EXPECT_EQ(GetTexelU16(4, 0, image.get(), 0), 42);
    EXPECT_EQ(GetTexelU16(3, 0, image.get(), 0), 4);
}

TEST(LineIOExtended, FourByteAndEightBytePixelsMoveWhole) {
    ImagePtr image = MakeImage(3, 2, PixelType::PixelTypeRgba16);
    for (int32_t x = 0; x < 3; ++x) SetTexelRgba16(x, 1, image.get(), 0, x + 1, 10 * x, 20 * x, 32768);
    std::vector<uint16_t> buffer(4 * 5, 0);
    LineIOExtended({image.get(), 0, 1, -1, 4, false}, buffer.data(), false);
    const std::vector<uint16_t> expected{1, 0, 0, 32768, 1, 0, 0, 32768, 2, 10, 20, 32768, 3, 20, 40, 32768,
                                         3, 20, 40, 32768};
    EXPECT_EQ(buffer, expected);
}

TEST(LineIOExtended, NothingMovesWithoutALineToMove) {
    ImagePtr image = Numbered(4, 3);
    const std::vector<Pixel> before = AllPixels(image.get());
    std::vector<uint16_t> buffer(8, 0xBEEF);
    LineIOExtended({image.get(), 0, 1, 3, 3, false}, buffer.data(), false);                      // empty segment
    LineIOExtended({image.get(), 0, 1, 3, 1, false}, buffer.data(), true);                       // reversed
    LineIOExtended({image.get(), image->lastLevel + 1, 0, -1, 2, false}, buffer.data(), false);  // no such level
    LineIOExtended({image.get(), -1, 0, -1, 2, false}, buffer.data(), true);
    LineIOExtended({image.get(), 0, 3, -1, 2, false}, buffer.data(), false);  // row 3 of three rows
    LineIOExtended({image.get(), 0, -1, -1, 2, true}, buffer.data(), true);   // column -1
    LineIOExtended({nullptr, 0, 0, -1, 2, false}, buffer.data(), false);
    EXPECT_EQ(buffer, std::vector<uint16_t>(8, 0xBEEF));
    EXPECT_EQ(AllPixels(image.get()), before);
}

}  // namespace
