#include "engine/fields/FrameOperators.h"

#include <algorithm>
#include <cstring>

#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel;
}

// Each corner from the two side pixels beside it.
void FillCornerMeans(int32_t w, int32_t h, ImagePyramid* image, int32_t level) {
    auto get = [&](int32_t x, int32_t y) { return GetFloat(x, y, image, level); };
    SetFloat(0, 0, image, level, (get(0, 1) + get(1, 0)) * 0.5f);
    SetFloat(0, h + 1, image, level, (get(1, h + 1) + get(0, h)) * 0.5f);
    SetFloat(w + 1, 0, image, level, (get(w + 1, 1) + get(w, 0)) * 0.5f);
    SetFloat(w + 1, h + 1, image, level, (get(w, h + 1) + get(w + 1, h)) * 0.5f);
}

// Pixel (x, y) of a level, inside it, in its tile; the pixels to its right up to the tile's
// edge follow.
inline float* TilePixel(const ImagePyramid* image, int32_t x, int32_t y, int32_t level) {
    return reinterpret_cast<float*>(pixel_access_detail::TexelAddress(image, x, y, level, sizeof(float)));
}

// Mean of two pixels: their float sum, halved in double.
inline float Mean2(float a, float b) { return static_cast<float>(static_cast<double>(a + b) * 0.5); }

}  // namespace

ImagePyramid* CreateFramedPlane(int32_t width, int32_t height) {
    return CreateImagePyramid(width, height, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
}

ImagePyramid* CreateFramedPlane(int32_t width, int32_t height, ImageLevels levels) {
    if (levels == ImageLevels::ImageLevelsAll) return CreateFramedPlane(width, height);
    return CreateImagePyramid(width, height, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true, levels);
}

ImagePyramid* CreateFramedPlaneLike(const ImagePyramid* image, ImageLevels levels) {
    if (!image) return nullptr;
    const int32_t frame = image->framed ? 2 : 0;
    return CreateFramedPlane(image->levelWidth[0] - frame, image->levelHeight[0] - frame, levels);
}

void ClearFramedPlane(ImagePyramid* image) {
    if (!image || !image->tileTable || image->tileCount < 1) return;
    const size_t rowBytes = static_cast<size_t>(PyramidTileSize) * static_cast<size_t>(BytesPerPixel(image->pixelType));
    // The tiles are cleared in bands on several threads: a whole plane is too much memory for one.
    auto clear = [&](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i) {
            const TileEntry& tile = image->tileTable[i];
            if (tile.data && tile.rows > 0) std::memset(tile.data, 0, static_cast<size_t>(tile.rows) * rowBytes);
        }
    };
    // A band clears eight full tiles' worth at least (half a megabyte of floats).
    RunRowBandsOnce(0, image->tileCount, static_cast<int64_t>(rowBytes * PyramidTileSize / 16), clear);
}

