// A square byte tile with two buffers, read and written at rolled positions: (x, y) is moved
// by the tile's roll and wrapped back into the tile, so the tile repeats in both directions.
// Pixel (x, y) of a buffer starts (n * y + x) * bytesPerPixel bytes into it; the accessors
// touch the first byte of a pixel.
#pragma once

#include <cstdint>

// The fields the accessors read, in the order the tile keeps them.
struct WrapTile {
    uint8_t* bufferA;
    intptr_t spare;  // not read by the accessors
    uint8_t* bufferB;
    int32_t size;           // the side n of the tile, in pixels
    int32_t bytesPerPixel;  // the distance between two pixels of a buffer
    int32_t rollY;          // added to y and x before wrapping
    int32_t rollX;
};

// The rolled position is brought back into 0..n - 1 whatever the coordinates and rolls, so the
// reads and writes stay inside the tile. A tile without buffer or with a side below 1 reads 0,
// takes no write and has no rolled address (null).
uint8_t WrapTileGetA(int32_t x, int32_t y, const WrapTile* tile);
uint8_t WrapTileGetB(int32_t x, int32_t y, const WrapTile* tile);
// Return the value written.
uint8_t WrapTileSetA(int32_t x, int32_t y, uint8_t value, const WrapTile* tile);
uint8_t WrapTileSetB(int32_t x, int32_t y, uint8_t value, const WrapTile* tile);
uint8_t* WrapTileWrappedAddrA(int32_t x, int32_t y, const WrapTile* tile);
uint8_t* WrapTileWrappedAddrB(int32_t x, int32_t y, const WrapTile* tile);
// The address of (x, y) itself, neither rolled nor wrapped: the caller keeps it in the tile.
// Null for a tile without that buffer.
uint8_t* WrapTileAddrA(int32_t x, int32_t y, const WrapTile* tile);
uint8_t* WrapTileAddrB(int32_t x, int32_t y, const WrapTile* tile);
