// The fast level readers against the generic getters: the same pixel for every position, the
// same bits of every bilinear read, inside a tile, across tile edges, at and beyond the
// level's edges, far away and at NaN, on level 0 and a coarser level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/LevelReader.h"
#include "engine/pyramid/PixelAccess.h"
#include "tests/common/CodePrinting.h"

namespace {

// A float's bits; every NaN alike (which of two NaN operands an operation passes on is the
// compiler's choice of operand order).
uint32_t Bits(float value) {
    if (std::isnan(value)) return 0x7FC00000u;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint32_t Hash(int32_t x, int32_t y, int32_t level) {
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u ^
                 static_cast<uint32_t>(level) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// A plane wider and taller than one tile (so that reads cross tile edges), with a value per
// pixel that differs between neighbours, tiles and levels, on every level.
ImagePtr MarkedPlane(PixelType pixelType) {
    ImagePtr image(CreateImagePyramid(1100, 600, pixelType, TapEdgeMode::TapEdgeClamp, true));
    if (!image) return image;
    for (int32_t k = 0; k <= image->lastLevel; ++k)
        for (int32_t y = 0; y < image->levelHeight[k]; ++y)
            for (int32_t x = 0; x < image->levelWidth[k]; ++x) {
                const uint32_t h = Hash(x, y, k);
                if (pixelType == PixelType::PixelTypeGrayFloat)
                    SetFloat(x, y, image.get(), k, static_cast<float>(static_cast<int32_t>(h & 0xFFFFF) - 0x80000) / 97.0f);
                else if (pixelType == PixelType::PixelTypeGray8)
                    SetTexelU8(x, y, image.get(), k, static_cast<int32_t>(h & 0xFF));
                else
                    SetTexelU16(x, y, image.get(), k, static_cast<int32_t>(h & 0xFFFF));
            }
    return image;
}

// Positions around every place where a read changes its way: tile edges, the level's edges,
// outside the level, far away, not a number.
std::vector<float> Coordinates(int32_t size) {
    std::vector<float> v = {-1e30f, -3e9f, -70000.5f, -1.5f, -1.0f, -0.75f, -0.0f, 0.0f, 0.3f, 1.0f, 2.5f,
                            510.25f, 510.99f, 511.0f, 511.5f, 511.999f, 512.0f, 512.5f, 1022.75f, 1023.5f,
                            1024.0f, 1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float d : {-1.5f, -1.0f, -0.6f, -0.25f, 0.0f, 0.4f, 1.0f, 3.0f}) v.push_back(static_cast<float>(size) + d);
    for (int i = 0; i < 40; ++i) v.push_back(static_cast<float>(Hash(i, size, 7) % (100 * size)) / 97.0f);
    return v;
}

TEST(LevelReader, FloatBilinearGivesTheBitsOfTheGenericSampler) {
    ImagePtr plane = MarkedPlane(PixelType::PixelTypeGrayFloat);
    ASSERT_TRUE(plane);
    for (int32_t level : {0, 1}) {
        const FloatLevelReader reader(plane.get(), level);
        int64_t mismatches = 0;
        for (float y : Coordinates(plane->levelHeight[level]))
            for (float x : Coordinates(plane->levelWidth[level])) {
                const uint32_t generic = Bits(SampleFloatBilinear(x, y, plane.get(), level));
                // The generic sampler's own arithmetic, tap by tap through the clamping getter.
                const float fx = std::floor(x), fy = std::floor(y);
                auto tap = [](float whole) {
                    if (!(whole == whole)) return 0;
                    if (whole >= 1073741824.0f) return 1073741824;
                    if (whole <= -1073741824.0f) return -1073741824;
                    return static_cast<int32_t>(whole);
                };
                const int32_t ix = tap(fx), iy = tap(fy);
                auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
                const float top = lerp(GetFloatClamped(ix, iy, plane.get(), level),
                                       GetFloatClamped(ix + 1, iy, plane.get(), level), x - fx);
                const float bottom = lerp(GetFloatClamped(ix, iy + 1, plane.get(), level),
                                          GetFloatClamped(ix + 1, iy + 1, plane.get(), level), x - fx);
                const uint32_t reference = Bits(lerp(top, bottom, y - fy));
                const BilinearTaps taps(x, y);
                if (Bits(reader.Bilinear(x, y)) != reference || Bits(reader.Bilinear(taps)) != reference ||
                    generic != reference) {
                    if (++mismatches < 5) ADD_FAILURE() << "level " << level << " at " << x << ", " << y;
                }
            }
        EXPECT_EQ(mismatches, 0) << "level " << level;
    }
}

TEST(LevelReader, PixelsAndRowsAreTheGettersPixels) {
    ImagePtr bytes = MarkedPlane(PixelType::PixelTypeGray8);
    ASSERT_TRUE(bytes);
    for (int32_t level : {0, 1}) {
        const LevelReader<uint8_t> reader(bytes.get(), level);
        const int32_t w = bytes->levelWidth[level], h = bytes->levelHeight[level];
        int64_t mismatches = 0;
        for (int32_t y = -3; y < h + 3; ++y)
            for (int32_t x = -3; x < w + 3; ++x)
                mismatches += reader.At(x, y) != GetTexelU8(x, y, bytes.get(), level);
        // A row runs on to the end of its tile or of the level, whichever comes first.
        for (int32_t y : {0, 17, 511, 512, h - 1})
            for (int32_t x : {0, 300, 511, 512, w - 1}) {
                if (x >= w || y >= h) continue;
                const uint8_t* row = reader.Row(x, y);
                const int32_t end = std::min(w, (x | PyramidTileMask) + 1);
                for (int32_t i = x; i < end; ++i) mismatches += row[i - x] != GetTexelU8(i, y, bytes.get(), level);
            }
        EXPECT_EQ(mismatches, 0) << "level " << level;
        EXPECT_EQ(reader.MaxX(), bytes->levelMaxX[level]);
        EXPECT_EQ(reader.MaxY(), bytes->levelMaxY[level]);
    }
}

// Every byte value, and masks of other types, answer as the generic getter's value above one
// half does.
TEST(LevelReader, MaskIsSetWhereTheGenericValueIsAboveOneHalf) {
    ImagePtr bytes(CreateImagePyramid(256, 3, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false));
    ASSERT_TRUE(bytes);
    for (int32_t x = 0; x < 256; ++x) SetTexelU8(x, 1, bytes.get(), 0, x);
    const MaskReader byteMask(bytes.get(), 0);
    for (int32_t x = -2; x < 258; ++x)
        for (int32_t y = -1; y < 4; ++y)
            EXPECT_EQ(byteMask.IsSet(x, y), GetPixelValue(x, y, bytes.get(), 0) > 0.5f) << x << ", " << y;
    EXPECT_FALSE(byteMask.IsSet(127, 1));
    EXPECT_TRUE(byteMask.IsSet(128, 1));

    for (PixelType type : {PixelType::PixelTypeGrayFloat, PixelType::PixelTypeGray16}) {
        ImagePtr other = MarkedPlane(type);
        ASSERT_TRUE(other);
        const MaskReader mask(other.get(), 1);
        int64_t mismatches = 0;
        for (int32_t y = -2; y < other->levelHeight[1] + 2; y += 3)
            for (int32_t x = -2; x < other->levelWidth[1] + 2; x += 2)
                mismatches += mask.IsSet(x, y) != (GetPixelValue(x, y, other.get(), 1) > 0.5f);
        EXPECT_EQ(mismatches, 0) << "type " << type;
    }
}

}  // namespace
