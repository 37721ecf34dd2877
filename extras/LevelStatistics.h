// Statistics of one level of an image. They only read the image.
#pragma once

#include <cstdint>

struct ImagePyramid;

// The integer mean colour of an 8-bit (type 3) or 16-bit (type 4) RGBA level: the mean of the
// row means, each row mean truncated (for 16-bit images on the 8-bit scale, the result brought
// back by x 128). Other pixel types: the outputs are left as they are.
void MeanColour(const ImagePyramid* image, int32_t level, int32_t* red, int32_t* green, int32_t* blue,
                int32_t* alpha);
// Least, greatest and sum of a gray float level (from 1e20, -1e20 and 0); the outputs are left
// as they are for an image without pixels, another type or a level it does not have.
void LevelMinMaxSum(const ImagePyramid* image, int32_t level, float* min, float* max, float* sum);
// LevelMinMaxSum, then the mean and the mean absolute deviation from it, in single precision.
void LevelStatistics(const ImagePyramid* image, int32_t level, float* min, float* max, float* sum, float* mean,
                     float* meanAbsDeviation);
