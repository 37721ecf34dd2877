// Histogram operations on one level of an image: the range and sum of its values, a global
// histogram equalisation, and per-channel entropy terms of an 8-bit RGBA level.
#pragma once

#include <cstdint>

struct ImagePyramid;

constexpr int32_t EqualiseBins = 4096;

// One colour channel's value counts and their entropy terms.
struct ChannelStats {
    uint32_t counts[256];  // pixels with each 8-bit value
    uint32_t total;        // pixels of the level
    float terms[256];      // -p ln p of each value's share p; 0 where p is 0
    float maxTerm;         // the largest term
};

// The smallest and largest value of the level and the sum of its values (single precision),
// values as GetPixelValue reads them (a colour image's red). min and max start from pixel
// (0, 0). An image without pixel storage, or a level it does not have, gives min = max = 0
// and leaves sum as it was.
void LevelValueStats(const ImagePyramid* image, int32_t level, float* min, float* max, float* sum);

// Moves every value of a single-channel level toward its place in the level's histogram (4096
// bins over the value range): amount 1 equalises, 0 only clamps each value to [0, 1], and a
// negative amount moves values away from the equalised ones; amounts beyond [-1, 1] act as
// their bound (NaN as 0). A level with one value throughout is left as it is, and so are
// colour images, which take no single values.
void EqualiseHistogram(ImagePyramid* image, int32_t level, float amount);

// Fills the three records from a PixelType::PixelTypeRgba8 level: counts of each red, green and blue
// value (alpha is not counted), the level's pixel count as total, and the entropy terms; the
// entropy of a channel is the sum of its terms. Any other type, or an image without storage,
// counts nothing and leaves every term 0.
void ChannelEntropyTerms(const ImagePyramid* image, int32_t level, ChannelStats* red, ChannelStats* green,
                         ChannelStats* blue);
