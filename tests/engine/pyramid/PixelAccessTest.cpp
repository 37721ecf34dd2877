// Pixel accessors: clamping, ignored writes, storage tests, conversions between stored values
// and 1.0 units, bit-exact float paths and the bilinear samplers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "tests/common/CodePrinting.h"

namespace {

// Every image in these tests uses clamped taps. The raw pointer from CreateImagePyramid goes
// straight into an ImagePtr, and callers test that pointer with ASSERT_TRUE before using it.
ImagePtr Create(int32_t w, int32_t h, PixelType type, bool framed = false) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, framed));
}

// memcpy copies the float's bits without any arithmetic, so -0.0 and NaN patterns keep their exact
// identity. Comparing these words can tell apart values that == cannot, such as 0.0 and -0.0, or a
// NaN compared with itself.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
// The inverse of FloatBits: it turns any 32-bit pattern, NaN payloads included, into a float with
// exactly those bits.
float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A value per pixel that differs between neighbours, tiles and levels.
uint64_t Marker(int32_t x, int32_t y, int32_t level) {
    // Each coordinate is multiplied by its own constant and the three products are xored, so
    // moving one step in x, y or level changes the result. Callers pass only in-range coordinates,
    // which are never negative.
    const uint64_t h = (static_cast<uint64_t>(x) * 0x9E3779B1u) ^ (static_cast<uint64_t>(y) * 0x85EBCA77u) ^
                       (static_cast<uint64_t>(level) * 0xC2B2AE3Du);
    // The shifted copies fold high bits down into low ones. Families narrower than 64 bits keep
    // only the low `bits` bits (see Expected), so the low byte must still differ between
    // neighbours.
    return h ^ (h >> 29) ^ (h << 23);
}

// One family of typed accessors: its checked (or unchecked) setter and its clamping getter,
// packing the channels into one marker of `bits` bits.
struct Family {
    // Label shown through SCOPED_TRACE when a family fails.
    const char* name;
    PixelType type;
    // Passed to Create. Only the FloatInRange and FloatUnchecked families ask for a framed image.
    bool framed;
    // When false, the test never sends coordinates outside the level to this family's writer.
    bool checkedWriter;
    // Width of the marker the family can hold. Expected masks the marker to this many low bits
    // before comparing it with what read returns.
    int bits;
    void (*write)(ImagePyramid*, int32_t x, int32_t y, int32_t level, uint64_t marker);
    uint64_t (*read)(const ImagePyramid*, int32_t x, int32_t y, int32_t level);
};

// Finite floats from a marker.
float MarkerFloat(uint64_t m) { return static_cast<float>(static_cast<int32_t>(m & 0xFFFFFF) - 0x800000) / 64.0f; }

