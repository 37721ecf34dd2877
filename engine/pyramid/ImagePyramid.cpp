/*
 * Builds and tears down tiled image pyramids: a finest level plus levels of roughly halved size,
 * each cut into tiles PyramidTileSize pixels across and indexed in one table. InitImagePyramid
 * first allocates the tile table and tile memory, then fills each level's sizes, inverses and
 * scales. CreateImagePyramid wraps it in a heap allocation and marks the image heap-owned, so that
 * DestroyImagePyramid frees the struct as well. Every level size comes from StepLevelSize, so the
 * tile count, the tile layout and the geometry agree on the chain. DropCoarseLevels and
 * ImageLevelsFinestOnly cut an image back to level 0, and FootprintLevel picks a level from a
 * sampling footprint.
 */
#include "engine/pyramid/ImagePyramid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/jobs/BandWorkers.h"
#include "platform/MemoryRoutines.h"
#include "platform/Platform.h"

namespace {

// The tiles of a level lie in one block of memory, which its first tile holds: a large block
// can be backed by large pages, whose first touch costs far less than that of small ones. A
// 32-bit address space keeps one block a tile, for it may hold no large free run.
constexpr bool LevelInOneBlock = sizeof(void*) >= 8;

// The tile that holds a block frees it; the others only let go of their part.
void ReleaseTile(TileEntry* tile) {
    // On 64-bit builds the tile at x0 = 0, y0 = 0 is the first of its level, and its data points
    // at the start of the level's block; every other tile points inside that block.
    const bool holder = LevelInOneBlock ? tile->x0 == 0 && tile->y0 == 0 : true;
    if (holder) {
        FreeBlock(&tile->data, &tile->bufferId, nullptr);
    } else {
        tile->data = nullptr;
        tile->bufferId = -1;
    }
}

// Zeroes the tiles of a new image, in bands on several threads when there are many: the first
// touch of fresh memory is most of the cost, and it goes faster side by side.
void ZeroFillTiles(ImagePyramid* image, int32_t tiles, size_t rowBytes) {
    // Returning early also keeps the per-tile average below from dividing by zero.
    if (tiles < 1) return;
    size_t bytes = 0;
    for (int32_t t = 0; t < tiles; ++t) bytes += static_cast<size_t>(image->tileTable[t].rows) * rowBytes;
    auto clear = [&](int32_t begin, int32_t end) {
        for (int32_t t = begin; t < end; ++t) {
            const TileEntry& tile = image->tileTable[t];
            // Each tile is cleared over its rows times a full tile row, which is how
            // AllocPyramidTiles laid it out, so a short last column is cleared in full as well.
            std::memset(tile.data, 0, static_cast<size_t>(tile.rows) * rowBytes);
        }
    };
    // A band clears at least half a megabyte.
    RunRowBandsOnce(0, tiles, static_cast<int64_t>(bytes / static_cast<size_t>(tiles) / 16), clear);
}

// half(n) = ceil(n / 2) in single precision; an odd result of 3 or more is raised to the
// next even number, so that 5 -> 3 -> 4 and 7 -> 4.
int32_t HalfSize(int32_t n) {
    const float half = static_cast<float>(n) * 0.5f;
    int32_t result = static_cast<int32_t>(half);
    // A fractional half is rounded up: 7 gives 3.5, then 4; 1 gives 1, so a side of 1 never
    // shrinks by halving alone.
    if (static_cast<float>(result) < half) ++result;
    // 9 gives 5, which is raised to 6; 2 and 4 give 1 and 2 and are left alone.
    if (result >= 3 && (result & 1) != 0) ++result;
    return std::max(result, 0);
}

// Steps (width, height) from the inner size of level k - 1 to that of level k. The level
// after the first halving that gives 1 x 1 is empty, and so is every level after that.
void StepLevelSize(int32_t level, int32_t* width, int32_t* height) {
    // Requiring level >= 2 lets a 1 x 1 level 0 still get a 1 x 1 level 1, since HalfSize(1) is 1.
    // A 6 x 4 image runs 4 x 2, 2 x 1, 1 x 1, then 0 x 0 at level 4.
    if (level >= 2 && *width <= 1 && *height <= 1) {
        *width = 0;
        *height = 0;
        return;
    }
    *width = HalfSize(*width);
    *height = HalfSize(*height);
}

// Adds PyramidTileMask before the shift to round up; the sum is taken in 64 bits so that a size
// near INT32_MAX cannot overflow.
int32_t TilesAcross(int32_t size) { return static_cast<int32_t>((static_cast<int64_t>(size) + PyramidTileMask) >> PyramidTileShift); }

// A framed image stores 2 more pixels on each axis of every level.
int32_t FrameExtra(const ImagePyramid* image) { return image->framed ? 2 : 0; }

}  // namespace

