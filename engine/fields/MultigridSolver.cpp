#include "engine/fields/MultigridSolver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel;
}

// Pixel (x, y) of a level in its tile; the pixels to its right up to the tile's edge follow.
inline float* PixelPointer(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    const TileEntry& tile = image->tileTable[image->firstTile[level] + (y >> PyramidTileShift) * image->tilesPerRow[level] +
                                             (x >> PyramidTileShift)];
    return static_cast<float*>(tile.data) + (static_cast<size_t>(y & PyramidTileMask) << PyramidTileShift) +
           static_cast<size_t>(x & PyramidTileMask);
}

inline float ReadOrZero(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    return HasLevel(image, level) ? GetFloat(x, y, image, level) : 0.0f;
}

// A sweep's float sum as a 32-bit integer, saturated (a huge sum would otherwise not fit);
// NaN counts as 0.
int32_t SaturateToInt32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The Laplace update of one free pixel: the mean of the neighbours that are not on the frame,
// summed in the order up, down, left, right. A frame neighbour is left out of the sum, not
// added and taken away again, so a large frame value cannot swallow the others.
inline float LaplaceValue(float up, float down, float left, float right, int32_t x, int32_t y, int32_t width,
                          int32_t height) {
    if (y > 1 && y < height - 2 && x > 1 && x < width - 2) return (up + down + left + right) * 0.25f;  // = sum / 4
    const bool dropUp = y == 1;
    const bool dropDown = !dropUp && y == height - 2;
    const bool dropLeft = x == 1;
    const bool dropRight = !dropLeft && x == width - 2;
    float sum = 0.0f;
    float divisor = 0.0f;
    bool first = true;
    for (const auto& [value, dropped] : {std::pair{up, dropUp}, std::pair{down, dropDown}, std::pair{left, dropLeft},
                                         std::pair{right, dropRight}}) {
        if (dropped) continue;
        sum = first ? value : sum + value;
        first = false;
        divisor += 1.0f;
    }
    return sum / divisor;
}

}  // namespace

void ApplyFixedValues(ImagePyramid* u, int32_t level, const ImagePyramid* m, const ImagePyramid* v) {
    if (!HasLevel(u, level) || !HasLevel(m, level) || !HasLevel(v, level)) return;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const float mask = GetFloat(x, y, m, level);
            const float held = GetFloat(x, y, v, level) * mask;
            const double blended =
                static_cast<double>(held) + (1.0 - static_cast<double>(mask)) * static_cast<double>(GetFloatUnchecked(x, y, u, level));
            SetFloatUnchecked(x, y, u, level, static_cast<float>(blended));
        }
    }
}

float LaplaceSweep(ImagePyramid* u, int32_t level, int32_t borderMode, const ImagePyramid* m) {
    if (!HasLevel(u, level)) return 0.0f;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    // A mask of another geometry is read pixel by pixel, clamped; an absent one holds nothing.
    const bool maskPresent = HasLevel(m, level);
    const bool maskAligned =
        maskPresent && m->levelWidth[level] == width && m->levelHeight[level] == height;
    float result = 0.0f;
    for (int32_t parity = 0; parity < 2; ++parity) {
        for (int32_t y = 1; y <= height - 2; ++y) {
            const int32_t xStart = ((y + parity) & 1) ? 1 : 2;
            // Walk the row one tile at a time with row pointers into that tile.
            for (int32_t tileX = 0; tileX < width; tileX += PyramidTileSize) {
                const int32_t xEnd = std::min(tileX + PyramidTileSize, width - 1);  // exclusive
                int32_t x = std::max(tileX, xStart);
                if ((x - xStart) & 1) ++x;
                if (x >= xEnd) continue;
                float* row = PixelPointer(u, tileX, y, level);
                const float* above = PixelPointer(u, tileX, y - 1, level);
                const float* below = PixelPointer(u, tileX, y + 1, level);
                const float* maskRow = maskAligned ? PixelPointer(m, tileX, y, level) : nullptr;
                for (; x < xEnd; x += 2) {
                    const int32_t i = x - tileX;
                    const float mask = maskRow ? maskRow[i] : (maskPresent ? GetFloat(x, y, m, level) : 0.0f);
                    if (mask != 0.0f) continue;  // held (a NaN mask holds too)
                    const float left = i > 0 ? row[i - 1] : GetFloatUnchecked(x - 1, y, u, level);
                    const float right = i < PyramidTileMask ? row[i + 1] : GetFloatUnchecked(x + 1, y, u, level);
                    const float old = row[i];
                    const float value = LaplaceValue(above[i], below[i], left, right, x, y, width, height);
                    row[i] = value;
                    const float change = old - value;
                    result += change * change;
                }
            }
        }
    }
    FillFrameAtLevel(borderMode, u, level);
    return result;
}