// Each entry pairs a writer that spreads a marker over the type's channels with a reader that
// rebuilds the same marker. A read that equals Expected therefore proves the write landed on that
// pixel with every channel intact.
const Family Families[] = {
    {"U8", PixelType::PixelTypeGray8, false, true, 8,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) { SetTexelU8(x, y, i, l, static_cast<int32_t>(m & 0xFF)); },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) { return static_cast<uint64_t>(GetTexelU8(x, y, i, l)); }},
    {"U16", PixelType::PixelTypeGray16, false, true, 16,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) { SetTexelU16(x, y, i, l, static_cast<int32_t>(m & 0xFFFF)); },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) { return static_cast<uint64_t>(GetTexelU16(x, y, i, l)); }},
    {"U32", PixelType::PixelTypeRgba8, false, true, 32,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) { SetTexelU32(x, y, i, l, static_cast<uint32_t>(m)); },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) { return static_cast<uint64_t>(GetTexelU32(x, y, i, l)); }},
    {"Float", PixelType::PixelTypeGrayFloat, false, true, 24,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) { SetFloat(x, y, i, l, MarkerFloat(m)); },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         // Inverts MarkerFloat exactly. Continuing the example, 1.0f * 64 = 64, and 64 + 0x800000
         // = 0x800040, the original low 24 bits.
         return static_cast<uint64_t>(static_cast<int64_t>(GetFloat(x, y, i, l) * 64.0f) + 0x800000);
     }},
    {"FloatInRange", PixelType::PixelTypeGrayFloat, true, true, 24,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) { SetFloatInRange(x, y, i, l, MarkerFloat(m)); },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         // The same inverse as the Float family, but read through GetFloatClamped from the framed
         // plane that SetFloatInRange wrote.
         return static_cast<uint64_t>(static_cast<int64_t>(GetFloatClamped(x, y, i, l) * 64.0f) + 0x800000);
     }},
    {"FloatUnchecked", PixelType::PixelTypeGrayFloat, true, false, 24,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) { SetFloatUnchecked(x, y, i, l, MarkerFloat(m)); },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         return static_cast<uint64_t>(static_cast<int64_t>(GetFloatClamped(x, y, i, l) * 64.0f) + 0x800000);
     }},
    {"Rgba8", PixelType::PixelTypeRgba8, false, true, 32,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) {
         // Red takes the marker's top byte and alpha its bottom byte, matching the word layout
         // that GetTexelU32 reads back in the Rgba8Unchecked family.
         SetTexelRgba8(x, y, i, l, (m >> 24) & 0xFF, (m >> 16) & 0xFF, (m >> 8) & 0xFF, m & 0xFF);
     },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         int32_t r, g, b, a;
         GetTexelRgba8(x, y, i, l, &r, &g, &b, &a);
         // Repacks the channels in the order the writer split them, so the result equals the
         // marker's low 32 bits.
         return static_cast<uint64_t>(r) << 24 | static_cast<uint64_t>(g) << 16 | static_cast<uint64_t>(b) << 8 |
                static_cast<uint64_t>(a);
     }},
    {"Rgba8Unchecked", PixelType::PixelTypeRgba8, false, false, 32,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) {
         SetTexelRgba8Unchecked(x, y, i, l, (m >> 24) & 0xFF, (m >> 16) & 0xFF, (m >> 8) & 0xFF, m & 0xFF);
     },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) { return static_cast<uint64_t>(GetTexelU32(x, y, i, l)); }},
    {"Rgba16", PixelType::PixelTypeRgba16, false, true, 64,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) {
         // The 64-bit marker is split into four 16-bit channels, red from bits 48-63 down to alpha
         // from bits 0-15. This is why the family keeps all 64 bits.
         SetTexelRgba16(x, y, i, l, (m >> 48) & 0xFFFF, (m >> 32) & 0xFFFF, (m >> 16) & 0xFFFF, m & 0xFFFF);
     },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         int32_t r, g, b, a;
         GetTexelRgba16(x, y, i, l, &r, &g, &b, &a);
         // Rebuilds the full 64-bit marker from the four unsigned channels.
         return static_cast<uint64_t>(r) << 48 | static_cast<uint64_t>(g) << 32 | static_cast<uint64_t>(b) << 16 |
                static_cast<uint64_t>(a);
     }},
    {"Rgba16Unchecked", PixelType::PixelTypeRgba16, false, false, 64,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) {
         // The same split as Rgba16, but through the unchecked setter. It is read back with the
         // checked getter.
         SetTexelRgba16Unchecked(x, y, i, l, (m >> 48) & 0xFFFF, (m >> 32) & 0xFFFF, (m >> 16) & 0xFFFF, m & 0xFFFF);
     },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         int32_t r, g, b, a;
         GetTexelRgba16(x, y, i, l, &r, &g, &b, &a);
         return static_cast<uint64_t>(r) << 48 | static_cast<uint64_t>(g) << 32 | static_cast<uint64_t>(b) << 16 |
                static_cast<uint64_t>(a);
     }},
    {"Rgb16", PixelType::PixelTypeRgb16Signed, false, true, 48,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) {
         // Three 16-bit channels carry 48 bits of the marker. On this signed type, any channel
         // above 32767 reads back negative.
         SetTexelRgb16(x, y, i, l, (m >> 32) & 0xFFFF, (m >> 16) & 0xFFFF, m & 0xFFFF);
     },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         int32_t r, g, b;
         GetTexelRgb16(x, y, i, l, &r, &g, &b);
         // The & 0xFFFF undoes the sign extension. Without it, a negative red would set bits 48-63
         // and the result could never equal the 48-bit expected value.
         return static_cast<uint64_t>(r & 0xFFFF) << 32 | static_cast<uint64_t>(g & 0xFFFF) << 16 |
                static_cast<uint64_t>(b & 0xFFFF);
     }},
    {"RgbaFloat", PixelType::PixelTypeRgbaFloat, false, true, 64,
     [](ImagePyramid* i, int32_t x, int32_t y, int32_t l, uint64_t m) {
         // Red and green store the marker's two 32-bit halves as raw float bits, which may form
         // NaNs. Blue and alpha store the pixel's own coordinates as ordinary floats.
         SetTexelRgbaFloat(x, y, i, l, BitsFloat(static_cast<uint32_t>(m >> 32)), BitsFloat(static_cast<uint32_t>(m)),
                           static_cast<float>(x), static_cast<float>(y));
     },
     [](const ImagePyramid* i, int32_t x, int32_t y, int32_t l) {
         float r, g, b, a;
         GetTexelRgbaFloat(x, y, i, l, &r, &g, &b, &a);
         // Blue and alpha hold the pixel's own coordinates.
         x = std::min(std::max(x, 0), i->levelMaxX[l]);
         y = std::min(std::max(y, 0), i->levelMaxY[l]);
         // The coordinates are first clamped the way the getter clamps them, so an outside probe
         // expects the edge pixel's coordinates. A pixel with the wrong coordinates yields 0,
         // which fails against any nonzero marker.
         if (b != static_cast<float>(x) || a != static_cast<float>(y)) return uint64_t{0};
         // Red and green go back through their bits rather than their values, so a NaN half still
         // compares equal to the stored marker.
         return static_cast<uint64_t>(FloatBits(r)) << 32 | FloatBits(g);
     }},
};

