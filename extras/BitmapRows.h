// Pixel rows as Windows bitmaps hold them, moved into and out of an 8-bit RGBA pyramid, and
// the arithmetic that sizes them. Sizes are limited to 32 bits on every platform: the
// system's bitmap and decoder calls take 32-bit strides and buffer sizes.
#pragma once

#include <cstdint>

struct ImagePyramid;

// The arithmetic-overflow result the decoder reports when a stride or a buffer size does
// not fit in 32 bits.
constexpr int32_t SizeOverflowResult = static_cast<int32_t>(0x80070216u);

// 32-bit rows (blue, green, red, an ignored fourth byte), unpadded: stride = width x 4 and
// size = stride x height. False when either does not fit in 32 bits.
bool Bgr32Layout(uint32_t width, uint32_t height, uint32_t* stride, uint32_t* size);

// 24-bit device-independent rows (blue, green, red), each padded to a multiple of 4 bytes.
struct Bgr24Layout {
    uint32_t stride;   // 3 x width + padding
    uint32_t padding;  // 0 to 3 bytes at the end of every row
    uint32_t size;     // |height| x stride
};
// False for a negative width, or when the stride or the size does not fit in 32 bits. The
// height may be negative (top-down rows).
bool ComputeBgr24Layout(int32_t width, int32_t height, Bgr24Layout* layout);

// Level 0 of an 8-bit RGBA image from top-down 32-bit rows of its size: red, green and blue
// from bytes 2, 1 and 0, every pixel opaque; then the coarser levels are built, also when
// level 0 has no rows. Nothing when either is null, the image has no storage or another type.
void Bgrx32ToPyramid(const uint8_t* rows, ImagePyramid* image);

// A level of an 8-bit RGBA image as 24-bit rows (blue, green, red), skipping `rowPadding`
// bytes after each row without writing them. Nothing when the image is null, has no storage
// or another type.
void PyramidToBgr24(const ImagePyramid* image, int32_t level, uint8_t* rows, int32_t rowPadding);
