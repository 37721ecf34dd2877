// Integer-channel, word and alpha access by pixel type, on small images made here.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/pyramid/PixelAccess.h"
#include "extras/TexelAccess.h"
#include "engine/pyramid/ImagePyramid.h"
#include "tests/common/CodePrinting.h"

namespace {

ImagePtr Make(int32_t w, int32_t h, PixelType type) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, false));
}

struct Four {
    int32_t c[4] = {-9, -9, -9, -9};
};
Four Read(int32_t x, int32_t y, const ImagePyramid* image, int32_t level = 0) {
    Four f;
    GetTexelChannels(x, y, image, level, &f.c[0], &f.c[1], &f.c[2], &f.c[3]);
    return f;
}
::testing::AssertionResult Is(const Four& f, int32_t a, int32_t b, int32_t c, int32_t d) {
    if (f.c[0] == a && f.c[1] == b && f.c[2] == c && f.c[3] == d) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << f.c[0] << ", " << f.c[1] << ", " << f.c[2] << ", " << f.c[3] << ")";
}

uint32_t Word(float v) {
    uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// Single-channel images read and write only their own pixel: at the last pixel of a full
// tile, a four-channel access would run past the tile.
TEST(TexelAccess, GrayImagesStayInsideTheirPixelAtTheEndOfATile) {
    struct Case {
        PixelType type;
        int32_t value;
        int32_t fullScale;
    };
    const Case cases[] = {{PixelType::PixelTypeGray8, 200, 255},
                          {PixelType::PixelTypeGray16, 40000, 32768},
                          {PixelType::PixelTypeGrayFloat, static_cast<int32_t>(Word(0.75f)), static_cast<int32_t>(Word(1.0f))}};
    for (const Case& c : cases) {
        ImagePtr image = Make(512, 512, c.type);
        ASSERT_TRUE(image);
        SetTexelChannelsUnchecked(511, 511, image.get(), 0, c.value, 1, 2, 3);
        EXPECT_TRUE(Is(Read(511, 511, image.get()), c.value, c.value, c.value, c.fullScale)) << "type " << c.type;
        EXPECT_TRUE(Is(Read(510, 511, image.get()), 0, 0, 0, c.fullScale)) << "the neighbour is untouched";
        SetTexelChannels(511, 510, image.get(), 0, c.value, 1, 2, 3);
        EXPECT_TRUE(Is(Read(511, 510, image.get()), c.value, c.value, c.value, c.fullScale));
    }
    ImagePtr gray = Make(512, 512, PixelType::PixelTypeGrayFloat);
    SetTexelChannelsUnchecked(511, 511, gray.get(), 0, static_cast<int32_t>(Word(0.75f)), 0, 0, 0);
    EXPECT_EQ(GetFloat(511, 511, gray.get(), 0), 0.75f);
}

TEST(TexelAccess, ChannelsByPixelType) {
    ImagePtr rgba8 = Make(4, 4, PixelType::PixelTypeRgba8);
    SetTexelRgba8(0, 3, rgba8.get(), 0, 10, 20, 30, 40);
    EXPECT_TRUE(Is(Read(-5, 3, rgba8.get()), 10, 20, 30, 40));  // clamped

    ImagePtr rgba16 = Make(4, 4, PixelType::PixelTypeRgba16);
    SetTexelRgba16(3, 3, rgba16.get(), 0, 65535, 32768, 1, 0);
    EXPECT_TRUE(Is(Read(9, 9, rgba16.get()), 65535, 32768, 1, 0));

    ImagePtr rgbaf = Make(4, 4, PixelType::PixelTypeRgbaFloat);
    SetTexelRgbaFloat(1, 2, rgbaf.get(), 0, 0.5f, -1.0f, 2.0f, 1.0f);
    EXPECT_TRUE(Is(Read(1, 2, rgbaf.get()), static_cast<int32_t>(Word(0.5f)), static_cast<int32_t>(Word(-1.0f)),
                   static_cast<int32_t>(Word(2.0f)), static_cast<int32_t>(Word(1.0f))));

    ImagePtr rgb16 = Make(4, 4, PixelType::PixelTypeRgb16Signed);
    SetTexelRgb16(1, 1, rgb16.get(), 0, -2, 300, -32768);
    EXPECT_TRUE(Is(Read(1, 1, rgb16.get()), -2, 300, -32768, -9));  // c4 untouched

    ImagePtr raw = Make(4, 4, PixelType::PixelTypeGray16Raw);
    SetTexelU16(1, 1, raw.get(), 0, 1234);
    EXPECT_TRUE(Is(Read(1, 1, raw.get()), 0, 0, 0, 0));
}

TEST(TexelAccess, SetChannelsByTypeIsChecked) {
    ImagePtr rgba8 = Make(4, 4, PixelType::PixelTypeRgba8);
    SetTexelChannels(2, 1, rgba8.get(), 0, 0x1FF, 0x102, 3, 4);  // the low bytes
    EXPECT_TRUE(Is(Read(2, 1, rgba8.get()), 255, 2, 3, 4));
    SetTexelChannels(4, 1, rgba8.get(), 0, 9, 9, 9, 9);
    SetTexelChannels(-1, 1, rgba8.get(), 0, 9, 9, 9, 9);
    EXPECT_TRUE(Is(Read(3, 1, rgba8.get()), 0, 0, 0, 0));
    EXPECT_TRUE(Is(Read(0, 1, rgba8.get()), 0, 0, 0, 0));

    ImagePtr rgba16 = Make(4, 4, PixelType::PixelTypeRgba16);
    SetTexelChannels(1, 1, rgba16.get(), 0, 65535, 2, 3, 32768);
    EXPECT_TRUE(Is(Read(1, 1, rgba16.get()), 65535, 2, 3, 32768));

    ImagePtr rgbaf = Make(4, 4, PixelType::PixelTypeRgbaFloat);
    SetTexelChannelsUnchecked(3, 3, rgbaf.get(), 0, static_cast<int32_t>(Word(0.25f)), 0, 0,
                              static_cast<int32_t>(Word(1.0f)));
    float colour[4];
    GetPixelRGBA(3, 3, rgbaf.get(), 0, colour);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[3], 1.0f);

    ImagePtr rgba16u = Make(4, 4, PixelType::PixelTypeRgba16);
    SetTexelChannelsUnchecked(3, 3, rgba16u.get(), 0, 7, 8, 9, 10);
    EXPECT_TRUE(Is(Read(3, 3, rgba16u.get()), 7, 8, 9, 10));
}

