#include "extras/HistogramOperations.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image != nullptr && image->tileTable != nullptr && level >= 0 && level <= image->lastLevel;
}

// trunc((v - min) / range * 4095.99), bounded to the bins (NaN and infinite values of a float
// level included).
int32_t BinOf(float v, float min, float range) {
    const float at = (v - min) / range * 4095.99f;
    if (!(at > 0.0f)) return 0;
    if (at >= static_cast<float>(EqualiseBins - 1)) return EqualiseBins - 1;
    return static_cast<int32_t>(at);
}

void ClearStats(ChannelStats* stats, uint32_t total) {
    std::memset(stats->counts, 0, sizeof stats->counts);
    std::memset(stats->terms, 0, sizeof stats->terms);
    stats->maxTerm = 0.0f;
    stats->total = total;
}

void FillTerms(ChannelStats* stats) {
    for (int i = 0; i < 256; ++i) {
        const float p = static_cast<float>(stats->counts[i]) / static_cast<float>(stats->total);
        if (!(p > 0.0f)) continue;
        const auto lnP = static_cast<float>(std::log(static_cast<double>(p)));
        stats->terms[i] = -(lnP * p);
        stats->maxTerm = std::max(stats->maxTerm, stats->terms[i]);
    }
}

}  // namespace

void LevelValueStats(const ImagePyramid* image, int32_t level, float* min, float* max, float* sum) {
    *min = 0.0f;
    *max = 0.0f;
    if (!HasLevel(image, level)) return;
    float lo = GetPixelValue(0, 0, image, level);
    float hi = lo;
    float total = 0.0f;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
            const float v = GetPixelValue(x, y, image, level);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            total += v;
        }
    }
    *min = lo;
    *max = hi;
    *sum = total;
}

void EqualiseHistogram(ImagePyramid* image, int32_t level, float amount) {
    if (!HasLevel(image, level) || ChannelCount(image->pixelType) != 1) return;
    const float t = std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f);
    float min = 0.0f, max = 0.0f, sum = 0.0f;
    LevelValueStats(image, level, &min, &max, &sum);
    const float range = max - min;
    if (range == 0.0f) return;

    const int32_t width = image->levelWidth[level];
    const int32_t height = image->levelHeight[level];
    const int64_t pixels = int64_t{width} * height;
    std::vector<int64_t> counts(EqualiseBins, 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) ++counts[BinOf(GetPixelValue(x, y, image, level), min, range)];
    // count x 4095 passes 32 bits beyond 524,415 pixels.
    std::vector<int32_t> mapped(EqualiseBins, 0);
    int64_t running = 0;
    for (int32_t i = 0; i < EqualiseBins; ++i) {
        running += counts[i];
        mapped[i] = static_cast<int32_t>(running * 4095 / pixels);
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float v = GetPixelValue(x, y, image, level);
            const auto e = static_cast<float>(mapped[BinOf(v, min, range)] / 4095.0);
            SetPixelValue(x, y, image, level, std::clamp((e - v) * t + v, 0.0f, 1.0f));
        }
    }
}

void ChannelEntropyTerms(const ImagePyramid* image, int32_t level, ChannelStats* red, ChannelStats* green,
                         ChannelStats* blue) {
    const bool levelExists = image != nullptr && level >= 0 && level <= image->lastLevel;
    const uint32_t total =
        levelExists ? static_cast<uint32_t>(image->levelWidth[level]) * static_cast<uint32_t>(image->levelHeight[level])
                    : 0u;
    ClearStats(red, total);
    ClearStats(green, total);
    ClearStats(blue, total);
    if (!HasLevel(image, level) || image->pixelType != PixelType::PixelTypeRgba8) return;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
            int32_t r = 0, g = 0, b = 0, a = 0;
            GetTexelRgba8(x, y, image, level, &r, &g, &b, &a);
            ++red->counts[r];
            ++green->counts[g];
            ++blue->counts[b];
        }
    }
    FillTerms(red);
    FillTerms(green);
    FillTerms(blue);
}
