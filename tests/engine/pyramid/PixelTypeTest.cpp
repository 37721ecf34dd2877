// The dispatch from a run-time pixel type to the template of its traits, and the packed word
// of 8-bit RGBA as the accessors store and read it.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PixelType.h"

namespace {

struct Reached {
    int32_t code;          // the traits' type; -99: the fallback
    int32_t bytes;         // of the pixel
    int32_t channelBytes;  // of one channel
    bool isFloat;
    bool signedChannel;
};

Reached Dispatch(int32_t code) {
    return WithPixelType(
        static_cast<PixelType>(code),
        [](auto traits) {
            using Traits = decltype(traits);
            using Channel = typename Traits::Channel;
            return Reached{static_cast<int32_t>(Traits::type), Traits::bytesPerPixel,
                           static_cast<int32_t>(sizeof(Channel)), Traits::isFloat, std::is_signed<Channel>::value};
        },
        [] { return Reached{-99, 0, 0, false, false}; });
}

}  // namespace

// Each type reaches its own traits, whose channel type is the stored channel of the image's
// record; a value forced from a code that names no type reaches the fallback.
TEST(PixelTypeDispatch, EachTypeReachesItsOwnTraits) {
    const Reached cases[] = {
        {0, 1, 1, false, false}, {1, 2, 2, false, false}, {2, 2, 2, false, false},  {3, 4, 1, false, false},
        {4, 8, 2, false, false}, {5, 4, 4, true, true},   {6, 0, 0, false, false},  {7, 6, 2, false, true},
        {8, 0, 0, false, false}, {9, 16, 4, true, true},  {-1, 0, 0, false, false}, {10, 0, 0, false, false},
    };
    for (const Reached& c : cases) {
        const Reached got = Dispatch(c.code);
        const bool known = c.bytes != 0;
        EXPECT_EQ(got.code, known ? c.code : -99) << c.code;
        EXPECT_EQ(got.bytes, c.bytes) << c.code;
        EXPECT_EQ(got.channelBytes, c.channelBytes) << c.code;
        EXPECT_EQ(got.isFloat, c.isFloat) << c.code;
        EXPECT_EQ(got.signedChannel, c.signedChannel) << c.code;
        if (!known) continue;
        ImagePtr image(CreateImagePyramid(3, 2, static_cast<PixelType>(c.code), TapEdgeMode::TapEdgeClamp, false));
        ASSERT_TRUE(image) << c.code;
        EXPECT_EQ(image->bytesPerPixel, got.bytes) << c.code;
        EXPECT_EQ(image->bytesPerChannel, got.channelBytes) << c.code;
    }
}

// Red in bits 24-31, green 16-23, blue 8-15, alpha 0-7; a channel keeps its low 8 bits. The
// helpers agree with what the texel accessors store and read back.
TEST(PackedRgba8, RedInTheTopByteAlphaInTheBottom) {
    struct Case {
        int32_t channels[4];
        uint32_t word;
    } cases[] = {
        {{0x12, 0x34, 0x56, 0x78}, 0x12345678u},
        {{255, 0, 0, 0}, 0xFF000000u},
        {{0, 0, 0, 255}, 0x000000FFu},
        {{0x1AB, -1, 256, 0x7F}, 0xABFF007Fu},
    };
    ImagePtr image(CreateImagePyramid(2, 2, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    ASSERT_TRUE(image);
    for (const Case& c : cases) {
        const int32_t* ch = c.channels;
        EXPECT_EQ(PackRgba8(ch[0], ch[1], ch[2], ch[3]), c.word) << std::hex << c.word;
        SetTexelRgba8(1, 1, image.get(), 0, ch[0], ch[1], ch[2], ch[3]);
        EXPECT_EQ(GetTexelU32(1, 1, image.get(), 0), c.word) << std::hex << c.word;
        int32_t back[4];
        GetTexelRgba8(1, 1, image.get(), 0, &back[0], &back[1], &back[2], &back[3]);
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(Rgba8Channel(c.word, k), ch[k] & 0xFF) << std::hex << c.word << " channel " << k;
            EXPECT_EQ(back[k], ch[k] & 0xFF) << std::hex << c.word << " channel " << k;
        }
    }
}
