// Arithmetic over every pixel of one level of a single-channel float image.
#pragma once

#include <cstdint>

struct ImagePyramid;

// Every pixel of level 0 clamped to [0, 1].
void ClampFloatLevel0(ImagePyramid* image);
// Every pixel's stored word read as a signed integer, times factor, stored as that float
// (images of four-byte pixels).
void ScaleLevelWords(ImagePyramid* image, int32_t level, float factor);
// Every pixel v := v * scale + offset, computed in double.
void AffineFloatLevel(ImagePyramid* image, int32_t level, double offset, double scale);