void FillFrame(int32_t w, int32_t h, BorderMode borderMode, ImagePyramid* image, int32_t level) {
    if (!HasLevel(image, level)) return;
    auto get = [&](int32_t x, int32_t y) { return GetFloat(x, y, image, level); };
    auto set = [&](int32_t x, int32_t y, float value) { SetFloat(x, y, image, level, value); };
    // Sides first (left and right columns, then top and bottom rows), corners last.
    switch (borderMode) {
        case BorderMode::BorderModePeriodic:
            for (int32_t y = 1; y <= h; ++y) {
                set(0, y, get(w, y));
                set(w + 1, y, get(1, y));
            }
            for (int32_t x = 1; x <= w; ++x) {
                set(x, 0, get(x, h));
                set(x, h + 1, get(x, 1));
            }
            FillCornerMeans(w, h, image, level);
            break;
        case BorderMode::BorderModeReplicate:
            for (int32_t y = 1; y <= h; ++y) {
                set(0, y, get(1, y));
                set(w + 1, y, get(w, y));
            }
            for (int32_t x = 1; x <= w; ++x) {
                set(x, 0, get(x, 1));
                set(x, h + 1, get(x, h));
            }
            FillCornerMeans(w, h, image, level);
            break;
        case BorderMode::BorderModeZero:
            for (int32_t y = 1; y <= h; ++y) {
                set(0, y, 0.0f);
                set(w + 1, y, 0.0f);
            }
            for (int32_t x = 1; x <= w; ++x) {
                set(x, 0, 0.0f);
                set(x, h + 1, 0.0f);
            }
            FillCornerMeans(w, h, image, level);
            break;
        case BorderMode::BorderModeExtrapolate:
            for (int32_t y = 1; y <= h; ++y) {
                set(0, y, 2.0f * get(1, y) - get(2, y));
                set(w + 1, y, 2.0f * get(w, y) - get(w - 1, y));
            }
            for (int32_t x = 1; x <= w; ++x) {
                set(x, 0, 2.0f * get(x, 1) - get(x, 2));
                set(x, h + 1, 2.0f * get(x, h) - get(x, h - 1));
            }
            // Corners continue the top and bottom rows.
            set(0, 0, 2.0f * get(1, 0) - get(2, 0));
            set(w + 1, 0, 2.0f * get(w, 0) - get(w - 1, 0));
            set(0, h + 1, 2.0f * get(1, h + 1) - get(2, h + 1));
            set(w + 1, h + 1, 2.0f * get(w, h + 1) - get(w - 1, h + 1));
            break;
        case BorderMode::BorderModeZeroSides:
            for (int32_t y = 1; y <= h; ++y) {
                set(0, y, 0.0f);
                set(w + 1, y, 0.0f);
            }
            for (int32_t x = 1; x <= w; ++x) {
                set(x, 0, get(x, 1));
                set(x, h + 1, get(x, h));
            }
            set(0, 0, 0.0f);
            set(w + 1, 0, 0.0f);
            set(0, h + 1, 0.0f);
            set(w + 1, h + 1, 0.0f);
            FillCornerMeans(w, h, image, level);
            break;
        case BorderMode::BorderModeZeroTopBottom:
            for (int32_t y = 1; y <= h; ++y) {
                set(0, y, get(1, y));
                set(w + 1, y, get(w, y));
            }
            for (int32_t x = 1; x <= w; ++x) {
                set(x, 0, 0.0f);
                set(x, h + 1, 0.0f);
            }
            set(0, 0, 0.0f);
            set(w + 1, 0, 0.0f);
            set(0, h + 1, 0.0f);
            set(w + 1, h + 1, 0.0f);
            break;
        case BorderMode::BorderModeCornersOnly:
        default:
            FillCornerMeans(w, h, image, level);
            break;
    }
}

void FillFrameAtLevel(BorderMode borderMode, ImagePyramid* image, int32_t level) {
    if (!HasLevel(image, level)) return;
    FillFrame(image->levelWidth[level] - 2, image->levelHeight[level] - 2, borderMode, image, level);
}

void ClipRectToLevel(const ImagePyramid* image, int32_t level, VRect* rect) {
    rect->top = std::max(rect->top, 0);
    rect->left = std::max(rect->left, 0);
    rect->bottom = std::min(rect->bottom, image->levelHeight[level]);
    rect->right = std::min(rect->right, image->levelWidth[level]);
}

BorderMode ToBorderMode(int32_t code) {
    switch (static_cast<BorderMode>(code)) {
        case BorderMode::BorderModePeriodic:
        case BorderMode::BorderModeReplicate:
        case BorderMode::BorderModeZero:
        case BorderMode::BorderModeCornersOnly:
        case BorderMode::BorderModeExtrapolate:
        case BorderMode::BorderModeZeroSides:
        case BorderMode::BorderModeZeroTopBottom:
            return static_cast<BorderMode>(code);
    }
    return BorderMode::BorderModeCornersOnly;
}

ReduceKind ToReduceKind(int32_t code) {
    switch (static_cast<ReduceKind>(code)) {
        case ReduceKind::ReduceKindDifferences:
        case ReduceKind::ReduceKindMean:
        case ReduceKind::ReduceKindEighth:
        case ReduceKind::ReduceKindDouble:
            return static_cast<ReduceKind>(code);
    }
    return ReduceKind::ReduceKindMean;
}

float ScaledReduceFactor(ReduceKind kind) {
    switch (kind) {
        case ReduceKind::ReduceKindDifferences:
            return 0.5f;
        case ReduceKind::ReduceKindMean:
            return 0.25f;
        case ReduceKind::ReduceKindEighth:
            return 0.125f;
        case ReduceKind::ReduceKindDouble:
            return 2.0f;
    }
    return 0.25f;
}

void BuildScaledLevels(ImagePyramid* image, int32_t firstLevel, ReduceKind kind, BorderMode borderMode) {
    if (!HasLevel(image, firstLevel)) return;
    FillFrameAtLevel(borderMode, image, firstLevel);
    for (int32_t level = firstLevel; level < image->lastLevel; ++level) {
        VRect rect = GetLevelRect(image, level + 1);
        ReduceScaledLevel(image, level, &rect, kind, borderMode);
    }
}