// Returns the bits a family can hold for pixel (x, y) at a level.
uint64_t Expected(const Family& f, int32_t x, int32_t y, int32_t level) {
    const uint64_t m = Marker(x, y, level);
    // Shifting a 64-bit one by 64 is undefined in C++, so the full-width families skip the mask.
    // For bits = 8 the mask is 0xFF.
    return f.bits == 64 ? m : m & ((uint64_t{1} << f.bits) - 1);
}

// Every pixel of a level (two tiles across and down at level 0) is written and read back;
// writes outside the level change nothing, and reads outside it take the nearest edge pixel.
TEST(PixelAccess, TypedAccessorsAddressClampAndIgnore) {
    for (const Family& f : Families) {
        SCOPED_TRACE(f.name);
        ImagePtr image = Create(600, 530, f.type, f.framed);
        ASSERT_TRUE(image);
        // Checks level 0, level 1 and the last level, so the address arithmetic is exercised at
        // more than one level size.
        for (int32_t level : {0, 1, image->lastLevel}) {
            SCOPED_TRACE(testing::Message() << "level " << level);
            const int32_t w = image->levelWidth[level];
            const int32_t h = image->levelHeight[level];
            for (int32_t y = 0; y < h; ++y) {
                // Every pixel is written before any is read. A write that lands on the wrong pixel
                // then overwrites a different marker and shows up as a mismatch.
                for (int32_t x = 0; x < w; ++x) f.write(image.get(), x, y, level, Marker(x, y, level));
            }
            if (f.checkedWriter) {
                // The points lie just past each edge, at the int32 extremes, and 512 columns past
                // the right edge. They write ~Marker(0, 0), which differs in every bit from pixel
                // (0, 0)'s marker, so a write wrongly clamped onto the corner is caught too.
                const int32_t outside[][2] = {{-1, 0},      {w, 0},       {0, -1},      {0, h},      {-1, -1},
                                              {w, h},       {INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, 0}, {w + 512, 3}};
                for (const auto& p : outside) f.write(image.get(), p[0], p[1], level, ~Marker(0, 0, level));
            }
            // Mismatches are counted, so a failure reports one number rather than a line per
            // pixel.
            int mismatches = 0;
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    if (f.read(image.get(), x, y, level) != Expected(f, x, y, level)) ++mismatches;
                }
            }
            EXPECT_EQ(mismatches, 0);

            struct Probe {
                int32_t x, y, expectX, expectY;
            } probes[] = {
                {-5, 3, 0, std::min(3, h - 1)}, {w + 7, h, w - 1, h - 1},    {INT_MIN, INT_MAX, 0, h - 1},
                {INT_MAX, INT_MIN, w - 1, 0},   {w - 1, -100, w - 1, 0},    {-1, -1, 0, 0},
            };
            for (const Probe& p : probes) {
                // A read outside the level must return exactly the marker written at its nearest
                // edge pixel, even from INT_MIN or INT_MAX.
                EXPECT_EQ(f.read(image.get(), p.x, p.y, level), Expected(f, p.expectX, p.expectY, level))
                    << "read at " << p.x << "," << p.y;
            }
        }
    }
}

// An image whose tiles were released keeps its geometry: the storage-testing accessors read 0
// and write nothing.
TEST(PixelAccess, WithoutStorageReadZeroAndWriteNothing) {
    // Covers the single-channel integer types and the float plane.
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeGray16Raw,
                           PixelType::PixelTypeGrayFloat}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        ImagePtr image = Create(40, 30, type);
        ASSERT_TRUE(image);
        // After the release the image keeps its level sizes, but tileTable is null. That null
        // table is the state these accessors test for.
        ReleaseImagePyramid(image.get());
        ASSERT_EQ(image->tileTable, nullptr);
        // One point inside, one left of the image and one beyond both edges. None may fault,
        // whether read or written.
        for (const auto& p : {std::pair<int32_t, int32_t>{3, 4}, {-1, 0}, {100, 100}}) {
            EXPECT_EQ(GetTexelU8(p.first, p.second, image.get(), 0), 0);
            EXPECT_EQ(GetTexelU16(p.first, p.second, image.get(), 0), 0);
            EXPECT_EQ(GetTexelU32(p.first, p.second, image.get(), 0), 0u);
            // The float getter is checked at level 1, so a level other than 0 also reads 0 without
            // storage.
            EXPECT_EQ(GetFloat(p.first, p.second, image.get(), 1), 0.0f);
            // There is no storage to write into. These calls pass only by returning.
            SetTexelU8(p.first, p.second, image.get(), 0, 7);
            SetTexelU16(p.first, p.second, image.get(), 0, 7);
            SetTexelU32(p.first, p.second, image.get(), 0, 7);
            SetFloat(p.first, p.second, image.get(), 0, 7.0f);
        }
        // The colour starts at 9, so a channel the getter leaves unwritten fails the checks below.
        float colour[4] = {9, 9, 9, 9};
        GetPixelRGBA(3, 4, image.get(), 0, colour);
        EXPECT_EQ(colour[0], 0.0f);
        EXPECT_EQ(colour[2], 0.0f);
        // Alpha is 1.0 even with no stored pixel.
        EXPECT_EQ(colour[3], 1.0f);
        // Only the integer types are used for the value getter and for the colour and value
        // setters here.
        if (type != PixelType::PixelTypeGrayFloat) {
            EXPECT_EQ(GetPixelValue(3, 4, image.get(), 0), 0.0f);
            const float white[4] = {1, 1, 1, 1};
            SetPixelRGBA(3, 4, image.get(), 0, white);
            SetPixelValue(3, 4, image.get(), 0, 1.0f);
        }
    }
}

