// A four-neighbour Laplacian of luma written into alpha: the colour stays, alpha becomes the
// edge strength, capped at the pixel type's full scale.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// For 8- and 16-bit RGBA images (other types are left alone): over rect and the level, alpha
// := |Laplacian of (77 R + 150 G + 28 B) >> 8| x gain, capped at 255 or 32768. The gain is
// 1 << level when levelGain is set.
void EdgeToAlpha(ImagePyramid* image, int32_t level, bool levelGain, int32_t gain, const VRect& rect);
// EdgeToAlpha over the whole level with gain 1.
void EdgeToAlphaLevel(ImagePyramid* image, int32_t level, bool levelGain);
// The Laplacian of the source's bytes (0 without storage) times gain, its magnitude capped at
// 255, into the alpha byte of the destination's 8-bit RGBA pixels at the same level, over rect
// and the source level. The first argument plays no part.
void LaplacianGray8ToAlpha(const void* unused, const ImagePyramid* source, int32_t level, int32_t gain,
                           const VRect& rect, ImagePyramid* destination);
