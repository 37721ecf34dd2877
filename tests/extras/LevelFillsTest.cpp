// Fills of spans, words and levels, and the test patterns.
#include <gtest/gtest.h>

#include <vector>

#include "extras/LevelFills.h"
#include "extras/TestPatterns.h"
#include "tests/common/CodePrinting.h"
#include "tests/extras/LevelFixtures.h"

namespace {

// The spans take a fixed row or column and a first and last position. The checks expect both ends
// written, positions outside the image dropped rather than wrapped, and nothing written when the
// last lies before the first.
TEST(FillSpans, FillBothEndsInclusiveAndSkipWhatLiesOutside) {
    ImagePtr wide = MakeLevelImage(6, 4, PixelType::PixelTypeRgba16);
    // Row 1 from x -3 to 2: the part left of 0 is dropped, so only x 0, 1 and 2 get alpha 4. The
    // loop below checks this against the unfilled 0 of x 3 to 5.
    FillRowSpanRgba16(1, -3, 2, 1, 2, 3, 4, wide.get());
    // Column 5 from row 2 to 99 in a 4-row image: rows 2 and 3 are written, and row 1 above the
    // span stays 0.
    FillColumnSpanRgba16(5, 2, 99, 9, 9, 9, 9, wide.get());
    FillRowSpanRgba16(0, 4, 3, 7, 7, 7, 7, wide.get());  // last below first: nothing
    int32_t r, g, b, a;
    for (int32_t x = 0; x < 6; ++x) {
        GetTexelRgba16(x, 1, wide.get(), 0, &r, &g, &b, &a);
        EXPECT_EQ(a, x <= 2 ? 4 : 0) << x;
    }
    GetTexelRgba16(5, 3, wide.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 9);
    GetTexelRgba16(5, 1, wide.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 0);
    // (4, 0) lies inside the reversed span of row 0, so 0 here shows that call wrote nothing.
    GetTexelRgba16(4, 0, wide.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 0);

    ImagePtr narrow = MakeLevelImage(6, 4, PixelType::PixelTypeRgba8);
    // A span whose first and last are both 2 writes exactly one pixel, (2, 3), and its neighbour
    // (3, 3) stays 0.
    FillRowSpanRgba8(3, 2, 2, 0x11223344u, narrow.get());
    // Column 0 from row -1 to 1: row 1 is the inclusive end and row 2 lies past it.
    FillColumnSpanRgba8(0, -1, 1, 0xAABBCCDDu, narrow.get());
    EXPECT_EQ(GetTexelU32(2, 3, narrow.get(), 0), 0x11223344u);
    EXPECT_EQ(GetTexelU32(3, 3, narrow.get(), 0), 0u);
    EXPECT_EQ(GetTexelU32(0, 1, narrow.get(), 0), 0xAABBCCDDu);
    EXPECT_EQ(GetTexelU32(0, 2, narrow.get(), 0), 0u);
}

// The packed fill puts the four channels into one word with the first channel in the high byte, so
// 1, 2, 3, 4 become 0x01020304. A count of 3 leaves the fourth word at its start value 5.
TEST(FillWords, PackTheColourAndRespectTheCount) {
    std::vector<uint32_t> words(4, 5u);
    FillPackedWords(1, 2, 3, 4, words.data(), 3);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x01020304u, 0x01020304u, 0x01020304u, 5u}));
    // Counts of zero and below write nothing, so the first word keeps its packed value.
    FillWords(9u, words.data(), 0);
    FillWords(9u, words.data(), -2);
    EXPECT_EQ(words[0], 0x01020304u);
    FillWords(9u, words.data(), 4);
    EXPECT_EQ(words, (std::vector<uint32_t>(4, 9u)));
}

