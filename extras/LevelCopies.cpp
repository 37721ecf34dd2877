#include "extras/LevelCopies.h"

#include <algorithm>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "extras/ImageRecords.h"
#include "extras/ImageResampling.h"
#include "extras/LevelReductions.h"
#include "extras/Rectangles.h"
#include "extras/TexelAccess.h"
#include "shell/JobHostServices.h"

namespace {

bool HasLevel(const ImagePyramid* image, int32_t level) {
    return image && image->tileTable && level >= 0 && level <= image->lastLevel && level < PyramidMaxLevels;
}

bool IsRgbaType(PixelType pixelType) {
    return pixelType == PixelType::PixelTypeRgba8 || pixelType == PixelType::PixelTypeRgba16 || pixelType == PixelType::PixelTypeRgbaFloat;
}

bool IsEmpty(const VRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Walks rect column by column, each column top to bottom: (source x, source y, i, j).
template <typename Body>
void ForEachRectPixel(const VRect& rect, Body body) {
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    for (int64_t i = 0; i < width; ++i)
        for (int64_t j = 0; j < height; ++j)
            body(static_cast<int32_t>(rect.left + i), static_cast<int32_t>(rect.top + j), i, j);
}

int32_t Offset(int32_t d, int64_t k) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(d + k, INT32_MIN), INT32_MAX));
}

}  // namespace

void CopyLevel(const ImagePyramid* src, ImagePyramid* dst, int32_t n) {
    // An image copied onto itself stays as it is.
    if (n < 0 || !src || !dst || src == dst || !src->tileTable || !dst->tileTable) return;
    const int32_t m = std::min({n, src->lastLevel, dst->lastLevel});
    if (m < 0 || m >= PyramidMaxLevels) return;
    if (!SameLayout(src, dst) || src->totalBytes != dst->totalBytes) {
        ConvertLevel(src, dst, m, m);
        return;
    }
    for (int32_t t = src->firstTile[m]; t <= src->lastTile[m]; ++t) {
        if (t < 0 || t >= src->tileCount || t >= dst->tileCount) continue;
        const TileEntry& from = src->tileTable[t];
        TileEntry& to = dst->tileTable[t];
        if (!from.data || !to.data || from.rows < 1) continue;
        const size_t bytes = static_cast<size_t>(src->bytesPerChannel) * static_cast<size_t>(src->channelCount) *
                             static_cast<size_t>(from.rows) * PyramidTileSize;
        std::memcpy(to.data, from.data, bytes);
    }
}

void ConvertLevel(const ImagePyramid* src, ImagePyramid* dst, int32_t srcLevel, int32_t dstLevel) {
    if (!HasLevel(src, srcLevel) || !HasLevel(dst, dstLevel)) return;
    VRect region;
    IntersectVRect(&region, GetLevelRect(src, srcLevel), GetLevelRect(dst, dstLevel));
    if (IsEmpty(region)) return;
    const bool fromRgba = IsRgbaType(src->pixelType);
    const bool toRgba = IsRgbaType(dst->pixelType);
    for (int32_t y = region.top; y < region.bottom; ++y) {
        for (int32_t x = region.left; x < region.right; ++x) {
            if (fromRgba) {
                float c[4];
                GetPixelRGBA(x, y, src, srcLevel, c);
                if (toRgba)
                    SetPixelRGBA(x, y, dst, dstLevel, c);
                else
                    SetPixelValue(x, y, dst, dstLevel, 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]);
            } else {
                const float v = GetPixelValue(x, y, src, srcLevel);
                if (toRgba) {
                    const float c[4] = {v, v, v, 1.0f};
                    SetPixelRGBA(x, y, dst, dstLevel, c);
                } else {
                    SetPixelValue(x, y, dst, dstLevel, v);
                }
            }
        }
    }
}

void CopyOrResampleImage(const ImagePyramid* src, ImagePyramid* dst) {
    if (!src || !dst) return;
    if (SameLevel0Size(src, dst)) {
        CopyLevel(src, dst, 0);
        if (dst->tileTable) BuildPyramid(dst, ShellJobHost());
        return;
    }
    ResampleImage(src, dst, GetLevelRect(src, 0), GetLevelRect(dst, 0), 0.5f);
}

void CopyOrResamplePlane(const ImagePyramid* src, ImagePyramid* dst) {
    if (!src || !dst) return;
    if (SameLevel0Size(src, dst)) {
        CopyLevel(src, dst, 0);
        ReduceFloatPyramidCross(dst);
        return;
    }
    ResamplePlane(src, dst, GetLevelRect(src, 0), GetLevelRect(dst, 0));
}

