#include "extras/ImageRecords.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/sampling/LanczosTable.h"

namespace {

bool HasTile(const ImagePyramid* image, int32_t tile) {
    return image && image->tileTable && tile >= 0 && tile < image->tileCount;
}

}  // namespace

// ---- Geometry and counts

void LevelSizeAsFloats(const VRect& rect, int32_t level, float* width, float* height) {
    int32_t w = 0, h = 0;
    LevelSize(static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect.right} - rect.left, 0, INT32_MAX)),
              static_cast<int32_t>(std::clamp<int64_t>(int64_t{rect.bottom} - rect.top, 0, INT32_MAX)), level, &w, &h);
    *width = static_cast<float>(w);
    *height = static_cast<float>(h);
}

void LevelSizeFramed(int32_t width, int32_t height, int32_t level, int32_t* outWidth, int32_t* outHeight,
                     bool framed) {
    int32_t w = 0, h = 0;
    LevelSize(width, height, level, &w, &h);
    const int32_t extra = framed ? 2 : 0;
    *outWidth = w + extra;
    *outHeight = h + extra;
}

int64_t LevelPixelCount(int32_t width, int32_t height, int32_t level) {
    return LevelPixelCountFramed(width, height, level, false);
}

int64_t LevelPixelCountFramed(int32_t width, int32_t height, int32_t level, bool framed) {
    if (level < 0 || level >= PyramidMaxLevels) return 0;
    int32_t w = 0, h = 0;
    LevelSize(width, height, level, &w, &h);
    const int64_t extra = framed ? 2 : 0;
    return (w + extra) * (h + extra);
}

namespace {

int32_t RectWidth(const VRect& r) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.right} - r.left, 0, INT32_MAX));
}
int32_t RectHeight(const VRect& r) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.bottom} - r.top, 0, INT32_MAX));
}

}  // namespace

int64_t PyramidPixelsForLevels(const VRect& rect, int32_t levels, bool framed) {
    int64_t total = 0;
    for (int32_t k = 0; k < std::min(levels, PyramidMaxLevels); ++k) {
        total += LevelPixelCountFramed(RectWidth(rect), RectHeight(rect), k, framed);
    }
    return total;
}

int64_t PyramidBytesForLevels(const VRect& rect, int32_t levels, int32_t bytesPerPixel, bool framed) {
    return PyramidPixelsForLevels(rect, levels, framed) * bytesPerPixel;
}

int64_t PyramidBytes(const VRect& rect, int32_t bytesPerPixel, bool framed) {
    if (RectWidth(rect) < 1 || RectHeight(rect) < 1) return 0;
    return PyramidBytesForLevels(rect, CoarsestLevelOf(rect) + 1, bytesPerPixel, framed);
}

int32_t CoarsestLevelOf(const VRect& rect) {
    int32_t last = 0;
    for (int32_t k = 0; k < PyramidMaxLevels && LevelPixelCount(RectWidth(rect), RectHeight(rect), k) != 0; ++k) {
        last = k;
    }
    return last;
}

int32_t BytesPerPixelFramed(PixelType pixelType, bool framed) { return framed ? 4 : BytesPerPixel(pixelType); }

int32_t RoundOddUp(int32_t n) { return n >= 3 && n % 2 == 1 && n < INT32_MAX ? n + 1 : n; }

PixelType PixelTypeForDepthCode(int32_t code) {
    if (code == 1) return PixelType::PixelTypeGray8;
    if (code == 2) return PixelType::PixelTypeGray16Raw;
    return PixelType::PixelTypeRgba8;
}

int32_t TilePixelCount(const ImagePyramid* image, int32_t tile) {
    if (!HasTile(image, tile)) return 0;
    return image->tileTable[tile].rows * PyramidTileSize;
}

int64_t TileByteCount(const ImagePyramid* image, int32_t tile) {
    if (!HasTile(image, tile)) return 0;
    return int64_t{image->bytesPerChannel} * image->channelCount * image->tileTable[tile].rows * PyramidTileSize;
}