TEST(FillLevels, FillEveryPixelOfTheLevel) {
    ImagePtr rgba = MakeLevelImage(600, 3, PixelType::PixelTypeRgba8);  // two tiles across
    // The fill is per level: level 0 is filled through to the far corner (599, 2) in the second
    // tile, while level 1 is checked as still 0.
    FillLevelChannels(rgba.get(), 0, 1, 2, 3, 4);
    EXPECT_EQ(GetTexelU32(599, 2, rgba.get(), 0), 0x01020304u);
    EXPECT_EQ(GetTexelU32(0, 0, rgba.get(), 1), 0u);
    ImagePtr wide = MakeLevelImage(5, 5, PixelType::PixelTypeRgba16);
    FillLevelChannels(wide.get(), 1, 100, 200, 300, 400);
    int32_t r, g, b, a;
    GetTexelRgba16(2, 2, wide.get(), 1, &r, &g, &b, &a);
    EXPECT_EQ(b, 300);
    ImagePtr gray = MakeLevelImage(5, 5, PixelType::PixelTypeGray8);
    FillGray8LevelTiles(gray.get(), 0, 42);
    EXPECT_EQ(GetTexelU8(4, 4, gray.get(), 0), 42);
    ImagePtr sixteen = MakeLevelImage(5, 5, PixelType::PixelTypeGray16);
    FillLevelU16(sixteen.get(), 0, 30000);
    EXPECT_EQ(GetTexelU16(4, 3, sixteen.get(), 0), 30000);
}

// Each fill and pattern here is tied to one pixel type. Every call is made on images of the other
// types, and level 0 must stay all zero afterwards.
TEST(TypeRestrictedFills, WriteNothingIntoImagesOfAnotherType) {
    // Rgba8 is absent from the list, so the Rgba8 fills below run on every image in it.
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeRgba16, PixelType::PixelTypeGrayFloat,
                           PixelType::PixelTypeRgbaFloat}) {
        SCOPED_TRACE(type);
        ImagePtr image = MakeLevelImage(7, 5, type);
        // Each guard skips only the type the guarded calls write, which would otherwise leave
        // level 0 non-zero.
        if (type != PixelType::PixelTypeRgba16) {
            FillRowSpanRgba16(0, 0, 6, 1, 1, 1, 1, image.get());
            FillColumnSpanRgba16(0, 0, 4, 1, 1, 1, 1, image.get());
        }
        FillRgba8LevelTiles(image.get(), 0, 255, 255, 255, 255);
        FillRowSpanRgba8(0, 0, 6, 0xFFFFFFFFu, image.get());
        // GridPattern sits with the Gray8 calls, so the test expects it to write nothing into the
        // 16-bit and float types.
        if (type != PixelType::PixelTypeGray8) {
            FillGray8LevelTiles(image.get(), 0, 255);
            XorPatternGray8(image.get());
            GridPattern(image.get());
        }
        // XorPatternU16 runs on the Rgba16 image too, so it is expected to write only gray 16-bit
        // levels.
        if (type != PixelType::PixelTypeGray16) {
            XorPatternU16(image.get());
            FillLevelU16(image.get(), 0, 65535);
        }
        EXPECT_TRUE(LevelIsZero(image.get(), 0));
    }
}

// In the 300 x 200 gray image the grid marks column 127, column 255 and row 127 with 1, while
// (128, 128), off the lines, is 0.
TEST(TestPatterns, GridAndXorPatterns) {
    ImagePtr gray = MakeLevelImage(300, 200, PixelType::PixelTypeGray8);
    GridPattern(gray.get());
    EXPECT_EQ(GetTexelU8(127, 5, gray.get(), 0), 1);
    EXPECT_EQ(GetTexelU8(5, 127, gray.get(), 0), 1);
    EXPECT_EQ(GetTexelU8(255, 5, gray.get(), 0), 1);
    EXPECT_EQ(GetTexelU8(128, 128, gray.get(), 0), 0);
    // The XOR pattern overwrites the grid with (x ^ y) & 255; at (299, 3) that is 296 & 255 = 40.
    XorPatternGray8(gray.get());
    EXPECT_EQ(GetTexelU8(299, 3, gray.get(), 0), (299 ^ 3) & 255);
    ImagePtr sixteen = MakeLevelImage(300, 2, PixelType::PixelTypeGray16);
    XorPatternU16(sixteen.get());
    // The 16-bit XOR keeps the same 8-bit mask: at (299, 1) it gives 298 & 255 = 42, not the
    // unmasked 298.
    EXPECT_EQ(GetTexelU16(299, 1, sixteen.get(), 0), (299 ^ 1) & 255);
}