TEST(TexelAccess, Words) {
    ImagePtr image = Make(4, 4, PixelType::PixelTypeRgba8);
    EXPECT_EQ(SetTexelWord(1, 2, image.get(), 0, 0x11223344u), 0x11223344u);
    EXPECT_EQ(SetTexelWord(4, 2, image.get(), 0, 0xFFu), 0xFFu);  // outside: returned, not written
    uint32_t word = 0;
    GetTexelWord(1, 2, image.get(), 0, &word);
    EXPECT_EQ(word, 0x11223344u);
    EXPECT_EQ(GetTexelWordClamped(-3, 2, image.get(), 0), 0u);
    EXPECT_EQ(GetTexelWordClamped(1, 9, image.get(), 0), 0u);
    SetTexelWordUnchecked(3, 3, image.get(), 0, 0xA0B0C0D0u);
    EXPECT_EQ(GetTexelWordUnchecked(3, 3, image.get(), 0), 0xA0B0C0D0u);
    EXPECT_EQ(GetTexelWordClamped(7, 7, image.get(), 0), 0xA0B0C0D0u);
    EXPECT_TRUE(Is(Read(3, 3, image.get()), 0xA0, 0xB0, 0xC0, 0xD0));

    // A gray-8 pixel holds no word: nothing is read or written past it.
    ImagePtr gray = Make(512, 512, PixelType::PixelTypeGray8);
    SetTexelWord(511, 511, gray.get(), 0, 0xFFFFFFFFu);
    SetTexelWordUnchecked(511, 511, gray.get(), 0, 0xFFFFFFFFu);
    EXPECT_EQ(GetTexelU8(511, 511, gray.get(), 0), 0);
    EXPECT_EQ(GetTexelWordUnchecked(511, 511, gray.get(), 0), 0u);
}