WrapMode ToWrapMode(int32_t code) {
    // Any code outside the listed modes maps to WrapModeNone.
    switch (static_cast<WrapMode>(code)) {
        case WrapMode::WrapModeNone:
        case WrapMode::WrapModeTransparent:
        case WrapMode::WrapModeMirrorXFadeTop:
        case WrapMode::WrapModeClamp:
        case WrapMode::WrapModeRepeatXClampY:
        case WrapMode::WrapModeRepeat:
        case WrapMode::WrapModeRepeatNoFold:
        case WrapMode::WrapModeRepeatFlipBands:
            return static_cast<WrapMode>(code);
    }
    return WrapMode::WrapModeNone;
}

TapEdgeMode ToTapEdgeMode(int32_t code) {
    switch (static_cast<TapEdgeMode>(code)) {
        case TapEdgeMode::TapEdgeNoPyramid:
        case TapEdgeMode::TapEdgeClamp:
        case TapEdgeMode::TapEdgeWrapBoth:
        case TapEdgeMode::TapEdgeWrapX:
            return static_cast<TapEdgeMode>(code);
    }
    // Unknown codes fall back to TapEdgeWrapBoth, not to the first listed mode.
    return TapEdgeMode::TapEdgeWrapBoth;
}

int32_t BytesPerPixel(PixelType pixelType) { return FactsOf(pixelType).bytesPerPixel; }

int32_t ChannelCount(PixelType pixelType) { return FactsOf(pixelType).channelCount; }

int32_t BytesPerChannel(PixelType pixelType) { return BytesPerPixel(pixelType) / ChannelCount(pixelType); }

float PixelFullScale(PixelType pixelType) { return FactsOf(pixelType).fullScale; }

