// Copies and conversions between images: a level raw or converted, whole images copied or
// resampled, rectangles, tiling, and gray conversions. Calling thread only (the host's, for
// the routines that rebuild a pyramid).
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

struct ImagePyramid;

// Level m = min(n, both coarsest levels) only: tile by tile when both images are laid out
// alike and hold as many bytes, otherwise pixel by pixel through ConvertLevel.
void CopyLevel(const ImagePyramid* src, ImagePyramid* dst, int32_t n);
// Every pixel both levels have, converted by the pixel kinds in 1.0 units: RGBA (types 3, 4,
// 9) to RGBA as it is, RGBA to gray as 0.3 R + 0.59 G + 0.11 B, gray to gray, gray v to RGBA
// (v, v, v, 1).
void ConvertLevel(const ImagePyramid* src, ImagePyramid* dst, int32_t srcLevel, int32_t dstLevel);
// Level 0 copied and the destination's pyramid rebuilt when the sizes agree; otherwise the
// source resampled over the destination.
void CopyOrResampleImage(const ImagePyramid* src, ImagePyramid* dst);
// The same for gray float planes, their levels rebuilt by the five-point cross.
void CopyOrResamplePlane(const ImagePyramid* src, ImagePyramid* dst);
// rect of a level of src to (dx, dy) of the same level of dst: colours in 1.0 units, or
// (CopyRawRect, images of four-byte pixels only) the stored words.
void CopyLevelRect(const ImagePyramid* src, VRect rect, ImagePyramid* dst, int32_t dx, int32_t dy, int32_t level);
void CopyRawRect(const ImagePyramid* src, VRect rect, ImagePyramid* dst, int32_t dx, int32_t dy, int32_t level);
// Level 0 of dst tiled with src's level 0 from offset (ox, oy); a negative remainder reads
// the source's edge.
void TileImage(ImagePyramid* dst, const ImagePyramid* src, int32_t ox, int32_t oy);
// Every level of an 8-bit RGBA image as red + 2 green + blue into a 16-bit gray image of the
// same geometry.
void RgbaToGraySum16(const ImagePyramid* src, ImagePyramid* dst);
// rect of a level of an RGBA image (types 3, 4, 9) as gray 0.31 R + 0.588 G + 0.092 B into a
// float image (type 5, or type 9 as opaque gray).
void LevelToGray(const ImagePyramid* src, ImagePyramid* dst, int32_t level, VRect rect);