TEST(TexelAccess, TypedWritesAndAddresses) {
    ImagePtr rgbaf = Make(4, 4, PixelType::PixelTypeRgbaFloat);
    SetTexelRgbaFloatChecked(3, 3, rgbaf.get(), 0, 1, 2, 3, 4);
    SetTexelRgbaFloatChecked(-1, 0, rgbaf.get(), 0, 9, 9, 9, 9);
    float r, g, b, a;
    GetTexelRgbaFloat(3, 3, rgbaf.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r + g + b + a, 10.0f);
    GetTexelRgbaFloat(0, 0, rgbaf.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 0.0f);

    ImagePtr gray16 = Make(4, 4, PixelType::PixelTypeGray16);
    SetTexelValueByType(2, 2, gray16.get(), 0, 0x12345u);
    EXPECT_EQ(GetTexelU16(2, 2, gray16.get(), 0), 0x2345);
    ImagePtr plane = Make(4, 4, PixelType::PixelTypeGrayFloat);
    SetTexelValueByType(2, 2, plane.get(), 0, Word(0.5f));
    EXPECT_EQ(GetFloat(2, 2, plane.get(), 0), 0.5f);
    ImagePtr gray8 = Make(4, 4, PixelType::PixelTypeGray8);
    SetTexelValueByType(2, 2, gray8.get(), 0, 0x1FF);
    EXPECT_EQ(GetTexelU8(2, 2, gray8.get(), 0), 255);

    ImagePtr rgba8 = Make(8, 4, PixelType::PixelTypeRgba8);
    // The texel under u: trunc(u * 8 - 0.5).
    SetTexelAtNormalised(0.7f, 0.9f, rgba8.get(), 0, 1, 2, 3, 4);
    EXPECT_TRUE(Is(Read(5, 3, rgba8.get()), 1, 2, 3, 4));

    ImagePtr wide = Make(600, 1100, PixelType::PixelTypeRgba8);
    EXPECT_EQ(TileIndexOf(1000, 1000, wide.get(), 0), wide->firstTile[0] + 1 * 2 + 1);
    EXPECT_EQ(TileIndexOf(-4, -4, wide.get(), 1), wide->firstTile[1]);
    SetTexelRgba8(599, 1099, wide.get(), 0, 5, 6, 7, 8);
    uint32_t word;
    std::memcpy(&word, TexelAddress(700, 1200, wide.get(), 0), 4);  // clamped to the last pixel
    EXPECT_EQ(word, 0x05060708u);
    EXPECT_EQ(PyramidTileEdge(), 512);

    ImagePyramid bare{};
    ConstructImagePyramid(&bare);
    EXPECT_EQ(TexelAddress(0, 0, &bare, 0), nullptr);
}

TEST(TexelAccess, AlphaEdits) {
    ImagePtr image = Make(4, 4, PixelType::PixelTypeRgba8);
    SetTexelRgba8(1, 1, image.get(), 0, 11, 22, 33, 200);
    ScaleAlpha(1, 1, image.get(), 0, 128);
    EXPECT_TRUE(Is(Read(1, 1, image.get()), 11, 22, 33, 100));
    ScaleAlpha(-7, 1, image.get(), 0, 0);  // clamped onto (0, 1)
    SetTexelRgba8(0, 1, image.get(), 0, 1, 2, 3, 4);
    ScaleAlpha(-7, 1, image.get(), 0, 512);
    EXPECT_TRUE(Is(Read(0, 1, image.get()), 1, 2, 3, 8));

    SetAlphaByte(2, 2, image.get(), 0, 0x1AB);
    EXPECT_TRUE(Is(Read(2, 2, image.get()), 0, 0, 0, 0xAB));
    SetAlphaOpaque(3, 3, image.get(), 0);
    EXPECT_TRUE(Is(Read(3, 3, image.get()), 0, 0, 0, 255));
    SetAlphaOpaque(4, 3, image.get(), 0);  // outside: nothing
    SetAlphaOpaque(3, -1, image.get(), 0);
    EXPECT_TRUE(Is(Read(3, 2, image.get()), 0, 0, 0, 0));

    // Images without an alpha byte are left alone.
    ImagePtr gray = Make(512, 512, PixelType::PixelTypeGray8);
    SetAlphaOpaque(511, 511, gray.get(), 0);
    ScaleAlpha(511, 511, gray.get(), 0, 1000);
    EXPECT_EQ(GetTexelU8(511, 511, gray.get(), 0), 0);
}

}  // namespace