// Integer setters keep the low bits; signed 16-bit values sign-extend; unsigned ones do not.
TEST(PixelAccess, IntegerWidthsAndSigns) {
    ImagePtr gray8 = Create(4, 4, PixelType::PixelTypeGray8);
    ImagePtr gray16 = Create(4, 4, PixelType::PixelTypeGray16);
    ImagePtr rgba8 = Create(4, 4, PixelType::PixelTypeRgba8);
    ImagePtr rgba16 = Create(4, 4, PixelType::PixelTypeRgba16);
    ImagePtr rgb16 = Create(4, 4, PixelType::PixelTypeRgb16Signed);
    ASSERT_TRUE(gray8 && gray16 && rgba8 && rgba16 && rgb16);

    // 300 & 0xFF = 44: the setter keeps the low 8 bits.
    SetTexelU8(1, 1, gray8.get(), 0, 300);
    EXPECT_EQ(GetTexelU8(1, 1, gray8.get(), 0), 44);
    // 70000 - 65536 = 4464.
    SetTexelU16(1, 1, gray16.get(), 0, 70000);
    EXPECT_EQ(GetTexelU16(1, 1, gray16.get(), 0), 4464);
    // -1 keeps its low 16 bits, 0xFFFF, and the unsigned getter reads them as 65535.
    SetTexelU16(2, 1, gray16.get(), 0, -1);
    EXPECT_EQ(GetTexelU16(2, 1, gray16.get(), 0), 65535);

    int32_t r, g, b, a;
    // 261 → 5, -1 → 255, 128 stays 128, and 512 → 0. Packed with red on top, this gives
    // 0x05FF8000.
    SetTexelRgba8(1, 1, rgba8.get(), 0, 261, -1, 128, 512);
    GetTexelRgba8(1, 1, rgba8.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 128);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(GetTexelU32(1, 1, rgba8.get(), 0), 0x05FF8000u);

    // 65536 + 3 keeps 3, and -2 keeps 0xFFFE = 65534. Neither is clamped to the 0-65535 range.
    SetTexelRgba16(1, 1, rgba16.get(), 0, 65535, 65536 + 3, 32768, -2);
    GetTexelRgba16(1, 1, rgba16.get(), 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(b, 32768);
    EXPECT_EQ(a, 65534);

    // 40000 is stored as 0x9C40. The signed getter reads it back as 40000 - 65536 = -25536, while
    // -2 survives as -2.
    SetTexelRgb16(1, 1, rgb16.get(), 0, -2, 32767, 40000);
    GetTexelRgb16(1, 1, rgb16.get(), 0, &r, &g, &b);
    EXPECT_EQ(r, -2);
    EXPECT_EQ(g, 32767);
    EXPECT_EQ(b, 40000 - 65536);
}

// The 32-bit paths move bits, never convert: words and floats share their storage.
TEST(PixelAccess, FloatBitsAreReinterpreted) {
    // A framed float plane and a four-float image, so both the plane getters and the RGBA float
    // path are covered.
    ImagePtr plane = Create(8, 8, PixelType::PixelTypeGrayFloat, true);
    ImagePtr rgba = Create(8, 8, PixelType::PixelTypeRgbaFloat);
    ASSERT_TRUE(plane && rgba);
    // The NaN carries a payload, so the test also shows that the payload survives each path
    // unchanged.
    const uint32_t quietNaNWithPayload = 0x7FC12345u;
    const uint32_t words[] = {0x00000000u, 0x80000000u, 0x3F800000u, 0x40490FDBu, 0x00000001u, 0x7F800000u,
                              quietNaNWithPayload, 0xC2F6E979u};
    for (uint32_t word : words) {
        SCOPED_TRACE(testing::Message() << std::hex << word);
        // The word is written as an integer and read back through four float getters. Each must
        // return the same bits, proving that none of them converts the value.
        SetTexelU32(2, 3, plane.get(), 0, word);
        EXPECT_EQ(FloatBits(GetFloat(2, 3, plane.get(), 0)), word);
        EXPECT_EQ(FloatBits(GetFloatUnchecked(2, 3, plane.get(), 0)), word);
        EXPECT_EQ(FloatBits(GetPixelValue(2, 3, plane.get(), 0)), word);
        float colour[4];
        // On a gray float plane, red and blue both carry the stored bits, and alpha is fixed at
        // 1.0.
        GetPixelRGBA(2, 3, plane.get(), 0, colour);
        EXPECT_EQ(FloatBits(colour[0]), word);
        EXPECT_EQ(FloatBits(colour[2]), word);
        EXPECT_EQ(colour[3], 1.0f);

        // The reverse direction, at level 1: a float written is read back as the same 32-bit word.
        SetFloat(4, 4, plane.get(), 1, BitsFloat(word));
        EXPECT_EQ(GetTexelU32(4, 4, plane.get(), 1), word);

        // Channels are compared by bits because -0.0f == 0.0f would hide a lost sign, and NaN ==
        // NaN would always fail.
        const float in[4] = {BitsFloat(word), 0.25f, BitsFloat(~word), -0.0f};
        SetPixelRGBA(7, 7, rgba.get(), 0, in);
        float out[4];
        GetPixelRGBA(7, 7, rgba.get(), 0, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(FloatBits(out[i]), FloatBits(in[i])) << "channel " << i;
    }
}

// Eight-bit channels are divided by 255 (128 → 0.50196). Sixteen-bit channels of the scaled types
// are divided by 32768, so 8192 → 0.25 and 65535 → 65535/32768. The raw 16-bit, signed 16-bit and
// float types read unscaled.
TEST(PixelAccess, ColoursFromStoredValues) {
    struct Case {
        const char* name;
        PixelType type;
        void (*store)(ImagePyramid*);
        float expected[4];
    } cases[] = {
        {"rgba8", PixelType::PixelTypeRgba8, [](ImagePyramid* i) { SetTexelRgba8(1, 2, i, 0, 255, 128, 64, 0); },
         {1.0f, 0.50196f, 0.25098f, 0.0f}},
        {"gray8", PixelType::PixelTypeGray8, [](ImagePyramid* i) { SetTexelU8(1, 2, i, 0, 128); }, {0.50196f, 0.50196f, 0.50196f, 1.0f}},
        {"rgba16", PixelType::PixelTypeRgba16, [](ImagePyramid* i) { SetTexelRgba16(1, 2, i, 0, 32768, 16384, 0, 65535); },
         {1.0f, 0.5f, 0.0f, 65535.0f / 32768.0f}},
        {"gray16", PixelType::PixelTypeGray16, [](ImagePyramid* i) { SetTexelU16(1, 2, i, 0, 8192); }, {0.25f, 0.25f, 0.25f, 1.0f}},
        {"gray16 raw", PixelType::PixelTypeGray16Raw, [](ImagePyramid* i) { SetTexelU16(1, 2, i, 0, 7); }, {7.0f, 7.0f, 7.0f, 1.0f}},
        {"gray float", PixelType::PixelTypeGrayFloat, [](ImagePyramid* i) { SetFloat(1, 2, i, 0, -0.25f); },
         {-0.25f, -0.25f, -0.25f, 1.0f}},
        {"rgba float", PixelType::PixelTypeRgbaFloat, [](ImagePyramid* i) { SetTexelRgbaFloat(1, 2, i, 0, 0.1f, 2.5f, -1.0f, 0.5f); },
         {0.1f, 2.5f, -1.0f, 0.5f}},
        {"rgb16 signed", PixelType::PixelTypeRgb16Signed, [](ImagePyramid* i) { SetTexelRgb16(1, 2, i, 0, -2, 3, 32767); },
         {-2.0f, 3.0f, 32767.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        ImagePtr image = Create(5, 5, c.type);
        ASSERT_TRUE(image);
        // Each case writes only (1, 2), and every other pixel stays 0.
        c.store(image.get());
        float colour[4];
        GetPixelRGBA(1, 2, image.get(), 0, colour);
        // The 1e-5 tolerance covers the 255 divisor, whose quotients are not exact in float.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(colour[i], c.expected[i], 1e-5) << c.name << " channel " << i;
        GetPixelRGBA(-3, 9, image.get(), 0, colour);  // clamped to (0, 4): still zero
        EXPECT_EQ(colour[0], 0.0f) << c.name;
    }
    // Full scale reads as exactly 1.0.
    ImagePtr rgba8 = Create(2, 2, PixelType::PixelTypeRgba8);
    // 255 times the 8-bit read constant must come out as exactly 1.0f, not a value one bit below.
    SetTexelRgba8(0, 0, rgba8.get(), 0, 255, 255, 255, 255);
    float colour[4];
    GetPixelRGBA(0, 0, rgba8.get(), 0, colour);
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[3], 1.0f);
}

// Values are multiplied by the full scale and truncated toward zero; only the low bits are
// kept, so callers clamp. NaN stores 0.
TEST(PixelAccess, ColoursToStoredValuesTruncate) {
    struct Case {
        PixelType type;
        float colour[4];
        int32_t expected[4];
    } cases[] = {
        {PixelType::PixelTypeRgba16, {1.0f, 0.5f, 0.0f, 1.0f}, {32768, 16384, 0, 32768}},
        {PixelType::PixelTypeRgba16, {1.5f, 2.0f, 0.99999f, -0.00002f}, {49152, 0, 32767, 0}},
        {PixelType::PixelTypeRgba16, {-0.0001f, 0.1f, 0.3f, 1.9999f}, {65533, 3276, 9830, 65532}},
        {PixelType::PixelTypeRgba8, {1.0f, 0.5f, 0.25f, 0.999f}, {255, 127, 63, 254}},
        {PixelType::PixelTypeRgba8, {-0.01f, 1.01f, 0.0039f, std::numeric_limits<float>::quiet_NaN()}, {254, 1, 0, 0}},
    };
    // Rgba16 scales by 32768: 1.5 → 49152, 2.0 → 65536 (low 16 bits 0), and -0.0001 → -3.28 → -3 →
    // 65533. Rgba8 scales by 255: 0.5 → 127.5 → 127, -0.01 → -2.55 → -2 → 254, and 1.01 → 257.55 →
    // 257 → 1.
    for (const Case& c : cases) {
        ImagePtr image = Create(3, 3, c.type);
        ASSERT_TRUE(image);
        // Picks the typed getter that matches the image's channel width.
        auto read = [&](int32_t x, int32_t* got) {
            if (c.type == PixelType::PixelTypeRgba8) {
                GetTexelRgba8(x, 1, image.get(), 0, &got[0], &got[1], &got[2], &got[3]);
            } else {
                GetTexelRgba16(x, 1, image.get(), 0, &got[0], &got[1], &got[2], &got[3]);
            }
        };
        // (2, 1) is in the last column of the 3 x 3 level.
        SetPixelRGBA(2, 1, image.get(), 0, c.colour);
        int32_t got[4];
        read(2, got);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i], c.expected[i]) << "type " << c.type << " channel " << i << " value " << c.colour[i];
        }
        // Outside the level nothing is written.
        const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // x = 3 is one past the width, x = -1 is one before it, and y = 3 is one below the last
        // row. None of these writes may be clamped onto the level.
        SetPixelRGBA(3, 1, image.get(), 0, grey);
        SetPixelRGBA(-1, 1, image.get(), 0, grey);
        SetPixelRGBA(2, 3, image.get(), 0, grey);
        read(2, got);
        EXPECT_EQ(got[0], c.expected[0]);
        // Pixel (0, 1) was never written and must still read 0 after the out-of-level write at x =
        // -1.
        read(0, got);
        EXPECT_EQ(got[0], 0);
    }
}

