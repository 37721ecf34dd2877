// Small routines around the ImagePyramid record: level geometry and pixel and byte counts
// (64-bit, for layers of 2,000,000 pixels a side), record comparisons, whole-image pixel
// copies and swaps, and alternative initialisers.
//
// Sizes are inner sizes; the framed forms add 2 to each axis of every level.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// ---- Geometry and counts.

// The rectangle's width and height at level k, as floats.
void LevelSizeAsFloats(const VRect& rect, int32_t level, float* width, float* height);
void LevelSizeFramed(int32_t width, int32_t height, int32_t level, int32_t* outWidth, int32_t* outHeight,
                     bool framed);
// Pixels of level k; 0 beyond level 19.
int64_t LevelPixelCount(int32_t width, int32_t height, int32_t level);
int64_t LevelPixelCountFramed(int32_t width, int32_t height, int32_t level, bool framed);
// The pixels of levels 0 to levels - 1 of the rectangle's pyramid (levels from 20 on count 0).
int64_t PyramidPixelsForLevels(const VRect& rect, int32_t levels, bool framed);
int64_t PyramidBytesForLevels(const VRect& rect, int32_t levels, int32_t bytesPerPixel, bool framed);
// The bytes of every level of the rectangle's pyramid, as the engine counts them.
int64_t PyramidBytes(const VRect& rect, int32_t bytesPerPixel, bool framed);
// The rectangle's coarsest level (its lastLevel).
int32_t CoarsestLevelOf(const VRect& rect);
// 4 when framed (framed planes store floats), else the pixel type's size.
int32_t BytesPerPixelFramed(PixelType pixelType, bool framed);
// n + 1 when n is odd and at least 3 (the halving rule's adjustment), else n.
int32_t RoundOddUp(int32_t n);
// 0 for depth code 1, 2 for code 2, 3 for any other.
PixelType PixelTypeForDepthCode(int32_t code);
// rows x 512 of the tile; 0 for a tile the image does not have.
int32_t TilePixelCount(const ImagePyramid* image, int32_t tile);
// The tile's bytes; 0 for a tile the image does not have.
int64_t TileByteCount(const ImagePyramid* image, int32_t tile);
// As TileRect; the empty rectangle for a tile the image does not have.
void TileRectOf(const ImagePyramid* image, int32_t tile, VRect* out);
// footprintLevelLimit := max(0, lastLevel - 3), also returned.
int32_t SetFootprintLevelLimit(ImagePyramid* image);

// ---- Comparisons.

bool SameLevel0Size(const ImagePyramid* a, const ImagePyramid* b);
bool SameGeometry(const ImagePyramid* a, const ImagePyramid* b);  // and the same lastLevel
bool SameLayout(const ImagePyramid* a, const ImagePyramid* b);    // and the same bytesPerPixel

// ---- Pixel copies and swaps.

// Copies every tile byte for byte and then the build state, when both images have pixels
// and the same level-0 size, bytesPerPixel, lastLevel and totalBytes; otherwise nothing.
void CopyPixelsSameGeometry(const ImagePyramid* source, ImagePyramid* destination);
// Exchanges the images' tile buffers (geometry stays), when SameLayout holds and both have
// pixels.
void SwapPixels(ImagePyramid* a, ImagePyramid* b);
// Exchanges the two tile tables with their identifier slots; only between images of the same
// tile count (the count itself stays).
void SwapTileTables(ImagePyramid* a, ImagePyramid* b);

// ---- Initialisers.

// No tiles and no tile table, as ConstructImagePyramid leaves them, without the Lanczos table.
void ResetTileFields(ImagePyramid* image);
// ConstructImagePyramid on the record; the other image plays no part.
void ConstructImagePyramidLike(ImagePyramid* image, const ImagePyramid* other);
// Builds the record's Lanczos table again; nothing for null.
void RebuildLanczosTable(ImagePyramid* image);
// InitImagePyramid without a frame.
bool InitImagePyramidPlain(ImagePyramid* image, int32_t width, int32_t height, PixelType pixelType,
                           TapEdgeMode tapEdgeMode);
// InitImagePyramid without a frame, the pixel type from a depth code.
bool InitImagePyramidByDepth(ImagePyramid* image, int32_t width, int32_t height, int32_t depthCode,
                             TapEdgeMode tapEdgeMode);
// A framed float plane in the record (tap-edge mode 0).
bool CreateFramedFloatPlaneInPlace(ImagePyramid* image, int32_t width, int32_t height);
