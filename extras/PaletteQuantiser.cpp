#include "extras/PaletteQuantiser.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/MemoryRoutines.h"

// V. Ostromoukhov, "A Simple and Efficient Error-Diffusion Algorithm", SIGGRAPH 2001: the
// weights (ahead, down-behind, down) for intensities 0 to 127 as published with the article,
// except row 64, which this module holds at (11, 10, 0) where the publication has (1, 1, 0).
const DiffusionWeights DiffusionCoefficients[128] = {
    {13, 0, 5}, {13, 0, 5}, {21, 0, 10}, {7, 0, 4},  // 0-3
    {8, 0, 5}, {47, 3, 28}, {23, 3, 13}, {15, 3, 8},  // 4-7
    {22, 6, 11}, {43, 15, 20}, {7, 3, 3}, {501, 224, 211},  // 8-11
    {249, 116, 103}, {165, 80, 67}, {123, 62, 49}, {489, 256, 191},  // 12-15
    {81, 44, 31}, {483, 272, 181}, {60, 35, 22}, {53, 32, 19},  // 16-19
    {237, 148, 83}, {471, 304, 161}, {3, 2, 1}, {459, 304, 161},  // 20-23
    {38, 25, 14}, {453, 296, 175}, {225, 146, 91}, {149, 96, 63},  // 24-27
    {111, 71, 49}, {63, 40, 29}, {73, 46, 35}, {435, 272, 217},  // 28-31
    {108, 67, 56}, {13, 8, 7}, {213, 130, 119}, {423, 256, 245},  // 32-35
    {5, 3, 3}, {281, 173, 162}, {141, 89, 78}, {283, 183, 150},  // 36-39
    {71, 47, 36}, {285, 193, 138}, {13, 9, 6}, {41, 29, 18},  // 40-43
    {36, 26, 15}, {289, 213, 114}, {145, 109, 54}, {291, 223, 102},  // 44-47
    {73, 57, 24}, {293, 233, 90}, {21, 17, 6}, {295, 243, 78},  // 48-51
    {37, 31, 9}, {27, 23, 6}, {149, 129, 30}, {299, 263, 54},  // 52-55
    {75, 67, 12}, {43, 39, 6}, {151, 139, 18}, {303, 283, 30},  // 56-59
    {38, 36, 3}, {305, 293, 18}, {153, 149, 6}, {307, 303, 6},  // 60-63
    {11, 10, 0}, {101, 105, 2}, {49, 53, 2}, {95, 107, 6},  // 64-67
    {23, 27, 2}, {89, 109, 10}, {43, 55, 6}, {83, 111, 14},  // 68-71
    {5, 7, 1}, {172, 181, 37}, {97, 76, 22}, {72, 41, 17},  // 72-75
    {119, 47, 29}, {4, 1, 1}, {4, 1, 1}, {4, 1, 1},  // 76-79
    {4, 1, 1}, {4, 1, 1}, {4, 1, 1}, {4, 1, 1},  // 80-83
    {4, 1, 1}, {4, 1, 1}, {65, 18, 17}, {95, 29, 26},  // 84-87
    {185, 62, 53}, {30, 11, 9}, {35, 14, 11}, {85, 37, 28},  // 88-91
    {55, 26, 19}, {80, 41, 29}, {155, 86, 59}, {5, 3, 2},  // 92-95
    {5, 3, 2}, {5, 3, 2}, {5, 3, 2}, {5, 3, 2},  // 96-99
    {5, 3, 2}, {5, 3, 2}, {5, 3, 2}, {5, 3, 2},  // 100-103
    {5, 3, 2}, {5, 3, 2}, {5, 3, 2}, {5, 3, 2},  // 104-107
    {305, 176, 119}, {155, 86, 59}, {105, 56, 39}, {80, 41, 29},  // 108-111
    {65, 32, 23}, {55, 26, 19}, {335, 152, 113}, {85, 37, 28},  // 112-115
    {115, 48, 37}, {35, 14, 11}, {355, 136, 109}, {30, 11, 9},  // 116-119
    {365, 128, 107}, {185, 62, 53}, {25, 8, 7}, {95, 29, 26},  // 120-123
    {385, 112, 103}, {65, 18, 17}, {395, 104, 101}, {4, 1, 1},  // 124-127
};