void LevelSize(int32_t width, int32_t height, int32_t level, int32_t* outWidth, int32_t* outHeight) {
    int32_t w = std::max(width, 0);
    int32_t h = std::max(height, 0);
    // The loop stops once both sides are 0, so a level beyond the chain gives 0 x 0; a 6 x 4 image
    // at level 3 gives 1 x 1.
    for (int32_t k = 1; k <= level && (w > 0 || h > 0); ++k) StepLevelSize(k, &w, &h);
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

bool AllocPyramidTiles(ImagePyramid* image, PixelType pixelType, int32_t width, int32_t height,
                       ImageLevels levels) {
    const int32_t extra = FrameExtra(image);

    // The count runs over the whole halving chain (level 0 alone when only it is wanted);
    // entries of levels beyond the twentieth stay empty.
    int64_t count = 0;
    int32_t lastLevel = 0;
    int32_t w = width;
    int32_t h = height;
    // Level 0 is always counted, coarser levels only for ImageLevelsAll, and the chain stops at
    // the first level with a side below 1.
    for (int32_t k = 0; w >= 1 && h >= 1 && (k == 0 || levels == ImageLevels::ImageLevelsAll); ++k) {
        // Tiles are counted on the framed size, the same size the layout loop below uses.
        count += static_cast<int64_t>(TilesAcross(w + extra)) * TilesAcross(h + extra);
        if (k < PyramidMaxLevels) lastLevel = k;
        StepLevelSize(k + 1, &w, &h);
    }
    // Rejects an empty chain and any count that would not fit the int32_t tileCount or whose table
    // size in bytes would overflow size_t.
    if (count < 1 || count > INT32_MAX || static_cast<uint64_t>(count) > SIZE_MAX / sizeof(TileEntry)) return false;

    auto* table = static_cast<TileEntry*>(
        AllocBlock(static_cast<size_t>(count) * sizeof(TileEntry), &image->tileTableId, nullptr));
    if (!table) {
        image->tileTable = nullptr;
        image->tileCount = 0;
        return false;
    }
    for (int64_t i = 0; i < count; ++i) table[i] = TileEntry{0, nullptr, -1, -1, -1};
    image->tileTable = table;
    image->tileCount = static_cast<int32_t>(count);
    image->lastLevel = lastLevel;
    // The limit is lastLevel minus 3, floored at 0: a chain ending at level 5 gives 2.
    image->footprintLevelLimit = std::max(0, lastLevel - 3);

    // A tile row always spans the full PyramidTileSize pixels, even in a level's last, partly used
    // column.
    const size_t rowBytes = static_cast<size_t>(PyramidTileSize) * static_cast<size_t>(BytesPerPixel(pixelType));
    int32_t t = 0;
    w = width;
    h = height;
    for (int32_t k = 0; k <= lastLevel; ++k) {
        const int32_t storedWidth = w + extra;
        const int32_t storedHeight = h + extra;
        const int32_t across = TilesAcross(storedWidth);
        const int32_t down = TilesAcross(storedHeight);
        image->firstTile[k] = t;
        image->tilesPerRow[k] = across;
        // The level's block, or each tile's own.
        uint8_t* block = nullptr;
        size_t used = 0;
        for (int32_t r = 0; r < down; ++r) {
            // Only the last tile row is short: it takes what the stored height leaves after the
            // full rows.
            const int32_t rows = r < down - 1 ? PyramidTileSize : storedHeight - r * PyramidTileSize;
            const size_t tileBytes = static_cast<size_t>(rows) * rowBytes;
            for (int32_t c = 0; c < across; ++c) {
                // On 64-bit builds this allocates once per level, at its first tile, a block of
                // storedHeight tile rows for each column, exactly the sum of the level's tiles; on
                // 32-bit builds every tile gets its own block.
                if (!block || !LevelInOneBlock) {
                    const size_t blockBytes =
                        LevelInOneBlock ? static_cast<size_t>(storedHeight) * static_cast<size_t>(across) * rowBytes
                                        : tileBytes;
                    block = static_cast<uint8_t*>(AllocBlock(blockBytes, &table[t].bufferId, nullptr));
                    if (!block) {
                        // tileCount already covers the whole table, so this releases every tile
                        // filled so far and then the table itself.
                        FreePyramidTiles(image);
                        return false;
                    }
                    PlatformAdviseLargeBlock(block, blockBytes);
                    used = 0;
                }
                TileEntry& tile = table[t];
                tile.rows = rows;
                tile.x0 = c * PyramidTileSize;
                tile.y0 = r * PyramidTileSize;
                tile.bufferId = -1;
                // Tiles are packed one after another in row-major order, each a contiguous run of
                // rows x rowBytes bytes.
                tile.data = block + used;
                used += tileBytes;
                // This is overwritten on each tile, so it ends at the index of the level's last
                // tile.
                image->lastTile[k] = t;
                ++t;
            }
        }
        // Stepping with the same rule as the counting loop makes the layout walk exactly the sizes
        // that were counted.
        StepLevelSize(k + 1, &w, &h);
    }
    ZeroFillTiles(image, t, rowBytes);  // new images start zero-filled
    return true;
}

void FreePyramidTiles(ImagePyramid* image) {
    // An image from ConstructImagePyramid, or one already freed, has no table and returns here.
    if (!image || image->tileCount < 1 || !image->tileTable) return;
    for (int32_t i = 0; i < image->tileCount; ++i) ReleaseTile(&image->tileTable[i]);
    // A local copy of the table pointer goes to FreeBlock, so the image's fields are cleared by
    // hand afterwards.
    void* table = image->tileTable;
    FreeBlock(&table, &image->tileTableId, nullptr);
    image->tileTable = nullptr;
    image->tileCount = 0;
}

namespace {

// The geometry of an image of level 0 alone.
void ForgetCoarseLevels(ImagePyramid* image) {
    for (int32_t k = 1; k < PyramidMaxLevels; ++k) {
        image->levelWidth[k] = image->levelHeight[k] = 0;
        image->levelMaxX[k] = image->levelMaxY[k] = -1;
        image->invLevelWidth[k] = image->invLevelHeight[k] = 0.0f;
        image->levelScaleX[k] = image->levelScaleY[k] = 0.0f;
        image->firstTile[k] = image->lastTile[k] = image->tilesPerRow[k] = 0;
    }
    image->lastLevel = 0;
    image->footprintLevelLimit = 0;
    // The total is recomputed from level 0 alone, using the bytesPerPixel already stored on the
    // image.
    image->totalBytes = static_cast<int64_t>(image->levelWidth[0]) * image->levelHeight[0] * image->bytesPerPixel;
}

}  // namespace

void DropCoarseLevels(ImagePyramid* image) {
    if (!image || !image->tileTable || image->tileCount < 1 || image->lastLevel < 1) return;
    // Level 0's tiles come first in the table; the rest of the table stays allocated, unused.
    const int32_t kept = image->lastTile[0] + 1;
    for (int32_t i = kept; i < image->tileCount; ++i) ReleaseTile(&image->tileTable[i]);
    // Shrinking tileCount keeps FreePyramidTiles from releasing the dropped tiles a second time.
    image->tileCount = kept;
    ForgetCoarseLevels(image);
}

void ComputeLevelGeometry(ImagePyramid* image, int32_t width, int32_t height, int32_t bytesPerPixel) {
    const int32_t extra = FrameExtra(image);
    int32_t lastLevel = 0;
    int32_t w = width;
    int32_t h = height;
    // The loop stops at the first level with a side below 1, or at PyramidMaxLevels - 1, which
    // matches the lastLevel AllocPyramidTiles finds for ImageLevelsAll.
    for (int32_t k = 1; k < PyramidMaxLevels; ++k) {
        StepLevelSize(k, &w, &h);
        if (w < 1 || h < 1) break;
        lastLevel = k;
    }
    image->lastLevel = lastLevel;
    image->footprintLevelLimit = std::max(0, lastLevel - 3);

    w = width;
    h = height;
    for (int32_t k = 0; k < PyramidMaxLevels; ++k) {
        if (k > lastLevel) {
            image->levelWidth[k] = image->levelHeight[k] = 0;
            image->levelMaxX[k] = image->levelMaxY[k] = -1;
            image->invLevelWidth[k] = image->invLevelHeight[k] = 0.0f;
            image->levelScaleX[k] = image->levelScaleY[k] = 0.0f;
            continue;
        }
        // Stored sizes and maxima include the frame, while the inverses below use the inner size.
        image->levelWidth[k] = w + extra;
        image->levelHeight[k] = h + extra;
        image->levelMaxX[k] = w + extra - 1;
        image->levelMaxY[k] = h + extra - 1;
        image->invLevelWidth[k] = static_cast<float>(1.0 / static_cast<double>(w));
        image->invLevelHeight[k] = static_cast<float>(1.0 / static_cast<double>(h));
        const float scale = static_cast<float>(1u << k);
        // Scales come from level 0's stored width, not from this level's: a 6-wide unframed image
        // gives level 2 a scale of 6 / 4 = 1.5, while that level is 2 pixels wide.
        image->levelScaleX[k] = static_cast<float>(image->levelWidth[0]) / scale;
        image->levelScaleY[k] = static_cast<float>(image->levelHeight[0]) / scale;
        StepLevelSize(k + 1, &w, &h);
    }
    image->bytesPerPixel = bytesPerPixel;

    const float w0 = static_cast<float>(image->levelWidth[0]);
    const float h0 = static_cast<float>(image->levelHeight[0]);
    // The longer axis gets the ratio and the other axis gets 1: a 300 x 200 level 0 gives aspectX
    // 1.5 and aspectY 1.
    image->aspectX = w0 > h0 ? w0 / h0 : 1.0f;
    image->aspectY = h0 > w0 ? h0 / w0 : 1.0f;
    image->halfTexelU = 0.5f / w0;
    image->halfTexelV = 0.5f / h0;
}

bool InitImagePyramid(ImagePyramid* image, int32_t width, int32_t height, PixelType pixelType, TapEdgeMode tapEdgeMode,
                      bool framed, ImageLevels levels) {
    if (!image || width < 1 || height < 1) return false;
    // A value cast from a code that names no type has no pixel bytes: its tiles would be empty.
    if (BytesPerPixel(pixelType) == 0) return false;
    // Keeps the framed stored size, which adds 2, within int32_t.
    if (framed && (width > INT32_MAX - 2 || height > INT32_MAX - 2)) return false;
    // This must be set before allocation, because AllocPyramidTiles reads it through FrameExtra.
    image->framed = framed ? 1 : 0;
    if (!AllocPyramidTiles(image, pixelType, width, height, levels)) return false;
    image->pixelType = pixelType;
    image->channelCount = ChannelCount(pixelType);
    image->bytesPerChannel = BytesPerChannel(pixelType);
    // A framed image records 4 bytes per pixel here whatever its type, and totalBytes below is
    // computed with that value.
    ComputeLevelGeometry(image, width, height, framed ? 4 : BytesPerPixel(pixelType));
    image->tapEdgeMode = tapEdgeMode;
    int64_t total = 0;
    for (int32_t k = 0; k <= image->lastLevel; ++k) {
        total += static_cast<int64_t>(image->levelWidth[k]) * image->levelHeight[k];
    }
    image->totalBytes = total * image->bytesPerPixel;
    // ComputeLevelGeometry fills the whole chain regardless of levels, so a finest-only image is
    // cut back to level 0 afterwards; this also recomputes totalBytes.
    if (levels == ImageLevels::ImageLevelsFinestOnly) ForgetCoarseLevels(image);
    image->wrapMode = WrapMode::WrapModeClamp;
    image->weightedReduce = 0;
    image->buildState = PyramidState::PyramidStateEmpty;
    image->invFullScale = static_cast<float>(1.0 / static_cast<double>(PixelFullScale(pixelType)));
    image->fullScale = PixelFullScale(pixelType);
    // This is cleared here; CreateImagePyramid sets it only after this function returns true.
    image->heapOwned = 0;
    return true;
}

ImagePyramid* CreateImagePyramid(int32_t width, int32_t height, PixelType pixelType, TapEdgeMode tapEdgeMode,
                                 bool framed) {
    return CreateImagePyramid(width, height, pixelType, tapEdgeMode, framed, ImageLevels::ImageLevelsAll);
}

ImagePyramid* CreateImagePyramid(int32_t width, int32_t height, PixelType pixelType, TapEdgeMode tapEdgeMode,
                                 bool framed, ImageLevels levels) {
    auto* image = static_cast<ImagePyramid*>(AllocPlain(sizeof(ImagePyramid)));
    if (!image) return nullptr;
    // Zeroing first leaves every field that InitImagePyramid does not set at 0, and leaves
    // heapOwned clear if it fails.
    std::memset(image, 0, sizeof(ImagePyramid));
    BuildLanczosTable(&image->lanczos);
    image->tileTable = nullptr;
    image->tileCount = 0;
    if (!InitImagePyramid(image, width, height, pixelType, tapEdgeMode, framed, levels)) {
        // There are no tiles to free here, because a failed InitImagePyramid has already released
        // whatever it allocated.
        FreeAndClear(&image);
        return nullptr;
    }
    image->heapOwned = 1;
    return image;
}

void ConstructImagePyramid(ImagePyramid* image) {
    if (!image) return;
    BuildLanczosTable(&image->lanczos);
    // An empty table makes FreePyramidTiles a no-op for this image until it is initialised.
    image->tileCount = 0;
    image->tileTable = nullptr;
}

void DestroyImagePyramid(ImagePyramid** image) {
    if (!image || !*image) return;
    FreePyramidTiles(*image);
    // Only a heap-owned image is freed, and then the caller's pointer is cleared as well; for any
    // other image the pointer stays and only the tiles are released.
    if ((*image)->heapOwned) FreeAndClear(image);
}

void ReleaseImagePyramid(ImagePyramid* image) {
    if (!image) return;
    FreePyramidTiles(image);
}

VRect GetLevelRect(const ImagePyramid* image, int32_t level) {
    if (!image || level < 0 || level > image->lastLevel) return VRect{0, 0, 0, 0};
    // The rect covers the stored size, frame included, with top and left at 0; a null image or a
    // level past lastLevel gives an empty rect.
    return VRect{0, 0, image->levelHeight[level], image->levelWidth[level]};
}

VRect TileRect(const ImagePyramid* image, int32_t tileIndex) {
    const TileEntry& tile = image->tileTable[tileIndex];
    // tileIndex must be below tileCount; the width is always a full tile, even in a level's last
    // column, matching how tile rows are stored.
    return VRect{tile.y0, tile.x0, tile.y0 + tile.rows, tile.x0 + PyramidTileSize};
}

float FootprintLevel(const float footprint[4], const ImagePyramid* image) {
    const float stepX = std::max(footprint[0], footprint[1]);
    const float stepY = std::max(footprint[2], footprint[3]);
    const float mean = (stepX + stepY) * 0.5f;
    // Writing this as !(mean > 1) makes a NaN footprint also give level 0.
    if (!(mean > 1.0f)) return 0.0f;
    // Example: footprint {3, 5, 2, 3} gives steps 5 and 3, a mean of 4 and level 2, capped at
    // lastLevel.
    return std::min(std::log2(mean), static_cast<float>(image->lastLevel));
}