// Single values: the 8-bit reader multiplies by its own constant in double; 16-bit types
// both read and write in 1/32768 units, the unscaled type included.
TEST(PixelAccess, SingleValues) {
    // Gray8 multiplies by 255 and truncates. For example, 0.0117647 is just under 3/255, so it
    // gives 2.99999 → 2. The read multiplies by a double constant and converts to float. Gray16
    // and the raw type both use 32768, so raw 2.0 gives 65536, whose low 16 bits are 0.
    struct Case {
        PixelType type;
        float written;
        int32_t stored;      // as the typed getter reads it
        float readBack;
    } cases[] = {
        {PixelType::PixelTypeGray8, 0.5f, 127, static_cast<float>(127 * 0.003921568627451)},
        {PixelType::PixelTypeGray8, 1.0f, 255, 1.0f},
        {PixelType::PixelTypeGray8, 0.0117647f, 2, static_cast<float>(2 * 0.003921568627451)},
        {PixelType::PixelTypeGray8, 1.5f, 126, static_cast<float>(126 * 0.003921568627451)},  // 382: low 8 bits
        {PixelType::PixelTypeGray8, -0.5f, 129, static_cast<float>(129 * 0.003921568627451)}, // -127: low 8 bits
        {PixelType::PixelTypeGray16, 0.5f, 16384, 0.5f},
        {PixelType::PixelTypeGray16, 0.99999f, 32767, 32767.0f / 32768.0f},
        {PixelType::PixelTypeGray16Raw, 0.5f, 16384, 0.5f},
        {PixelType::PixelTypeGray16Raw, 2.0f, 0, 0.0f},  // 65536: low 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.written);
        ImagePtr image = Create(3, 3, c.type);
        ASSERT_TRUE(image);
        SetPixelValue(1, 1, image.get(), 0, c.written);
        // The typed getter shows what the value setter actually stored, independently of the value
        // getter's scaling.
        const int32_t stored = c.type == PixelType::PixelTypeGray8 ? GetTexelU8(1, 1, image.get(), 0) : GetTexelU16(1, 1, image.get(), 0);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(GetPixelValue(1, 1, image.get(), 0), c.readBack);
        // (5, -2) clamps to (2, 0) on the 3 x 3 level, so both reads must agree.
        EXPECT_EQ(GetPixelValue(5, -2, image.get(), 0), GetPixelValue(2, 0, image.get(), 0));
    }
    // The 8-bit value constant differs from 1/255 in float in the last bit for some values.
    ImagePtr gray = Create(2, 2, PixelType::PixelTypeGray8);
    SetTexelU8(0, 0, gray.get(), 0, 3);
    // The value getter and the colour getter convert the same stored 3 to floats one bit apart. A
    // caller cannot compare their results with ==.
    EXPECT_EQ(FloatBits(GetPixelValue(0, 0, gray.get(), 0)), 0x3C40C0C1u);
    float colour[4];
    GetPixelRGBA(0, 0, gray.get(), 0, colour);
    EXPECT_EQ(FloatBits(colour[0]), 0x3C40C0C2u);

    // The unscaled 16-bit type reads colours unscaled but writes them through the scaled value.
    ImagePtr raw = Create(2, 2, PixelType::PixelTypeGray16Raw);
    const float half[4] = {0.5f, 0.0f, 0.0f, 1.0f};
    // 0.5 is scaled by 32768 and stored as 16384. The raw type's colour getter then returns that
    // stored number unscaled.
    SetPixelRGBA(0, 0, raw.get(), 0, half);
    GetPixelRGBA(0, 0, raw.get(), 0, colour);
    EXPECT_EQ(colour[0], 16384.0f);

    // Float planes take the value as it is, and ignore writes outside.
    ImagePtr plane = Create(3, 3, PixelType::PixelTypeGrayFloat, true);
    // (4, 4) lies past the 3 x 3 level, yet on this framed plane it is accepted and read back. The
    // write at (5, 0) is dropped, and (4, 0) still reads 0.
    SetPixelValue(4, 4, plane.get(), 0, 1.25f);
    SetPixelValue(5, 0, plane.get(), 0, 9.0f);
    EXPECT_EQ(GetPixelValue(4, 4, plane.get(), 0), 1.25f);
    EXPECT_EQ(GetPixelValue(4, 0, plane.get(), 0), 0.0f);
}

