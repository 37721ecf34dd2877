// The rolled byte tile: positions moved by the roll and wrapped once into the tile, the two
// buffers kept apart, and rolled positions far outside the callers' range kept in the tile.
#include <gtest/gtest.h>

#include <vector>

#include "extras/WrapTile.h"

namespace {

// An 8 x 8 tile of two-byte pixels; the first byte of pixel (x, y) of buffer A holds
// 10 y + x and of buffer B 100 + 10 y + x, the second byte 0xEE.
struct RolledTile : ::testing::Test {
    static constexpr int32_t n = 8;
    static constexpr int32_t bpp = 2;
    std::vector<uint8_t> a = Filled(0);
    std::vector<uint8_t> b = Filled(100);
    WrapTile tile{a.data(), 0, b.data(), n, bpp, 0, 0};

    static std::vector<uint8_t> Filled(int base) {
        std::vector<uint8_t> buffer(n * n * bpp, 0xEE);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) buffer[(n * y + x) * bpp] = static_cast<uint8_t>(base + 10 * y + x);
        return buffer;
    }
    static int Pixel(int x, int y) { return 10 * y + x; }
};

TEST_F(RolledTile, RollMovesThePositionAndWrapsItOnce) {
    struct Case {
        int32_t rollX, rollY, x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {3, 0, 5, 0, 0, 0},  // 5 + 3 = 8 wraps to 0
        {3, 0, 4, 0, 7, 0},
        {3, 0, 0, 2, 3, 2},
        {0, 5, 1, 3, 1, 0},
        {7, 7, 7, 7, 6, 6},  // the largest position callers may pass: 2n - 2
        {0, 0, 6, 5, 6, 5},
    };
    for (const Case& c : cases) {
        tile.rollX = c.rollX;
        tile.rollY = c.rollY;
        SCOPED_TRACE(::testing::Message() << "roll " << c.rollX << "," << c.rollY << " at " << c.x << "," << c.y);
        EXPECT_EQ(WrapTileGetA(c.x, c.y, &tile), Pixel(c.expectedX, c.expectedY));
        EXPECT_EQ(WrapTileGetB(c.x, c.y, &tile), 100 + Pixel(c.expectedX, c.expectedY));
        EXPECT_EQ(WrapTileWrappedAddrA(c.x, c.y, &tile), &a[(n * c.expectedY + c.expectedX) * bpp]);
        EXPECT_EQ(WrapTileWrappedAddrB(c.x, c.y, &tile), &b[(n * c.expectedY + c.expectedX) * bpp]);
    }
}

TEST_F(RolledTile, SetWritesTheFirstByteOfTheRolledPixelOfItsBufferOnly) {
    tile.rollX = 3;
    tile.rollY = 6;
    const std::vector<uint8_t> aBefore = a;
    const std::vector<uint8_t> bBefore = b;
    EXPECT_EQ(WrapTileSetA(5, 4, 201, &tile), 201);  // (0, 2)
    EXPECT_EQ(WrapTileSetB(1, 1, 202, &tile), 202);  // (4, 7)
    std::vector<uint8_t> aExpected = aBefore;
    std::vector<uint8_t> bExpected = bBefore;
    aExpected[(n * 2 + 0) * bpp] = 201;
    bExpected[(n * 7 + 4) * bpp] = 202;
    EXPECT_EQ(a, aExpected);
    EXPECT_EQ(b, bExpected);
    EXPECT_EQ(WrapTileGetA(5, 4, &tile), 201);
    EXPECT_EQ(WrapTileGetB(1, 1, &tile), 202);
}

TEST_F(RolledTile, WithoutRollTheRolledAndPlainAddressesAgree) {
    for (int32_t y = 0; y < n; ++y) {
        for (int32_t x = 0; x < n; ++x) {
            ASSERT_EQ(WrapTileWrappedAddrA(x, y, &tile), WrapTileAddrA(x, y, &tile));
            ASSERT_EQ(WrapTileWrappedAddrB(x, y, &tile), WrapTileAddrB(x, y, &tile));
            ASSERT_EQ(WrapTileAddrA(x, y, &tile), &a[(n * y + x) * bpp]);
        }
    }
}

TEST_F(RolledTile, PlainAddressesIgnoreTheRoll) {
    tile.rollX = 5;
    tile.rollY = 2;
    EXPECT_EQ(WrapTileAddrA(3, 4, &tile), &a[(n * 4 + 3) * bpp]);
    EXPECT_EQ(WrapTileAddrB(7, 0, &tile), &b[7 * bpp]);
}

// Positions beyond 2n or below 0 would index outside the tile after a single subtraction;
// they are wrapped into it like any other repeat of the tile.
TEST_F(RolledTile, PositionsOutsideTheCallersRangeStayInTheTile) {
    struct Case {
        int32_t rollX, rollY, x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {3, 0, 20, 0, 7, 0},    // 23 is past 2n
        {7, 7, 9, 9, 0, 0},     // 16 is exactly 2n
        {0, 0, -1, -9, 7, 7},
        {-20, 0, 2, 1, 6, 1},
        {0, 0, 2147483647, 0, 7, 0},
        {1, 1, 2147483647, -2147483647 - 1, 0, 1},
    };
    for (const Case& c : cases) {
        tile.rollX = c.rollX;
        tile.rollY = c.rollY;
        SCOPED_TRACE(::testing::Message() << "roll " << c.rollX << "," << c.rollY << " at " << c.x << "," << c.y);
        EXPECT_EQ(WrapTileGetA(c.x, c.y, &tile), Pixel(c.expectedX, c.expectedY));
        EXPECT_EQ(WrapTileWrappedAddrB(c.x, c.y, &tile), &b[(n * c.expectedY + c.expectedX) * bpp]);
        EXPECT_EQ(WrapTileSetA(c.x, c.y, 250, &tile), 250);
        EXPECT_EQ(a[(n * c.expectedY + c.expectedX) * bpp], 250);
        a = Filled(0);
        tile.bufferA = a.data();
    }
}

TEST(WrapTile, ATileWithoutBufferOrSideIsLeftAlone) {
    uint8_t byte = 9;
    const WrapTile noBuffers{nullptr, 0, nullptr, 8, 1, 0, 0};
    EXPECT_EQ(WrapTileGetA(1, 1, &noBuffers), 0);
    EXPECT_EQ(WrapTileSetB(1, 1, 7, &noBuffers), 7);
    EXPECT_EQ(WrapTileWrappedAddrA(1, 1, &noBuffers), nullptr);
    EXPECT_EQ(WrapTileAddrB(1, 1, &noBuffers), nullptr);
    for (int32_t side : {0, -4}) {
        const WrapTile empty{&byte, 0, &byte, side, 1, 1, 1};
        EXPECT_EQ(WrapTileGetA(0, 0, &empty), 0);
        EXPECT_EQ(WrapTileSetA(0, 0, 3, &empty), 3);
        EXPECT_EQ(WrapTileWrappedAddrB(0, 0, &empty), nullptr);
    }
    EXPECT_EQ(byte, 9);
}

}  // namespace