float GuidedSweep(ImagePyramid* u, const ImagePyramid* p, const ImagePyramid* q, int32_t level, int32_t borderMode,
                  const ImagePyramid* m, const ImagePyramid* v) {
    if (!HasLevel(u, level)) return 0.0f;
    const int32_t width = u->levelWidth[level];
    const int32_t height = u->levelHeight[level];
    float result = 0.0f;
    for (int32_t parity = 0; parity < 2; ++parity) {
        for (int32_t y = 1; y <= height - 2; ++y) {
            for (int32_t x = ((y + parity) & 1) ? 1 : 2; x < width - 1; x += 2) {
                const float old = GetFloatUnchecked(x, y, u, level);
                const float value =
                    (GetFloatUnchecked(x + 1, y, u, level) - ReadOrZero(p, x, y, level) + GetFloatUnchecked(x - 1, y, u, level) +
                     ReadOrZero(p, x - 1, y, level) + GetFloatUnchecked(x, y + 1, u, level) - ReadOrZero(q, x, y, level) +
                     GetFloatUnchecked(x, y - 1, u, level) + ReadOrZero(q, x, y - 1, level)) *
                    0.25f;
                SetFloatUnchecked(x, y, u, level, value);
                const float change = old - value;
                result += change * change;
            }
        }
    }
    FillFrameAtLevel(borderMode, u, level);
    if (m && v) ApplyFixedValues(u, level, m, v);
    return result;
}

void RelaxLevel(ImagePyramid* u, int32_t borderMode, ImagePyramid* p, ImagePyramid* q, int32_t guideBorderMode,
                int32_t level, int32_t minSweeps, int32_t maxSweeps, const ImagePyramid* m, const ImagePyramid* v) {
    if (!HasLevel(u, level)) return;
    FillFrameAtLevel(borderMode, u, level);
    if (p) FillFrameAtLevel(guideBorderMode, p, level);
    if (q) FillFrameAtLevel(guideBorderMode, q, level);
    if (m && v) {
        ApplyFixedValues(u, level, m, v);
        FillFrameAtLevel(borderMode, u, level);
    }
    if (maxSweeps < 1) return;
    int64_t previous = 0;
    for (int32_t i = 0; i < maxSweeps; ++i) {
        const float change = p ? GuidedSweep(u, p, q, level, borderMode, m, v) : LaplaceSweep(u, level, borderMode, m);
        const int64_t r = SaturateToInt32(change);
        if (i > minSweeps) {
            const int64_t magnitude = r < 0 ? -r : r;
            const int64_t step = r - previous < 0 ? previous - r : r - previous;
            if (static_cast<float>(magnitude) * MultigridTolerance >= static_cast<float>(step)) break;
        }
        previous = r;
    }
}

void SolveMultigrid(ImagePyramid* u, int16_t borderMode, ImagePyramid* p, ImagePyramid* q, int16_t guideBorderMode,
                    ImagePyramid* m, ImagePyramid* v, bool weighted, int32_t maxSweeps) {
    if (!u || !u->tileTable) return;
    BuildScaledLevels(u, 0, ReduceKindMean, borderMode);
    if (p) BuildScaledLevels(p, 0, ReduceKindDifferences, guideBorderMode);
    if (q) BuildScaledLevels(q, 0, ReduceKindDifferences, guideBorderMode);
    if (weighted) {
        BuildWeightedLevels(m, v, 0, BorderModeCornersOnly);
    } else {
        BuildScaledLevels(m, 0, ReduceKindMean, BorderModeCornersOnly);
        BuildScaledLevels(v, 0, ReduceKindMean, BorderModeCornersOnly);
    }
    if (m && v) ApplyFixedValues(u, 0, m, v);
    // No correction cycles: each level's result is only the start of the next finer one.
    for (int32_t level = std::max(u->lastLevel - 1, 0); level >= 0; --level) {
        const int32_t minSweeps = level == 0 ? MultigridMinSweepsFinest : MultigridMinSweepsCoarse;
        RelaxLevel(u, borderMode, p, q, guideBorderMode, level, minSweeps, maxSweeps, m, v);
        if (level > 0) ProlongLevel(u, level - 1, borderMode);
    }
}