// What the colour bleed reads and writes back unchanged keeps its stored value.
TEST(PixelAccess, RoundTripsKeepStoredValues) {
    ImagePtr rgba8 = Create(256, 1, PixelType::PixelTypeRgba8);
    ImagePtr gray8 = Create(256, 1, PixelType::PixelTypeGray8);
    ASSERT_TRUE(rgba8 && gray8);
    // Every 8-bit value appears once in each channel. Green and alpha run backwards from 255.
    for (int32_t k = 0; k < 256; ++k) {
        SetTexelRgba8(k, 0, rgba8.get(), 0, k, 255 - k, k, 255 - k);
        SetTexelU8(k, 0, gray8.get(), 0, k);
    }
    ImagePtr rgba16 = Create(512, 129, PixelType::PixelTypeRgba16);
    ImagePtr gray16 = Create(512, 129, PixelType::PixelTypeGray16);
    ASSERT_TRUE(rgba16 && gray16);
    // k & 511 and k >> 9 place value k at column k mod 512, row k / 512. That fills rows 0-127
    // with all 65536 values. Row 128 is not written here.
    for (int32_t k = 0; k <= 65535; ++k) {
        // Green and alpha also run over the values: 32768 - k for k up to 32768 (k = 0 → 32768),
        // then k itself (40000 → 40000).
        const int32_t other = k <= 32768 ? 32768 - k : k;
        SetTexelRgba16(k & 511, k >> 9, rgba16.get(), 0, k, other, k, other);
        SetTexelU16(k & 511, k >> 9, gray16.get(), 0, k);
    }

    // Each image is read, converted to a colour, written back and read again in place, pixel by
    // pixel.
    for (ImagePyramid* image : {rgba8.get(), gray8.get(), rgba16.get(), gray16.get()}) {
        SCOPED_TRACE(testing::Message() << "type " << image->pixelType);
        const int32_t w = image->levelWidth[0];
        const int32_t h = image->levelHeight[0];
        int mismatches = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                int32_t c0[4];
                int32_t c1[4];
                auto read = [&](int32_t* c) {
                    switch (image->pixelType) {
                        case PixelType::PixelTypeRgba8: GetTexelRgba8(x, y, image, 0, &c[0], &c[1], &c[2], &c[3]); break;
                        case PixelType::PixelTypeRgba16: GetTexelRgba16(x, y, image, 0, &c[0], &c[1], &c[2], &c[3]); break;
                        case PixelType::PixelTypeGray8: c[0] = c[1] = c[2] = c[3] = GetTexelU8(x, y, image, 0); break;
                        // The 16-bit gray type's one stored value fills all four slots, so memcmp
                        // covers it like the RGBA types.
                        default: c[0] = c[1] = c[2] = c[3] = GetTexelU16(x, y, image, 0); break;
                    }
                };
                read(c0);
                float colour[4];
                GetPixelRGBA(x, y, image, 0, colour);
                // Writes truncate, so a colour landing even slightly below k/scale would store k -
                // 1. An exact match for every stored value shows that the read constants never
                // fall short.
                SetPixelRGBA(x, y, image, 0, colour);
                read(c1);
                // All four channels are compared at once as raw ints.
                if (std::memcmp(c0, c1, sizeof c0) != 0) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Float plane laid out as
//   row 0: 1 3 0 4 8
//   row 1: 5 7 0 4 8
//   row 2: 9 9 9 9 9
TEST(PixelAccess, SampleFloatBilinear) {
    ImagePtr plane = Create(5, 3, PixelType::PixelTypeGrayFloat);
    ASSERT_TRUE(plane);
    const float rows[3][5] = {{1, 3, 0, 4, 8}, {5, 7, 0, 4, 8}, {9, 9, 9, 9, 9}};
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) SetFloat(x, y, plane.get(), 0, rows[y][x]);
    }
    struct Case {
        float x, y, expected;
    } cases[] = {
        {2.25f, 0.5f, 1.0f},    // between 0 and 4 in both rows
        {0.5f, 0.5f, 4.0f},     // 2 above, 6 below
        {1.0f, 0.0f, 3.0f},     // on a pixel
        {-3.0f, 0.0f, 1.0f},    // left of the level: column 0
        {-3.0f, 0.5f, 3.0f},
        {0.25f, 1.75f, 8.125f}, // 5.5 above, 9 below
        {4.5f, 1.5f, 8.5f},     // right of the level: column 4
        {10.0f, 10.0f, 9.0f},   // beyond the bottom-right corner
        {-0.5f, -0.5f, 1.0f},
        {1e20f, -1e20f, 8.0f},  // far away: the nearest corner
    };
    // Coordinates are in pixels, with integer values on pixel centres, so (1, 0) gives 3 exactly.
    // (0.25, 1.75) mixes 5.5 from row 1 with 9 from row 2 at weight 0.75: 5.5 + 0.75 × 3.5 =
    // 8.125. Far-away coordinates such as (1e20, -1e20) clamp to column 4, row 0, which holds 8.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(SampleFloatBilinear(c.x, c.y, plane.get(), 0), c.expected) << c.x << ", " << c.y;
    }
    // A NaN coordinate yields NaN rather than being clamped to an edge pixel.
    EXPECT_TRUE(std::isnan(SampleFloatBilinear(std::numeric_limits<float>::quiet_NaN(), 1.0f, plane.get(), 0)));
}