void TileRectOf(const ImagePyramid* image, int32_t tile, VRect* out) {
    *out = HasTile(image, tile) ? TileRect(image, tile) : VRect{0, 0, 0, 0};
}

int32_t SetFootprintLevelLimit(ImagePyramid* image) {
    image->footprintLevelLimit = std::max(0, image->lastLevel - 3);
    return image->footprintLevelLimit;
}

// ---- Comparisons

bool SameLevel0Size(const ImagePyramid* a, const ImagePyramid* b) {
    return a->levelWidth[0] == b->levelWidth[0] && a->levelHeight[0] == b->levelHeight[0];
}

bool SameGeometry(const ImagePyramid* a, const ImagePyramid* b) {
    return SameLevel0Size(a, b) && a->lastLevel == b->lastLevel;
}

bool SameLayout(const ImagePyramid* a, const ImagePyramid* b) {
    return SameGeometry(a, b) && a->bytesPerPixel == b->bytesPerPixel;
}

// ---- Pixel copies and swaps

void CopyPixelsSameGeometry(const ImagePyramid* source, ImagePyramid* destination) {
    if (!SameLayout(source, destination) || !source->tileTable || !destination->tileTable ||
        source->totalBytes != destination->totalBytes) {
        return;
    }
    for (int32_t t = source->firstTile[0]; t <= source->lastTile[source->lastLevel]; ++t) {
        // The same layout gives both images the same tiles; a tile either lacks is skipped.
        const int64_t bytes = TileByteCount(source, t);
        if (bytes <= 0 || !HasTile(destination, t) || TileByteCount(destination, t) < bytes) continue;
        const void* from = source->tileTable[t].data;
        void* to = destination->tileTable[t].data;
        if (from && to) std::memcpy(to, from, static_cast<size_t>(bytes));
    }
    destination->buildState = source->buildState;
}

void SwapPixels(ImagePyramid* a, ImagePyramid* b) {
    if (!SameLayout(a, b) || a->tileCount < 1 || !a->tileTable || !b->tileTable) return;
    const int32_t count = std::min(a->tileCount, b->tileCount);
    for (int32_t t = 0; t < count; ++t) {
        std::swap(a->tileTable[t].bufferId, b->tileTable[t].bufferId);
        std::swap(a->tileTable[t].data, b->tileTable[t].data);
    }
}

void SwapTileTables(ImagePyramid* a, ImagePyramid* b) {
    // The counts stay with the images, so tables of different lengths may not change hands.
    if (a->tileCount != b->tileCount) return;
    std::swap(a->tileTable, b->tileTable);
    std::swap(a->tileTableId, b->tileTableId);
}

// ---- Initialisers

void ResetTileFields(ImagePyramid* image) {
    image->tileCount = 0;
    image->tileTable = nullptr;
    image->tileTableId = 0;
}

void ConstructImagePyramidLike(ImagePyramid* image, const ImagePyramid* /*other*/) { ConstructImagePyramid(image); }

void RebuildLanczosTable(ImagePyramid* image) {
    if (!image) return;
    BuildLanczosTable(&image->lanczos);
}

bool InitImagePyramidPlain(ImagePyramid* image, int32_t width, int32_t height, PixelType pixelType,
                           TapEdgeMode tapEdgeMode) {
    return InitImagePyramid(image, width, height, pixelType, tapEdgeMode, false);
}

bool InitImagePyramidByDepth(ImagePyramid* image, int32_t width, int32_t height, int32_t depthCode,
                             TapEdgeMode tapEdgeMode) {
    return InitImagePyramid(image, width, height, PixelTypeForDepthCode(depthCode), tapEdgeMode, false);
}

bool CreateFramedFloatPlaneInPlace(ImagePyramid* image, int32_t width, int32_t height) {
    return InitImagePyramid(image, width, height, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
}