// At (5, 3) the base value v is 6. For 8-bit the channels are 6, 91 and (6 - 86) & 255 = 176, with
// alpha 255.
TEST(TestPatterns, XorTestPatternScalesByTheType) {
    const int32_t x = 5, y = 3, v = 5 ^ 3;  // 6
    ImagePtr rgba8 = MakeLevelImage(8, 8, PixelType::PixelTypeRgba8);
    XorTestPattern(rgba8.get());
    int32_t r, g, b, a;
    GetTexelRgba8(x, y, rgba8.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, v);
    EXPECT_EQ(g, v + 85);
    EXPECT_EQ(b, (v - 86) & 255);
    EXPECT_EQ(a, 255);
    // The 16-bit image holds the 8-bit values times 128, so r is 768, b is 176 x 128 = 22528 and
    // alpha is 255 x 128 = 32640.
    ImagePtr rgba16 = MakeLevelImage(8, 8, PixelType::PixelTypeRgba16);
    XorTestPattern(rgba16.get());
    GetTexelRgba16(x, y, rgba16.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, v * 128);
    EXPECT_EQ(b, ((v - 86) & 255) * 128);
    EXPECT_EQ(a, 32640);
    // The float image holds the 8-bit values over 255, with alpha exactly 1.
    ImagePtr rgbaFloat = MakeLevelImage(8, 8, PixelType::PixelTypeRgbaFloat);
    XorTestPattern(rgbaFloat.get());
    float c[4];
    GetPixelRGBA(x, y, rgbaFloat.get(), 0, c);
    EXPECT_FLOAT_EQ(c[1], (v + 85) / 255.0f);
    EXPECT_EQ(c[3], 1.0f);
}

// The checker switches colour where bit 3 of x + y changes, so 8-pixel bands run along the
// diagonals.
TEST(TestPatterns, CheckerAlternatesAlongDiagonalBands) {
    ImagePtr rgba8 = MakeLevelImage(20, 20, PixelType::PixelTypeRgba8);
    CheckerPattern(rgba8.get(), 0);
    ImagePtr rgba16 = MakeLevelImage(20, 20, PixelType::PixelTypeRgba16);
    CheckerPattern(rgba16.get(), 1);
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 20; ++x) {
            const bool band = ((x + y) & 8) != 0;
            EXPECT_EQ(GetTexelU32(x, y, rgba8.get(), 0), band ? 0xEEEEEEFFu : 0xFFFFFFFFu);
        }
    }
    int32_t r, g, b, a;
    // On level 1 of the 16-bit image, (4, 4) has x + y = 8 and lies inside a band: 30464 is 0xEE
    // times 128, with alpha 32768. (1, 2), with sum 3, lies outside and gets 32768.
    GetTexelRgba16(4, 4, rgba16.get(), 1, &r, &g, &b, &a);
    EXPECT_EQ(r, 30464);
    EXPECT_EQ(a, 32768);
    GetTexelRgba16(1, 2, rgba16.get(), 1, &r, &g, &b, &a);
    EXPECT_EQ(r, 32768);
    ImagePtr none = MakeLevelImage(20, 20, PixelType::PixelTypeRgba8);
    // A level beyond lastLevel writes nothing, and level 0 is expected to stay zero.
    CheckerPattern(none.get(), none->lastLevel + 1);
    EXPECT_TRUE(LevelIsZero(none.get(), 0));
}

TEST(TestPatterns, GradientNoiseAndBands) {
    ImagePtr image = MakeLevelImage(300, 4, PixelType::PixelTypeRgba16);
    // At (290, 3) red is x & 255 = 34, green is y = 3 and blue is (x + y) & 255 = 37, each times
    // 128 on this 16-bit image.
    GradientNoisePattern(image.get(), 0);
    int32_t r, g, b, a;
    GetTexelRgba16(290, 3, image.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, (290 & 255) * 128);
    EXPECT_EQ(g, 3 * 128);
    EXPECT_EQ(b, (293 & 255) * 128);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 255);  // the generator's low byte, unscaled
    // The bands go on level 1. At (9, 1) red is (9 ^ 1) & 63 = 8, green (9 + 1 - 128) & 255 = 138,
    // blue (8 - 22) & 63 = 50 and alpha 255, each times 128.
    XorBandsPattern(image.get(), 1);
    GetTexelRgba16(9, 1, image.get(), 1, &r, &g, &b, &a);
    EXPECT_EQ(r, ((9 ^ 1) & 63) * 128);
    EXPECT_EQ(g, ((9 + 1 - 128) & 255) * 128);
    EXPECT_EQ(b, (((9 ^ 1) - 22) & 63) * 128);
    EXPECT_EQ(a, 255 * 128);
}

}  // namespace
