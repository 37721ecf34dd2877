// Test patterns written into an image: grids, XOR patterns, a diagonal checker, gradients with
// noise in alpha, XOR bands. Integer channels are scaled by the type's unit: 1 for 8-bit
// images (types 0 and 3), 128 for the others. A pattern for a named pixel type does nothing
// on images of another.
#pragma once

#include <cstdint>

struct ImagePyramid;

// Level 0 of an 8-bit gray image: 1 on every 128th row and column (x mod 128 = 127), else 0.
void GridPattern(ImagePyramid* image);
// Level 0: v = x XOR y as ((v AND 255), (v + 85) AND 255, (v - 86) AND 255) in units, alpha
// full (255, or 255 x 128 = 32640 for 16-bit images); float images get the values / 255 and 1.
void XorTestPattern(ImagePyramid* image);
// Level 0 of an 8-bit (16-bit) gray image: (x XOR y) AND 255.
void XorPatternGray8(ImagePyramid* image);
void XorPatternU16(ImagePyramid* image);
// Light gray (238) where (x + y) AND 8 is set, else white, opaque; 8-bit and 16-bit RGBA.
void CheckerPattern(ImagePyramid* image, int32_t level);
// Over level 0's extent, into the level: (x AND 255, y AND 255, (x + y) AND 255) in units,
// alpha the C library generator's next value AND 255 (unscaled), one draw per pixel.
void GradientNoisePattern(ImagePyramid* image, int32_t level);
// ((x XOR y) AND 63, (x + y - 128) AND 255, ((x XOR y) - 22) AND 63, 255) in units.
void XorBandsPattern(ImagePyramid* image, int32_t level);
