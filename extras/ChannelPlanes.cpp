#include "extras/ChannelPlanes.h"

#include <algorithm>
#include <cmath>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/LevelStatistics.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel;
}

int32_t ClampChannel(int32_t channel) { return std::min(std::max(channel, 0), 3); }

float ChannelAt(const ImagePyramid* image, int32_t x, int32_t y, int32_t level, int32_t channel) {
    float colour[4];
    GetPixelRGBA(x, y, image, level, colour);
    return colour[channel];
}

void WritePlane(int32_t x, int32_t y, ImagePyramid* plane, int32_t level, float value) {
    if (HasLevel(plane, level)) SetFloat(x, y, plane, level, value);
}
float ReadPlane(int32_t x, int32_t y, const ImagePyramid* plane, int32_t level) {
    return HasLevel(plane, level) ? GetFloat(x, y, plane, level) : 0.0f;
}

}  // namespace

void ChannelGradientPlanes(const ImagePyramid* image, ImagePyramid* gx, ImagePyramid* gy, int32_t level,
                           int32_t channel, float* min, float* max) {
    if (!HasLevel(image, level)) return;
    channel = ClampChannel(channel);
    const int32_t width = image->levelWidth[level];
    const int32_t height = image->levelHeight[level];
    float lo = ChannelAt(image, 0, 0, level, channel);
    float hi = lo;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float c = ChannelAt(image, x, y, level, channel);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
            WritePlane(x + 1, y + 1, gx, level, ChannelAt(image, x + 1, y, level, channel) - c);
            WritePlane(x + 1, y + 1, gy, level, ChannelAt(image, x, y + 1, level, channel) - c);
        }
    }
    // The clamped read past the edge gives no difference there: the inner edge repeats its
    // neighbour instead.
    for (ImagePyramid* plane : {gx, gy}) {
        for (int32_t x = 1; x <= width; ++x) WritePlane(x, height, plane, level, ReadPlane(x, height - 1, plane, level));
    }
    for (ImagePyramid* plane : {gx, gy}) {
        for (int32_t y = 1; y <= height; ++y) WritePlane(width, y, plane, level, ReadPlane(width - 1, y, plane, level));
    }
    if (HasLevel(gx, level)) FillFrameAtLevel(BorderMode::BorderModePeriodic, gx, level);
    if (HasLevel(gy, level)) FillFrameAtLevel(BorderMode::BorderModePeriodic, gy, level);
    if (min) *min = lo;
    if (max) *max = hi;
}

void PlaneToChannel(const ImagePyramid* plane, int32_t level, int32_t channel, ImagePyramid* image, float high,
                    float low) {
    if (!HasLevel(plane, level) || plane->pixelType != PixelType::PixelTypeGrayFloat || !HasLevel(image, level)) return;
    channel = ClampChannel(channel);
    float lo = 0.0f;
    float hi = 0.0f;
    LevelMinMaxSum(plane, level, &lo, &hi, nullptr);
    // A constant plane has no range to stretch: every pixel lies at its minimum and maps to low.
    const float range = hi - lo;
    const float scale = range == 0.0f ? 0.0f : (high - low) / range;
    for (int32_t y = 0; y < image->levelHeight[level]; ++y) {
        for (int32_t x = 0; x < image->levelWidth[level]; ++x) {
            float v = (GetFloat(x + 1, y + 1, plane, level) - lo) * scale + low;
            if (std::isnan(v)) v = ((x ^ y) & 1) ? 0.25f : 0.75f;
            v = std::min(std::max(v, 0.0f), 1.0f);
            float colour[4];
            GetPixelRGBA(x, y, image, level, colour);
            colour[channel] = v;
            SetPixelRGBA(x, y, image, level, colour);
        }
    }
}
