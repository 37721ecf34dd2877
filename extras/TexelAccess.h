// Further ways to read and write ImagePyramid texels: integer channels by pixel type, the raw
// 32-bit word, typed writes by pixel type, and edits of the alpha byte of 8-bit RGBA pixels.
//
// Integer channels are 0..255 for 8-bit types and the stored 16-bit values for 16-bit types;
// a float image gives its stored bits. Single-channel images give their sample in the first
// three channels and the type's full scale in the fourth, and no accessor reads or writes
// beyond a pixel of the image's own type. Clamped reads bring (x, y) into the level; checked
// writes skip positions outside it. The level must lie in 0..lastLevel.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// The four integer channels of the clamped texel: type 3 and 4 as stored, type 9 the four
// float words, type 7 the three signed values (c4 untouched), gray types their sample three
// times and the full scale (255, 32768, the word of 1.0f); every other type four zeros.
void GetTexelChannels(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, int32_t* c1, int32_t* c2,
                      int32_t* c3, int32_t* c4);
// Checked write of integer channels by pixel type: type 3 the four low bytes, type 4 four
// 16-bit values, type 9 four float words, type 0 the low byte of c1, type 5 c1 as a word, any
// other type the low 16 bits of c1.
void SetTexelChannels(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t c1, int32_t c2, int32_t c3,
                      int32_t c4);
// The same without the range check: (x, y) must lie in the level.
void SetTexelChannelsUnchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t c1, int32_t c2,
                               int32_t c3, int32_t c4);

// The stored 32-bit word of an image of four or more bytes a pixel (0, or nothing written,
// for narrower types). Clamped reads and checked writes need storage.
void GetTexelWord(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, uint32_t* word);
uint32_t GetTexelWordClamped(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
uint32_t GetTexelWordUnchecked(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// Returns the word.
uint32_t SetTexelWord(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t word);
void SetTexelWordUnchecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t word);

// The four floats of a type-9 texel, when (x, y) lies in the level.
void SetTexelRgbaFloatChecked(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float red, float green,
                              float blue, float alpha);
// One stored value by type: a byte for types 0 and 3, a word for 5 and 9, 16 bits otherwise.
void SetTexelValueByType(int32_t x, int32_t y, ImagePyramid* image, int32_t level, uint32_t value);
// An 8-bit RGBA write at the texel under the normalised position (u, v).
void SetTexelAtNormalised(float u, float v, ImagePyramid* image, int32_t level, int32_t red, int32_t green,
                          int32_t blue, int32_t alpha);
// The clamped texel's address; null for an image without storage.
void* TexelAddress(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// The tile table index of the clamped position.
int32_t TileIndexOf(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// The tile edge, 512: the module's tile-size routine, named apart from the engine's constant
// PyramidTileSize, which holds that name.
int32_t PyramidTileEdge();

// ---- The alpha byte of 8-bit RGBA pixels (other pixel types are left alone).

// Checked.
void SetAlphaByte(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t value);
void SetAlphaOpaque(int32_t x, int32_t y, ImagePyramid* image, int32_t level);
// Clamped: alpha := (alpha * factor) >> 8, the colour kept.
void ScaleAlpha(int32_t x, int32_t y, ImagePyramid* image, int32_t level, int32_t factor);