// Pixel (x, y) of a 4 x 4 level holds red 0.1 x, green 0.2 y, blue 0.05 x y, alpha 1.
TEST(PixelAccess, SampleRgbaBilinear) {
    ImagePtr image = Create(4, 4, PixelType::PixelTypeRgbaFloat);
    ASSERT_TRUE(image);
    for (int32_t k = 0; k <= image->lastLevel; ++k) {
        for (int32_t y = 0; y < image->levelHeight[k]; ++y) {
            for (int32_t x = 0; x < image->levelWidth[k]; ++x) {
                // Every level gets the same formula in its own pixel coordinates. For example,
                // level 1 texel (1, 1) holds 0.1, 0.2, 0.05 and 1.
                SetTexelRgbaFloat(x, y, image.get(), k, 0.1f * x, 0.2f * y, 0.05f * x * y, 1.0f);
            }
        }
    }
    struct Case {
        float u, v;
        int32_t level;
        float expected[4];
    } cases[] = {
        // Texel position (1.25, 2.5).
        {0.4375f, 0.75f, 0, {0.125f, 0.5f, 0.15625f, 1.0f}},
        // Pixel centre (2, 1).
        {0.625f, 0.375f, 0, {0.2f, 0.2f, 0.1f, 1.0f}},
        // Near the left edge the fraction goes negative while both taps stay in column 0.
        {0.05f, 0.375f, 0, {0.0f, 0.2f, 0.0f, 1.0f}},
        // Level 1 is 2 x 2 with scale 2: position (0.5, 0.5) blends all four texels.
        {0.5f, 0.5f, 1, {0.05f, 0.1f, 0.0125f, 1.0f}},
    };
    // Texel position is u × width - 0.5. At level 0, 0.4375 × 4 - 0.5 = 1.25 and 0.75 × 4 - 0.5 =
    // 2.5, giving red 0.125, green 0.5 and blue 0.05 × 1.25 × 2.5 = 0.15625. At 0.05, -0.3 leaves
    // both taps in column 0, so red is 0.
    for (const Case& c : cases) {
        float colour[4];
        SampleRgbaBilinear(c.u, c.v, image.get(), c.level, colour);
        for (int i = 0; i < 4; ++i) {
            // Float sums of products such as 0.05 × x × y are not exact, so 1e-6 is allowed.
            EXPECT_NEAR(colour[i], c.expected[i], 1e-6) << c.u << ", " << c.v << " level " << c.level << " channel " << i;
        }
    }
}

}  // namespace