namespace {

// Errors waiting for the pixels of the current row not yet visited and collected for the next
// row at the pixels already visited; pixel x uses entry x + 1.
struct ErrorEntry {
    int16_t channel[3];
};

int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

int32_t HighByte(uint16_t v) { return v >> 8; }

int32_t Widen16(int32_t c) { return c < 255 ? (c << 7) | (c >> 1) : 32768; }

int32_t Narrow16(int32_t v) { return std::min(((v + 1) >> 7) & 511, 255); }

// The first of the nearest entries. The search starts above every squared distance of 8-bit
// colours (at most 3 x 255^2), so some entry is always chosen.
int32_t NearestEntry(const ColourSpec* entries, int32_t count, const int32_t rgb[3]) {
    int32_t best = INT32_MAX;
    int32_t index = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dr = HighByte(entries[i].red) - rgb[0];
        const int32_t dg = HighByte(entries[i].green) - rgb[1];
        const int32_t db = HighByte(entries[i].blue) - rgb[2];
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return index;
}

}  // namespace

const DiffusionWeights& DiffusionWeightsFor(int32_t intensity) {
    const int32_t v = std::clamp(intensity, 0, 255);
    return DiffusionCoefficients[v > 127 ? 255 - v : v];
}

void QuantiseToColourTable(ImagePyramid* image, int32_t level, const ColourTable* table, bool storeIndexInAlpha,
                           bool diffuseError) {
    if (image == nullptr || image->tileTable == nullptr || table == nullptr || table->lastIndex < 0) return;
    const PixelType type = image->pixelType;
    if (type != PixelType::PixelTypeRgba8 && type != PixelType::PixelTypeRgba16) return;
    if (image->lastLevel < 1) return;
    level = std::clamp(level, 0, image->lastLevel - 1);
    const int32_t width = image->levelWidth[level];
    const int32_t height = image->levelHeight[level];
    const int32_t count = table->lastIndex + 1;
    const ColourSpec* entries = table->entries;

    const size_t lineBytes = sizeof(ErrorEntry) * (static_cast<size_t>(width) + 2);
    int64_t lineId = 0;
    void* block = AllocBlock(lineBytes, &lineId, nullptr);
    if (block == nullptr) return;
    std::memset(block, 0, lineBytes);
    ErrorEntry* line = static_cast<ErrorEntry*>(block);
    const int32_t lastEntry = width + 1;

    for (int32_t y = 0; y < height; ++y) {
        const bool leftToRight = (y & 1) == 0;
        const int32_t step = leftToRight ? 1 : -1;
        for (int32_t i = 0; i < width; ++i) {
            const int32_t x = leftToRight ? i : width - 1 - i;
            int32_t rgb[3];
            int32_t alpha = 0;
            if (type == PixelType::PixelTypeRgba8) {
                GetTexelRgba8(x, y, image, level, &rgb[0], &rgb[1], &rgb[2], &alpha);
            } else {
                GetTexelRgba16(x, y, image, level, &rgb[0], &rgb[1], &rgb[2], &alpha);
                for (int32_t& c : rgb) c = Narrow16(c);
            }
            const int32_t intensity[3] = {rgb[0], rgb[1], rgb[2]};
            const int32_t own = x + 1;
            if (diffuseError) {
                for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(rgb[c] + line[own].channel[c], 0, 255);
            }

            const int32_t index = NearestEntry(entries, count, rgb);
            const int32_t chosen[3] = {HighByte(entries[index].red), HighByte(entries[index].green),
                                       HighByte(entries[index].blue)};
            const int32_t outAlpha = storeIndexInAlpha ? index : alpha;
            if (type == PixelType::PixelTypeRgba8)
                SetTexelRgba8(x, y, image, level, chosen[0], chosen[1], chosen[2], outAlpha);
            else
                SetTexelRgba16(x, y, image, level, Widen16(chosen[0]), Widen16(chosen[1]), Widen16(chosen[2]),
                               outAlpha);

            if (!diffuseError) continue;
            const int32_t ahead = std::clamp(own + step, 0, lastEntry);
            const int32_t behind = std::clamp(own - step, 0, lastEntry);
            for (int c = 0; c < 3; ++c) {
                const int32_t e = rgb[c] - chosen[c];
                const DiffusionWeights& w = DiffusionWeightsFor(intensity[c]);
                const int32_t sum = w.ahead + w.downBehind + w.down;
                const int32_t a = e * w.ahead / sum;
                const int32_t b = e * w.down / sum;
                line[ahead].channel[c] = Wrap16(line[ahead].channel[c] + a);
                line[own].channel[c] = Wrap16(b);
                line[behind].channel[c] = Wrap16(line[behind].channel[c] + e - a - b);
            }
        }
    }
    FreeBlock(&block, &lineId, nullptr);
}
