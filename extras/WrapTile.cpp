#include "extras/WrapTile.h"

namespace {

// x + roll brought into 0..n - 1. For 0 <= x + roll < 2n this is the single subtraction of n
// the tile's users rely on; beyond it the remainder keeps the access inside the tile.
int64_t Wrap(int32_t coordinate, int32_t roll, int32_t n) {
    const int64_t at = int64_t{coordinate} + roll;
    if (at >= 0 && at < n) return at;
    if (at >= n && at < 2 * int64_t{n}) return at - n;
    const int64_t r = at % n;
    return r < 0 ? r + n : r;
}

uint8_t* PixelAt(uint8_t* buffer, int64_t x, int64_t y, const WrapTile* tile) {
    if (buffer == nullptr) return nullptr;
    return buffer + (int64_t{tile->size} * y + x) * tile->bytesPerPixel;
}

uint8_t* Wrapped(uint8_t* buffer, int32_t x, int32_t y, const WrapTile* tile) {
    if (buffer == nullptr || tile->size < 1) return nullptr;
    return PixelAt(buffer, Wrap(x, tile->rollX, tile->size), Wrap(y, tile->rollY, tile->size), tile);
}

}  // namespace

uint8_t WrapTileGetA(int32_t x, int32_t y, const WrapTile* tile) {
    const uint8_t* p = Wrapped(tile->bufferA, x, y, tile);
    return p ? *p : 0;
}

uint8_t WrapTileGetB(int32_t x, int32_t y, const WrapTile* tile) {
    const uint8_t* p = Wrapped(tile->bufferB, x, y, tile);
    return p ? *p : 0;
}

uint8_t WrapTileSetA(int32_t x, int32_t y, uint8_t value, const WrapTile* tile) {
    if (uint8_t* p = Wrapped(tile->bufferA, x, y, tile)) *p = value;
    return value;
}

uint8_t WrapTileSetB(int32_t x, int32_t y, uint8_t value, const WrapTile* tile) {
    if (uint8_t* p = Wrapped(tile->bufferB, x, y, tile)) *p = value;
    return value;
}

uint8_t* WrapTileWrappedAddrA(int32_t x, int32_t y, const WrapTile* tile) { return Wrapped(tile->bufferA, x, y, tile); }

uint8_t* WrapTileWrappedAddrB(int32_t x, int32_t y, const WrapTile* tile) { return Wrapped(tile->bufferB, x, y, tile); }

uint8_t* WrapTileAddrA(int32_t x, int32_t y, const WrapTile* tile) { return PixelAt(tile->bufferA, x, y, tile); }

uint8_t* WrapTileAddrB(int32_t x, int32_t y, const WrapTile* tile) { return PixelAt(tile->bufferB, x, y, tile); }