void CopyLevelRect(const ImagePyramid* src, VRect rect, ImagePyramid* dst, int32_t dx, int32_t dy, int32_t level) {
    if (!HasLevel(src, level) || !HasLevel(dst, level)) return;
    ForEachRectPixel(rect, [&](int32_t x, int32_t y, int64_t i, int64_t j) {
        float c[4];
        GetPixelRGBA(x, y, src, level, c);
        SetPixelRGBA(Offset(dx, i), Offset(dy, j), dst, level, c);
    });
}

void CopyRawRect(const ImagePyramid* src, VRect rect, ImagePyramid* dst, int32_t dx, int32_t dy, int32_t level) {
    if (!HasLevel(src, level) || !HasLevel(dst, level)) return;
    if (BytesPerPixel(src->pixelType) != 4 || BytesPerPixel(dst->pixelType) != 4) return;
    ForEachRectPixel(rect, [&](int32_t x, int32_t y, int64_t i, int64_t j) {
        uint32_t word = 0;
        GetTexelWord(x, y, src, level, &word);
        SetTexelWord(Offset(dx, i), Offset(dy, j), dst, level, word);
    });
}

void TileImage(ImagePyramid* dst, const ImagePyramid* src, int32_t ox, int32_t oy) {
    if (!HasLevel(src, 0) || !HasLevel(dst, 0)) return;
    const int64_t width = std::max(src->levelWidth[0], 1);
    const int64_t height = std::max(src->levelHeight[0], 1);
    for (int32_t i = 0; i < dst->levelWidth[0]; ++i) {
        for (int32_t j = 0; j < dst->levelHeight[0]; ++j) {
            // A negative remainder is read at the source's edge, as the clamped read gives it.
            const auto x = static_cast<int32_t>((int64_t{ox} + i) % width);
            const auto y = static_cast<int32_t>((int64_t{oy} + j) % height);
            float c[4];
            GetPixelRGBA(x, y, src, 0, c);
            SetPixelRGBA(i, j, dst, 0, c);
        }
    }
}

void RgbaToGraySum16(const ImagePyramid* src, ImagePyramid* dst) {
    if (!HasLevel(src, 0) || !HasLevel(dst, 0) || !SameGeometry(src, dst)) return;
    if (src->pixelType != PixelType::PixelTypeRgba8) return;
    if (dst->pixelType != PixelType::PixelTypeGray16 && dst->pixelType != PixelType::PixelTypeGray16Raw) return;
    for (int32_t level = 0; level <= src->lastLevel; ++level) {
        for (int32_t y = 0; y < src->levelHeight[level]; ++y) {
            for (int32_t x = 0; x < src->levelWidth[level]; ++x) {
                int32_t r = 0, g = 0, b = 0, a = 0;
                GetTexelRgba8(x, y, src, level, &r, &g, &b, &a);
                SetTexelU16(x, y, dst, level, r + 2 * g + b);
            }
        }
    }
}

void LevelToGray(const ImagePyramid* src, ImagePyramid* dst, int32_t level, VRect rect) {
    if (!HasLevel(src, level) || !HasLevel(dst, level)) return;
    if (!IsRgbaType(src->pixelType)) return;
    if (dst->pixelType != PixelType::PixelTypeGrayFloat && dst->pixelType != PixelType::PixelTypeRgbaFloat) return;
    VRect inSource;
    IntersectVRect(&inSource, rect, GetLevelRect(src, level));
    VRect region;
    IntersectVRect(&region, inSource, GetLevelRect(dst, level));
    if (IsEmpty(region)) return;
    const double scale = src->invFullScale;
    const float wR = static_cast<float>(0.31 * scale);
    const float wG = static_cast<float>(0.588 * scale);
    const float wB = static_cast<float>(0.092 * scale);
    for (int32_t y = region.top; y < region.bottom; ++y) {
        for (int32_t x = region.left; x < region.right; ++x) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            if (src->pixelType == PixelType::PixelTypeRgbaFloat) {
                float a = 0.0f;
                GetTexelRgbaFloat(x, y, src, level, &r, &g, &b, &a);
            } else {
                int32_t c[4] = {};
                GetTexelChannels(x, y, src, level, &c[0], &c[1], &c[2], &c[3]);
                r = static_cast<float>(c[0]);
                g = static_cast<float>(c[1]);
                b = static_cast<float>(c[2]);
            }
            const float gray = r * wR + g * wG + b * wB;
            if (dst->pixelType == PixelType::PixelTypeGrayFloat)
                SetFloat(x, y, dst, level, gray);
            else
                SetTexelRgbaFloat(x, y, dst, level, gray, gray, gray, 1.0f);
        }
    }
}
