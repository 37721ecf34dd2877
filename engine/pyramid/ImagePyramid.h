// The engine's image: a pyramid of up to 20 levels, level 0 at full size and every further
// level about half the one before, each level stored in 512 x 512 tiles, one pixel type for
// all levels. Framed planes carry a one-pixel frame around every level.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/pyramid/PixelType.h"
#include "engine/sampling/LanczosTable.h"
#include "pluginapi/PluginApi.h"

// How normalised coordinates outside [0, 1] are resolved. Every image uses WrapModeClamp.
enum class WrapMode : int32_t {
    WrapModeNone = 0,  // what every unlisted code does
    WrapModeTransparent = 1,
    WrapModeMirrorXFadeTop = 2,
    WrapModeClamp = 3,
    WrapModeRepeatXClampY = 4,
    WrapModeRepeat = 5,
    WrapModeRepeatNoFold = 6,
    WrapModeRepeatFlipBands = 7,
};

// How resampling taps beyond a level are treated. Every image is created with TapEdgeClamp.
enum class TapEdgeMode : int32_t {
    TapEdgeNoPyramid = -1,  // taps wrap; the coarser levels are left unbuilt
    TapEdgeClamp = 0,
    TapEdgeWrapBoth = 1,    // what every unlisted code does
    TapEdgeWrapX = 2,
};

// A raw code as the mode it acts as: a listed code keeps its number, any other wrap code
// resolves nothing (WrapModeNone) and any other tap-edge code wraps both ways.
WrapMode ToWrapMode(int32_t code);
TapEdgeMode ToTapEdgeMode(int32_t code);

enum class PyramidState : int32_t {
    PyramidStateEmpty = 0,
    PyramidStateLoaded = 1,        // level 0 holds the layer
    PyramidStateBuilt = 2,         // every coarser level is reduced
    PyramidStateRangeReduced = 3,
};

constexpr int32_t PyramidTileSize = 512;
constexpr int32_t PyramidTileShift = 9;
constexpr int32_t PyramidTileMask = PyramidTileSize - 1;
constexpr int32_t PyramidMaxLevels = 20;

struct TileEntry {
    int64_t bufferId;  // identifier slot of the block routines: 0 when made, -1 once handled
    void* data;        // rows x 512 pixels; null until allocated and after release
    int32_t y0;        // first row and column of the tile in its level; -1 until set
    int32_t x0;
    int32_t rows;      // rows held, 1 to 512; -1 until set
};

struct ImagePyramid {
    int32_t levelWidth[PyramidMaxLevels];   // stored size of each level, frame included
    int32_t levelHeight[PyramidMaxLevels];
    int32_t levelMaxX[PyramidMaxLevels];    // width - 1, height - 1: the bounds of every access
    int32_t levelMaxY[PyramidMaxLevels];
    int32_t lastLevel;                      // index of the coarsest level (not a count)
    int32_t footprintLevelLimit;            // max(0, lastLevel - 3)
    int64_t totalBytes;                     // pixel bytes of all levels, frame included
    int32_t bytesPerPixel;
    int32_t channelCount;
    int32_t bytesPerChannel;
    PixelType pixelType;
    int32_t tileCount;
    TileEntry* tileTable;                   // null: the image has no pixel storage
    int64_t tileTableId;
    int32_t firstTile[PyramidMaxLevels];
    int32_t lastTile[PyramidMaxLevels];
    int32_t tilesPerRow[PyramidMaxLevels];
    float invLevelWidth[PyramidMaxLevels];  // 1 / inner size: one texel in normalised units
    float invLevelHeight[PyramidMaxLevels];
    float halfTexelU;                       // 0.5 / stored level-0 size
    float halfTexelV;
    float levelScaleX[PyramidMaxLevels];    // stored level-0 size / 2^k: u -> u * scale - 0.5
    float levelScaleY[PyramidMaxLevels];
    TapEdgeMode tapEdgeMode;
    WrapMode wrapMode;
    PyramidState buildState;
    float aspectX;
    float aspectY;
    float invFullScale;
    float fullScale;
    uint8_t framed;
    int32_t weightedReduce;                 // non-zero: the build uses the float reduction
    uint8_t heapOwned;                      // made by CreateImagePyramid, freed by DestroyImagePyramid
    LanczosTable lanczos;
};

// The pixel-type table, as the facts of each type state it.
int32_t BytesPerPixel(PixelType pixelType);
int32_t ChannelCount(PixelType pixelType);
int32_t BytesPerChannel(PixelType pixelType);
// The stored value that stands for 1.0.
float PixelFullScale(PixelType pixelType);

// How many levels a new image has: all of them, or level 0 alone (as DropCoarseLevels leaves
// an image) for a plane nothing reads coarser, which then never takes their memory.
enum class ImageLevels : int32_t { ImageLevelsAll = 0, ImageLevelsFinestOnly = 1 };

// Life cycle. Width and height are the inner size of level 0. New images are zero-filled.
ImagePyramid* CreateImagePyramid(int32_t width, int32_t height, PixelType pixelType, TapEdgeMode tapEdgeMode,
                                 bool framed);
ImagePyramid* CreateImagePyramid(int32_t width, int32_t height, PixelType pixelType, TapEdgeMode tapEdgeMode,
                                 bool framed, ImageLevels levels);
void ConstructImagePyramid(ImagePyramid* image);
bool InitImagePyramid(ImagePyramid* image, int32_t width, int32_t height, PixelType pixelType,
                      TapEdgeMode tapEdgeMode, bool framed, ImageLevels levels = ImageLevels::ImageLevelsAll);
void DestroyImagePyramid(ImagePyramid** image);
void ReleaseImagePyramid(ImagePyramid* image);

// An image owned by its holder (an edition's working plane, an extra's scratch image, a test's
// or a benchmark's image): destroyed with DestroyImagePyramid when it goes.
struct ImageDeleter {
    void operator()(ImagePyramid* image) const { DestroyImagePyramid(&image); }
};
using ImagePtr = std::unique_ptr<ImagePyramid, ImageDeleter>;
bool AllocPyramidTiles(ImagePyramid* image, PixelType pixelType, int32_t width, int32_t height,
                       ImageLevels levels = ImageLevels::ImageLevelsAll);
void FreePyramidTiles(ImagePyramid* image);
// Frees every level but the finest: the image goes on as one of a single level, its level 0
// untouched. For planes whose coarser levels nothing reads any more.
void DropCoarseLevels(ImagePyramid* image);
void ComputeLevelGeometry(ImagePyramid* image, int32_t width, int32_t height, int32_t bytesPerPixel);

// Geometry.
VRect GetLevelRect(const ImagePyramid* image, int32_t level);
VRect TileRect(const ImagePyramid* image, int32_t tileIndex);
void LevelSize(int32_t width, int32_t height, int32_t level, int32_t* outWidth, int32_t* outHeight);
// Level of detail for a footprint of four non-negative extents in level-0 texels: the two
// components of the step along x, then the two of the step along y.
float FootprintLevel(const float footprint[4], const ImagePyramid* image);