void ReduceWeightedFramed(ImagePyramid* weights, ImagePyramid* values, int32_t level, BorderMode borderMode) {
    FillFrameAtLevel(borderMode, values, level);
    FillFrameAtLevel(BorderMode::BorderModeZero, weights, level);
    if (!HasLevel(weights, level + 1) || !HasLevel(values, level + 1)) return;
    VRect rect = GetLevelRect(weights, level + 1);
    ReduceWeightedLevel(weights, values, level, &rect);
    FillFrameAtLevel(borderMode, values, level + 1);
    FillFrameAtLevel(BorderMode::BorderModeZero, weights, level + 1);
}

void BuildWeightedLevels(ImagePyramid* weights, ImagePyramid* values, int32_t firstLevel, BorderMode borderMode) {
    if (!HasLevel(weights, firstLevel) || !HasLevel(values, firstLevel)) return;
    for (int32_t level = firstLevel; level < weights->lastLevel; ++level) {
        ReduceWeightedFramed(weights, values, level, borderMode);
    }
}

void ProlongLevel(ImagePyramid* image, int32_t level, BorderMode borderMode) {
    if (!HasLevel(image, level) || !HasLevel(image, level + 1)) return;
    const int32_t coarse = level + 1;
    const int32_t width = image->levelWidth[level];
    const int32_t height = image->levelHeight[level];
    FillFrameAtLevel(borderMode, image, coarse);
    // Inject the coarse pixels at even positions, fill the odd columns of those rows, then
    // every odd row from the rows above and below it. Reads clamp, so a last odd column or
    // row reads itself on the far side. Each row reads only its own pixels, the coarse level
    // and, for odd rows, the finished even rows: the rows of each kind run in bands.
    // The rows go tile by tile, through pointers into the tiles; the clamped reads past a
    // level's edge or a tile's stay pixel reads.
    const int32_t coarseWidth = image->levelWidth[coarse];
    const int32_t coarseHeight = image->levelHeight[coarse];
    BandWorkers crew;
    InitBandWorkers(&crew);
    auto evenRows = [&](int32_t begin, int32_t end) {
        for (int32_t y = 2 * begin; y < 2 * end && y < height; y += 2) {
            const int32_t coarseY = std::min(y / 2, coarseHeight - 1);
            for (int32_t tileX = 0; tileX < width; tileX += PyramidTileSize) {
                const int32_t xEnd = std::min(tileX + PyramidTileSize, width);
                float* row = TilePixel(image, tileX, y, level);
                // A tile's even pixels come from half a tile of one coarse tile.
                const bool inside = (xEnd - 1) / 2 < coarseWidth;
                const float* coarseRow = inside ? TilePixel(image, tileX / 2, coarseY, coarse) : nullptr;
                for (int32_t x = tileX; x < xEnd; x += 2) {
                    row[x - tileX] = coarseRow ? coarseRow[(x - tileX) / 2] : GetFloat(x / 2, coarseY, image, coarse);
                }
            }
            for (int32_t tileX = 0; tileX < width; tileX += PyramidTileSize) {
                const int32_t xEnd = std::min(tileX + PyramidTileSize, width);
                float* row = TilePixel(image, tileX, y, level);
                for (int32_t x = tileX + 1; x < xEnd; x += 2) {
                    const float right = x + 1 < xEnd ? row[x + 1 - tileX] : GetFloat(x + 1, y, image, level);
                    row[x - tileX] = Mean2(row[x - 1 - tileX], right);
                }
            }
        }
    };
    RunRowBands(&crew, 0, (height + 1) / 2, width, evenRows);
    if (height >= 2) {
        auto oddRows = [&](int32_t begin, int32_t end) {
            for (int32_t y = 2 * begin + 1; y < 2 * end + 1 && y < height; y += 2) {
                for (int32_t tileX = 0; tileX < width; tileX += PyramidTileSize) {
                    const int32_t xEnd = std::min(tileX + PyramidTileSize, width);
                    float* row = TilePixel(image, tileX, y, level);
                    const float* above = TilePixel(image, tileX, y - 1, level);
                    const float* below = TilePixel(image, tileX, std::min(y + 1, height - 1), level);  // may be row
                    for (int32_t i = 0; i < xEnd - tileX; ++i) row[i] = Mean2(above[i], below[i]);
                }
            }
        };
        RunRowBands(&crew, 0, height / 2, width, oddRows);
    }
    EndBandWorkers(&crew);
    FillFrameAtLevel(borderMode, image, level);
}
