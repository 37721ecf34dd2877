// Fills of spans, word arrays and whole levels. Writes are checked: positions outside the
// level are skipped. A routine for a named pixel type does nothing on images of another.
#pragma once

#include <cstdint>

struct ImagePyramid;

// Level 0 of a 16-bit RGBA image (type 4) from the first to the last position inclusive;
// nothing when the last is below the first.
void FillRowSpanRgba16(int32_t y, int32_t x0, int32_t x1, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                       ImagePyramid* image);
void FillColumnSpanRgba16(int32_t x, int32_t y0, int32_t y1, int32_t red, int32_t green, int32_t blue,
                          int32_t alpha, ImagePyramid* image);
// The same on an 8-bit RGBA image (type 3) with a packed colour.
void FillRowSpanRgba8(int32_t y, int32_t x0, int32_t x1, uint32_t packed, ImagePyramid* image);
void FillColumnSpanRgba8(int32_t x, int32_t y0, int32_t y1, uint32_t packed, ImagePyramid* image);
// count words of a packed colour red << 24 | green << 16 | blue << 8 | alpha, or of a value.
void FillPackedWords(int32_t red, int32_t green, int32_t blue, int32_t alpha, uint32_t* words, int32_t count);
void FillWords(uint32_t value, uint32_t* words, int32_t count);
// Every pixel of a level: through the tiles for 8-bit RGBA, else by the integer-channel writer.
void FillLevelChannels(ImagePyramid* image, int32_t level, int32_t c1, int32_t c2, int32_t c3, int32_t c4);
// Every slot of every tile of the level, the slots right of its width included: a packed colour
// (8-bit RGBA images) or a byte (8-bit gray images).
void FillRgba8LevelTiles(ImagePyramid* image, int32_t level, int32_t red, int32_t green, int32_t blue,
                         int32_t alpha);
void FillGray8LevelTiles(ImagePyramid* image, int32_t level, uint8_t value);
// Every pixel of a level of a 16-bit gray image.
void FillLevelU16(ImagePyramid* image, int32_t level, int32_t value);
