// Pyramid geometry (level sizes, the coarsest level, tiling, framed planes), the scalar
// fields the samplers read, and the life cycle of heap-owned and embedded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"
#include "shell/SourceImport.h"
#include "tests/common/CodePrinting.h"

namespace {

// Hands the result of CreateImagePyramid, always with the clamping tap-edge mode, to an ImagePtr;
// a refused size or type yields a null pointer, which the ASSERT_TRUE checks after each call
// catch.
ImagePtr Create(int32_t w, int32_t h, PixelType type, bool framed = false) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, framed));
}

// Stored sizes per level; lastLevel is the last index.
struct GeometryCase {
    // Width and height as given, before any frame is added.
    int32_t width;
    // With width, this is the inner size that LevelSize is called with for every level.
    int32_t height;
    bool framed;
    // Expected stored widths, frame included; the vector's length fixes lastLevel. Each is the
    // previous width halved and rounded up to an even number, until 2 gives 1: 75 becomes 76, 19
    // becomes 20, 513 gives 257 and then 258.
    std::vector<int32_t> widths;
    // Expected stored heights, one per level like widths; a dimension already at 1 stays at 1
    // while the other one keeps halving.
    std::vector<int32_t> heights;
    int32_t tileCount;     // entries of the tile table, levels beyond the twentieth included
    // For 1000 x 1000 this is 1000 - 512 = 488; for 600 x 1100 it is 1100 - 2 * 512 = 76.
    int32_t lastRowRows;   // rows held by the tiles of level 0's last tile row
};

// Example tile counts for 1000 x 1000: level 0 needs 2 x 2 tiles and levels 1 to 10 one each, so
// 14. For 2000000 x 1, levels 0 to 19 need 3907 + 1954 + ... + 2 + 8 = 7826 tiles, and the two
// levels past the cap (2 and 1 wide) add 2, giving 7828.
const GeometryCase Geometry[] = {
    {1, 1, false, {1, 1}, {1, 1}, 2, 1},
    {2, 2, false, {2, 1}, {2, 1}, 2, 2},
    {5, 5, false, {5, 4, 2, 1}, {5, 4, 2, 1}, 4, 5},
    {10, 1, false, {10, 6, 4, 2, 1}, {1, 1, 1, 1, 1}, 5, 1},
    {513, 1, false, {513, 258, 130, 66, 34, 18, 10, 6, 4, 2, 1}, std::vector<int32_t>(11, 1), 12, 1},
    {600, 300, false, {600, 300, 150, 76, 38, 20, 10, 6, 4, 2, 1}, {300, 150, 76, 38, 20, 10, 6, 4, 2, 1, 1}, 12, 300},
    {1000, 1, false, {1000, 500, 250, 126, 64, 32, 16, 8, 4, 2, 1}, std::vector<int32_t>(11, 1), 12, 1},
    {1000, 1000, false, {1000, 500, 250, 126, 64, 32, 16, 8, 4, 2, 1}, {1000, 500, 250, 126, 64, 32, 16, 8, 4, 2, 1},
     14, 488},
    {600, 1100, false, {600, 300, 150, 76, 38, 20, 10, 6, 4, 2, 1, 1},
     {1100, 550, 276, 138, 70, 36, 18, 10, 6, 4, 2, 1}, 18, 76},
    // Framed planes: inner 100, 50, 26, 14, 8, 4, 2, 1 plus the frame.
    {100, 100, true, {102, 52, 28, 16, 10, 6, 4, 3}, {102, 52, 28, 16, 10, 6, 4, 3}, 8, 102},
    {511, 1, true, {513, 258, 130, 66, 34, 18, 10, 6, 4, 3}, std::vector<int32_t>(10, 3), 11, 3},
    // Twenty levels end exactly at 1 x 1.
    {524288, 1, false,
     {524288, 262144, 131072, 65536, 32768, 16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2, 1},
     std::vector<int32_t>(20, 1), 2056, 1},
    // Longer chains stop at level 19, still larger than 1 x 1; the table counts the levels beyond.
    {1048576, 1, false,
     {1048576, 524288, 262144, 131072, 65536, 32768, 16384, 8192, 4096, 2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4,
      2},
     std::vector<int32_t>(20, 1), 4104, 1},
    {2000000, 1, false,
     {2000000, 1000000, 500000, 250000, 125000, 62500, 31250, 15626, 7814, 3908, 1954, 978, 490, 246, 124, 62, 32, 16,
      8, 4},
     std::vector<int32_t>(20, 1), 7828, 1},
};

// Number of 512-pixel tiles that cover a size, rounded up: 512 gives 1, 513 gives 2, and 1 gives
// 1.
int32_t TilesAcross(int32_t size) { return (size + 511) / 512; }

TEST(ImagePyramidGeometry, LevelsAndTilesFollowTheHalvingChain) {
    for (const GeometryCase& c : Geometry) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.framed ? " framed" : ""));
        // Framed cases are made as float planes and the unframed ones as 8-bit gray.
        ImagePtr image = Create(c.width, c.height, c.framed ? PixelType::PixelTypeGrayFloat : PixelType::PixelTypeGray8, c.framed);
        ASSERT_TRUE(image);
        const int32_t lastLevel = static_cast<int32_t>(c.widths.size()) - 1;
        ASSERT_EQ(image->lastLevel, lastLevel);
        // Examples: 1000 x 1000 has lastLevel 10 and so a limit of 7, while 1 x 1 has lastLevel 1
        // and is held at 0 by the max.
        EXPECT_EQ(image->footprintLevelLimit, std::max(0, lastLevel - 3));
        EXPECT_EQ(image->tileCount, c.tileCount);

        // The frame adds one pixel on each side, so every stored dimension exceeds LevelSize's
        // inner size by 2.
        const int32_t extra = c.framed ? 2 : 0;
        // Counts across all levels, because the tiles of all levels sit one after another in a
        // single table.
        int32_t tile = 0;
        for (int32_t k = 0; k <= lastLevel; ++k) {
            SCOPED_TRACE(testing::Message() << "level " << k);
            const int32_t w = image->levelWidth[k];
            const int32_t h = image->levelHeight[k];
            EXPECT_EQ(w, c.widths[k]);
            EXPECT_EQ(h, c.heights[k]);
            // The max coordinates are the stored size less one: 126 wide gives 125.
            EXPECT_EQ(image->levelMaxX[k], w - 1);
            EXPECT_EQ(image->levelMaxY[k], h - 1);

            int32_t innerW = 0;
            int32_t innerH = 0;
            // LevelSize is given the size without the frame, so it must report inner sizes that
            // agree with the stored ones once 2 is added back.
            LevelSize(c.width, c.height, k, &innerW, &innerH);
            EXPECT_EQ(innerW + extra, w);
            EXPECT_EQ(innerH + extra, h);

            // Tiles of the level follow each other, row-major, 512 wide, full rows but the last.
            EXPECT_EQ(image->firstTile[k], tile);
            // A level narrower than 512 still takes one whole tile per row, such as the 1-wide
            // coarsest level.
            EXPECT_EQ(image->tilesPerRow[k], TilesAcross(w));
            const int32_t down = TilesAcross(h);
            for (int32_t r = 0; r < down; ++r) {
                for (int32_t col = 0; col < image->tilesPerRow[k]; ++col, ++tile) {
                    const TileEntry& entry = image->tileTable[tile];
                    ASSERT_NE(entry.data, nullptr);
                    // Every tile of a freshly made image is expected to carry a bufferId of -1.
                    EXPECT_EQ(entry.bufferId, -1);
                    EXPECT_EQ(entry.x0, col * 512);
                    EXPECT_EQ(entry.y0, r * 512);
                    // Only the bottom tile row is short. At 1100 high the rows hold 512, 512 and
                    // 76.
                    EXPECT_EQ(entry.rows, r + 1 < down ? 512 : h - r * 512);
                }
            }
            // After the inner loops, tile is one past the level's last entry, so lastTile must be
            // tile - 1.
            EXPECT_EQ(image->lastTile[k], tile - 1);
        }
        // Level 0's tiles come first, so its last tile has index across * down - 1. For 600 x 1100
        // that is 2 * 3 - 1 = 5, a tile that holds 76 rows.
        EXPECT_EQ(image->tileTable[TilesAcross(c.widths[0]) * TilesAcross(c.heights[0]) - 1].rows, c.lastRowRows);
        // Entries of levels beyond the twentieth stay empty.
        for (int32_t t = tile; t < image->tileCount; ++t) {
            EXPECT_EQ(image->tileTable[t].data, nullptr);
            // An empty entry has no data and rows of -1, which sets it apart from any real tile,
            // whose rows are at least 1.
            EXPECT_EQ(image->tileTable[t].rows, -1);
        }
    }
}

// The chain stops at the first 1 x 1 level past level 0. A 1 x 1 image still has a 1 x 1 level 1
// and then 0 x 0 from level 2. A 1000 x 1 image reaches 1 x 1 at level 10 and 0 x 0 at level 11. A
// negative dimension becomes 0 while the other one is kept at level 0.
TEST(ImagePyramidGeometry, LevelSizeEndsAfterTheFirstOneByOne) {
    struct Case {
        int32_t w, h, level, expectW, expectH;
    } cases[] = {
        {1, 1, 0, 1, 1},   {1, 1, 1, 1, 1},      {1, 1, 2, 0, 0},   {7, 3, 1, 4, 2},         {1000, 1, 10, 1, 1},
        {1000, 1, 11, 0, 0}, {1000, 1, 500, 0, 0}, {3, 3, 1, 2, 2}, {2000000, 1, 21, 1, 1}, {2000000, 1, 22, 0, 0},
        {-4, 5, 0, 0, 5},  {-4, -4, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so a call that skipped writing either one would fail the
        // checks.
        int32_t w = -1;
        int32_t h = -1;
        LevelSize(c.w, c.h, c.level, &w, &h);
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h << " level " << c.level;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h << " level " << c.level;
    }
}

// Reciprocals use the inner size; scales and half texels the stored level-0 size.
TEST(ImagePyramidGeometry, ScalesAndReciprocals) {
    // For 1000 x 500: the half texels are 0.5 / 1000 and 0.5 / 500. Level 3's scale is 1000 / 8 =
    // 125 even though 126 pixels are stored, and its reciprocal is 1 / 126 of the stored width.
    // The aspect is 2 : 1, with the shorter side set to 1.
    ImagePtr image = Create(1000, 500, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(image->halfTexelU, 0.0005f);
    EXPECT_FLOAT_EQ(image->halfTexelV, 0.001f);
    EXPECT_EQ(image->levelScaleX[3], 125.0f);
    EXPECT_EQ(image->levelWidth[3], 126);
    EXPECT_EQ(image->levelScaleY[3], 62.5f);
    EXPECT_EQ(image->invLevelWidth[3], static_cast<float>(1.0 / 126.0));
    EXPECT_EQ(image->aspectX, 2.0f);
    EXPECT_EQ(image->aspectY, 1.0f);

    // For 100 x 400 the wider side is vertical, so aspectY takes the ratio 4 and aspectX is 1.
    ImagePtr tall = Create(100, 400, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->aspectX, 1.0f);
    EXPECT_EQ(tall->aspectY, 4.0f);

    // The framed 100 x 100 plane is stored 102 wide: invLevelWidth uses the inner 100 and 26,
    // while levelScaleX starts from the stored 102 and halves it to 51.
    ImagePtr plane = Create(100, 100, PixelType::PixelTypeGrayFloat, true);
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->invLevelWidth[0], 0.01f);
    EXPECT_EQ(plane->invLevelWidth[2], static_cast<float>(1.0 / 26.0));
    EXPECT_EQ(plane->levelScaleX[0], 102.0f);
    EXPECT_EQ(plane->levelScaleX[1], 51.0f);
    EXPECT_FLOAT_EQ(plane->halfTexelU, 0.5f / 102.0f);
}

TEST(ImagePyramidGeometry, RecordFieldsOfEachPixelType) {
    struct Case {
        PixelType type;
        bool framed;
        int32_t bytesPerPixel, channels, bytesPerChannel;
        float fullScale;
    } cases[] = {
        {PixelType::PixelTypeGray8, false, 1, 1, 1, 255.0f},       {PixelType::PixelTypeGray16, false, 2, 1, 2, 32768.0f},
        {PixelType::PixelTypeGray16Raw, false, 2, 1, 2, 1.0f},     {PixelType::PixelTypeRgba8, false, 4, 4, 1, 255.0f},
        {PixelType::PixelTypeRgba16, false, 8, 4, 2, 32768.0f},    {PixelType::PixelTypeGrayFloat, false, 4, 1, 4, 1.0f},
        {PixelType::PixelTypeRgb16Signed, false, 6, 3, 2, 1.0f},   {PixelType::PixelTypeRgbaFloat, false, 16, 4, 4, 1.0f},
        {PixelType::PixelTypeGrayFloat, true, 4, 1, 4, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // Uses 600 x 1100, a twelve-level chain with several tiles on level 0, so totalBytes sums
        // over many levels.
        ImagePtr image = Create(600, 1100, c.type, c.framed);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelType, c.type);
        EXPECT_EQ(image->bytesPerPixel, c.bytesPerPixel);
        EXPECT_EQ(image->channelCount, c.channels);
        EXPECT_EQ(image->bytesPerChannel, c.bytesPerChannel);
        // 8-bit types scale by 255, the scaled 16-bit types by 32768, and the raw 16-bit, signed
        // and float types by 1.
        EXPECT_EQ(image->fullScale, c.fullScale);
        // The reciprocal is worked out in double and then narrowed, so the comparison checks the
        // exact float bits.
        EXPECT_EQ(image->invFullScale, static_cast<float>(1.0 / c.fullScale));
        EXPECT_EQ(image->wrapMode, WrapMode::WrapModeClamp);
        EXPECT_EQ(image->tapEdgeMode, TapEdgeMode::TapEdgeClamp);
        EXPECT_EQ(image->buildState, PyramidState::PyramidStateEmpty);
        EXPECT_EQ(image->weightedReduce, 0);
        EXPECT_EQ(image->heapOwned, 1);
        EXPECT_EQ(image->framed, c.framed ? 1 : 0);

        int64_t pixels = 0;
        for (int32_t k = 0; k <= image->lastLevel; ++k) {
            // Stored sizes include the frame, so framed totals count the frame pixels. The product
            // is taken in 64 bits before it is added.
            pixels += static_cast<int64_t>(image->levelWidth[k]) * image->levelHeight[k];
        }
        EXPECT_EQ(image->totalBytes, pixels * c.bytesPerPixel);
    }
    // Float layers from about 10,000 pixels a side hold more than 2^31 bytes.
    static_assert(sizeof(ImagePyramid::totalBytes) == 8, "the byte total is 64-bit");
}

// Codes 6, 8, -1 and 10 name no pixel type and report 0 bytes, 1 channel, 0 bytes per channel and
// a scale of 1.
TEST(ImagePyramidGeometry, PixelTypeTable) {
    struct Case {
        int32_t code, bytes, channels, perChannel;
        float fullScale;
    } cases[] = {
        {0, 1, 1, 1, 255.0f}, {1, 2, 1, 2, 32768.0f}, {2, 2, 1, 2, 1.0f}, {3, 4, 4, 1, 255.0f},
        {4, 8, 4, 2, 32768.0f}, {5, 4, 1, 4, 1.0f}, {6, 0, 1, 0, 1.0f}, {7, 6, 3, 2, 1.0f},
        {8, 0, 1, 0, 1.0f}, {9, 16, 4, 4, 1.0f}, {-1, 0, 1, 0, 1.0f}, {10, 0, 1, 0, 1.0f},
    };
    for (const Case& c : cases) {
        // Also what a value forced from a code that names no type reads: no bytes, one channel.
        const auto type = static_cast<PixelType>(c.code);
        EXPECT_EQ(BytesPerPixel(type), c.bytes) << c.code;
        EXPECT_EQ(ChannelCount(type), c.channels) << c.code;
        EXPECT_EQ(BytesPerChannel(type), c.perChannel) << c.code;
        EXPECT_EQ(PixelFullScale(type), c.fullScale) << c.code;
    }
}

// ToPixelType accepts only codes 0 to 5, 7 and 9, and it writes the output only when it accepts.
// 65536 + 3 is refused, so the low bits alone do not decide.
TEST(ImagePyramidGeometry, RawCodesConvertOnlyWhenTheyNameAType) {
    struct Case {
        int32_t code;
        bool known;
    } cases[] = {
        {0, true},   {1, true},   {2, true},  {3, true},         {4, true},         {5, true},
        {6, false},  {7, true},   {8, false}, {9, true},         {10, false},       {-1, false},
        {255, false}, {65536 + 3, false}, {INT32_MIN, false}, {INT32_MAX, false},
    };
    for (const Case& c : cases) {
        PixelType type = PixelType::PixelTypeRgb16Signed;  // a refusal leaves it as it was
        EXPECT_EQ(ToPixelType(c.code, type), c.known) << c.code;
        // A refused code must leave the starting value, code 7, in place.
        EXPECT_EQ(static_cast<int32_t>(type), c.known ? c.code : 7) << c.code;
    }
}

// Raw codes keep their number when listed; any other wrap code becomes WrapModeNone, which
// resolves nothing as unlisted codes always did, and any other tap-edge code TapEdgeWrapBoth,
// as which the Lanczos kernels treat it.
TEST(ImagePyramidGeometry, RawCodesConvertToTheModeTheyActAs) {
    // Wrap codes 0 to 7 keep their value, and every other code, 8 and 9 included, becomes 0.
    const std::pair<int32_t, int32_t> wraps[] = {{0, 0},  {1, 1},  {2, 2},         {3, 3},        {4, 4},
                                                 {5, 5},  {6, 6},  {7, 7},         {8, 0},        {9, 0},
                                                 {-1, 0}, {-3, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const auto& [code, mode] : wraps) EXPECT_EQ(static_cast<int32_t>(ToWrapMode(code)), mode) << code;
    // Tap-edge codes -1 to 2 keep their value, and every other code, on either side of that range,
    // becomes 1.
    const std::pair<int32_t, int32_t> tapEdges[] = {{-1, -1}, {0, 0},  {1, 1},         {2, 2},
                                                    {3, 1},   {-2, 1}, {INT32_MIN, 1}, {INT32_MAX, 1}};
    for (const auto& [code, mode] : tapEdges) EXPECT_EQ(static_cast<int32_t>(ToTapEdgeMode(code)), mode) << code;
}

TEST(ImagePyramidLifeCycle, NewImagesAreZeroFilled) {
    for (PixelType type : {PixelType::PixelTypeGray8, PixelType::PixelTypeGray16, PixelType::PixelTypeGray16Raw,
                           PixelType::PixelTypeRgba8, PixelType::PixelTypeRgba16, PixelType::PixelTypeGrayFloat,
                           PixelType::PixelTypeRgb16Signed, PixelType::PixelTypeRgbaFloat}) {
        // 600 x 530 gives level 0 two tiles across and a second tile row of 18 rows. The float
        // type is also built framed, as in the geometry test.
        ImagePtr image = Create(600, 530, type, type == PixelType::PixelTypeGrayFloat);
        ASSERT_TRUE(image);
        for (int32_t t = 0; t < image->tileCount; ++t) {
            const TileEntry& tile = image->tileTable[t];
            // Reads the full 512-pixel width of every row, so columns past a narrow level's width
            // must also read zero.
            const size_t bytes = static_cast<size_t>(tile.rows) * 512 * BytesPerPixel(type);
            const auto* p = static_cast<const uint8_t*>(tile.data);
            EXPECT_TRUE(std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; })) << "type " << type << " tile " << t;
        }
    }
}

// The tiles of a level share one block, cleared in bands on several threads: every tile of every
// level reads zero, also where the bands meet.
TEST(ImagePyramidBands, LargeLevelsAreClearedInBands) {
    // Eight processors and a band minimum of 1 force the clearing to split into bands even at this
    // size. Both are set back to 0 at the end of the test.
    PlatformSetProcessorCountOverride(8);
    SetBandWorkMinimum(1);
    for (PixelType type : {PixelType::PixelTypeRgba8, PixelType::PixelTypeRgbaFloat}) {
        // 1100 x 700 makes level 0 three tiles across and two down, so band edges fall inside and
        // between tiles.
        ImagePtr image = Create(1100, 700, type);
        ASSERT_TRUE(image);
        for (int32_t t = 0; t < image->tileCount; ++t) {
            const TileEntry& tile = image->tileTable[t];
            // Entries without data are skipped.
            if (!tile.data) continue;
            const size_t bytes = static_cast<size_t>(tile.rows) * 512 * BytesPerPixel(type);
            const auto* p = static_cast<const uint8_t*>(tile.data);
            ASSERT_TRUE(std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; })) << "type " << type << " tile " << t;
        }
    }
    SetBandWorkMinimum(0);
    PlatformSetProcessorCountOverride(0);
}

TEST(ImagePyramidLifeCycle, InvalidSizesAllocateNothing) {
    struct Case {
        int32_t w, h;
    } cases[] = {{0, 10}, {10, 0}, {-1, 5}, {5, -7}, {INT32_MAX, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CreateImagePyramid(c.w, c.h, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true), nullptr)
            << c.w << "x" << c.h;
        // The record is zero-filled and then constructed, so that after the failed
        // InitImagePyramid the table can be checked for still being empty.
        ImagePyramid image{};
        ConstructImagePyramid(&image);
        EXPECT_FALSE(InitImagePyramid(&image, c.w, c.h, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true));
        EXPECT_EQ(image.tileTable, nullptr);
        EXPECT_EQ(image.tileCount, 0);
    }
    // InitImagePyramid given a null record returns false.
    EXPECT_FALSE(InitImagePyramid(nullptr, 10, 10, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false));
}

// A value forced from a code that names no type has no pixel bytes: its tiles would hold
// nothing, and every access would reach past them.
TEST(ImagePyramidLifeCycle, TypesWithoutPixelBytesMakeNoImage) {
    for (int32_t code : {6, 8, -1, 10}) {
        const auto type = static_cast<PixelType>(code);
        // These codes report 0 bytes per pixel in the pixel-type table, and both the heap maker
        // and the initialiser refuse them.
        EXPECT_EQ(CreateImagePyramid(20, 10, type, TapEdgeMode::TapEdgeClamp, false), nullptr) << code;
        ImagePyramid image{};
        ConstructImagePyramid(&image);
        EXPECT_FALSE(InitImagePyramid(&image, 20, 10, type, TapEdgeMode::TapEdgeClamp, false)) << code;
        EXPECT_EQ(image.tileTable, nullptr);
        EXPECT_EQ(image.tileCount, 0);
    }
}

TEST(ImagePyramidLifeCycle, DestroyClearsTheOwnersPointer) {
    // A pointer to heap memory from the maker, which DestroyImagePyramid receives by address.
    ImagePyramid* image = CreateImagePyramid(700, 20, PixelType::PixelTypeRgba16, TapEdgeMode::TapEdgeClamp, false);
    ASSERT_NE(image, nullptr);
    DestroyImagePyramid(&image);
    EXPECT_EQ(image, nullptr);
    // Passing null itself, not a pointer to null, is also accepted.
    DestroyImagePyramid(&image);  // a pointer to null: nothing
    DestroyImagePyramid(nullptr);
}

// An embedded record (the source image) keeps its record and the pointer to it; only its
// tiles go, and releasing twice is harmless.
TEST(ImagePyramidLifeCycle, EmbeddedRecordKeepsItsRecord) {
    struct Holder {
        // The leading member places the record at a nonzero offset inside a larger object.
        int32_t before;
        ImagePyramid image;
    } holder{};
    ConstructImagePyramid(&holder.image);
    EXPECT_EQ(holder.image.tileTable, nullptr);
    EXPECT_EQ(holder.image.tileCount, 0);
    ASSERT_TRUE(InitImagePyramid(&holder.image, 600, 300, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
    // InitImagePyramid on a caller's record marks it as not heap-owned, whereas images from
    // CreateImagePyramid read heapOwned 1.
    EXPECT_EQ(holder.image.heapOwned, 0);
    // 600 x 300 needs 12 table entries, the same count as in the geometry table.
    EXPECT_EQ(holder.image.tileCount, 12);

    ImagePyramid* pointer = &holder.image;
    DestroyImagePyramid(&pointer);
    // Because the record is not heap-owned, the pointer is left alone while the tiles are freed.
    EXPECT_EQ(pointer, &holder.image);
    EXPECT_EQ(holder.image.tileTable, nullptr);
    EXPECT_EQ(holder.image.tileCount, 0);
    EXPECT_EQ(holder.image.tileTableId, -1);

    // 30 x 20 runs 30, 16, 8, 4, 2, 1 wide, so lastLevel is 5. It stays 5 after the release, as
    // the last check shows.
    ASSERT_TRUE(InitImagePyramid(&holder.image, 30, 20, PixelType::PixelTypeRgbaFloat, TapEdgeMode::TapEdgeClamp, false));
    ReleaseImagePyramid(&holder.image);
    ReleaseImagePyramid(&holder.image);
    ReleaseImagePyramid(nullptr);
    EXPECT_EQ(holder.image.tileTable, nullptr);
    EXPECT_EQ(holder.image.lastLevel, 5);  // the geometry stays until the next initialisation
}

// A plane whose coarser levels are dropped keeps level 0 as it was, in a record of one level
// that every level operation treats as such; its memory goes with it (the sanitizer checks).
TEST(ImagePyramidLifeCycle, DroppingCoarseLevelsKeepsTheFinest) {
    // Stored 702 x 532 with the frame, so level 0 has 2 x 2 tiles.
    ImagePtr plane = Create(700, 530, PixelType::PixelTypeGrayFloat, true);
    ASSERT_TRUE(plane);
    ASSERT_GT(plane->lastLevel, 2);
    const int32_t w = plane->levelWidth[0];
    const int32_t h = plane->levelHeight[0];
    const int32_t tilesOfLevel0 = plane->lastTile[0] + 1;
    // x * 3 + y * 1000 differs at every pixel and stays below 2^24, so each value is an exact
    // float and any moved pixel shows.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) SetFloat(x, y, plane.get(), 0, static_cast<float>(x * 3 + y * 1000));
    // Writes into level 1 before the drop, so the drop runs while the coarse levels hold data.
    SetFloat(5, 5, plane.get(), 1, 7.0f);

    DropCoarseLevels(plane.get());
    EXPECT_EQ(plane->lastLevel, 0);
    EXPECT_EQ(plane->tileCount, tilesOfLevel0);
    EXPECT_EQ(plane->levelWidth[0], w);
    EXPECT_EQ(plane->levelHeight[0], h);
    EXPECT_EQ(plane->levelWidth[1], 0);
    // Only level 0 remains counted: 702 * 532 pixels of 4 bytes each.
    EXPECT_EQ(plane->totalBytes, static_cast<int64_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(GetFloat(x, y, plane.get(), 0), static_cast<float>(x * 3 + y * 1000)) << x << "," << y;

    // Level operations leave the missing levels alone; clearing and dropping again are harmless.
    FillFrameAtLevel(BorderMode::BorderModeReplicate, plane.get(), 1);
    ProlongLevel(plane.get(), 0, BorderMode::BorderModeReplicate);
    // Pixel (3, 4) must still hold 3 * 3 + 4 * 1000 = 4009 after both calls.
    EXPECT_EQ(GetFloat(3, 4, plane.get(), 0), 3.0f * 3 + 4 * 1000);
    DropCoarseLevels(plane.get());
    ClearFramedPlane(plane.get());
    // ClearFramedPlane zeroes level 0, down to the far corner.
    EXPECT_EQ(GetFloat(w - 1, h - 1, plane.get(), 0), 0.0f);
    EXPECT_EQ(plane->tileCount, tilesOfLevel0);
    DropCoarseLevels(nullptr);
}

// An image made with level 0 alone is the whole image with its coarser levels dropped: the
// same record, field for field, and level 0 stored alike; the coarser levels never take memory.
TEST(ImagePyramidLifeCycle, FinestOnlyIsTheWholeImageWithoutItsCoarseLevels) {
    struct Case {
        int32_t w, h;
        PixelType type;
        bool framed;
    };
    // The cases cover a 1 x 1 framed plane, a plane smaller than one tile, and sizes of two tiles
    // across, one of them exactly 1024 wide.
    for (const Case& c : {Case{1, 1, PixelType::PixelTypeGrayFloat, true}, Case{5, 3, PixelType::PixelTypeRgba8, false},
                          Case{1100, 530, PixelType::PixelTypeGrayFloat, true},
                          Case{1024, 600, PixelType::PixelTypeRgba16, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.framed ? " framed" : ""));
        ImagePtr whole = Create(c.w, c.h, c.type, c.framed);
        // The sixth argument asks for level 0 alone.
        ImagePtr finest(CreateImagePyramid(c.w, c.h, c.type, TapEdgeMode::TapEdgeClamp, c.framed,
                                           ImageLevels::ImageLevelsFinestOnly));
        ASSERT_TRUE(whole && finest);
        DropCoarseLevels(whole.get());
        EXPECT_EQ(finest->lastLevel, 0);
        EXPECT_EQ(finest->tileCount, whole->tileCount);
        EXPECT_EQ(finest->totalBytes, whole->totalBytes);
        EXPECT_EQ(finest->footprintLevelLimit, whole->footprintLevelLimit);
        // Runs over all PyramidMaxLevels entries, so the dropped levels must also agree, at the
        // values the drop leaves behind.
        for (int32_t k = 0; k < PyramidMaxLevels; ++k) {
            EXPECT_EQ(finest->levelWidth[k], whole->levelWidth[k]) << k;
            EXPECT_EQ(finest->levelHeight[k], whole->levelHeight[k]) << k;
            EXPECT_EQ(finest->levelMaxX[k], whole->levelMaxX[k]) << k;
            EXPECT_EQ(finest->levelScaleX[k], whole->levelScaleX[k]) << k;
            EXPECT_EQ(finest->invLevelWidth[k], whole->invLevelWidth[k]) << k;
            EXPECT_EQ(finest->firstTile[k], whole->firstTile[k]) << k;
            EXPECT_EQ(finest->lastTile[k], whole->lastTile[k]) << k;
            EXPECT_EQ(finest->tilesPerRow[k], whole->tilesPerRow[k]) << k;
        }
        for (int32_t t = 0; t < finest->tileCount; ++t) {
            EXPECT_EQ(finest->tileTable[t].x0, whole->tileTable[t].x0) << t;
            EXPECT_EQ(finest->tileTable[t].y0, whole->tileTable[t].y0) << t;
            EXPECT_EQ(finest->tileTable[t].rows, whole->tileTable[t].rows) << t;
            // The geometry must match entry for entry, and every remaining tile must have memory.
            EXPECT_NE(finest->tileTable[t].data, nullptr) << t;
        }
    }
    // A framed plane of level 0 alone, through the plane maker.
    ImagePtr plane(CreateFramedPlane(700, 530, ImageLevels::ImageLevelsFinestOnly));
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->lastLevel, 0);
    EXPECT_EQ(plane->levelWidth[0], 702);
    EXPECT_EQ(plane->levelWidth[1], 0);
    EXPECT_EQ(GetFloat(701, 531, plane.get(), 0), 0.0f);
}

TEST(ImagePyramidGeometry, LevelAndTileRectangles) {
    ImagePtr image = Create(600, 300, PixelType::PixelTypeRgba8);
    ASSERT_TRUE(image);
    struct Case {
        const ImagePyramid* image;
        int32_t level;
        VRect expected;
    } cases[] = {
        {image.get(), 0, {0, 0, 300, 600}}, {image.get(), 3, {0, 0, 38, 76}}, {image.get(), 10, {0, 0, 1, 1}},
        {image.get(), 11, {0, 0, 0, 0}},    {image.get(), -1, {0, 0, 0, 0}}, {nullptr, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const VRect r = GetLevelRect(c.image, c.level);
        EXPECT_EQ(std::memcmp(&r, &c.expected, sizeof r), 0) << "level " << c.level;
    }

    // The second tile of the top row reaches 424 pixels beyond the image: tiles are 512 wide.
    const VRect second = TileRect(image.get(), 1);
    EXPECT_EQ(second.top, 0);
    EXPECT_EQ(second.left, 512);
    EXPECT_EQ(second.bottom, 300);
    EXPECT_EQ(second.right, 1024);
    // The coarsest level is 1 x 1, yet its tile still spans 512 columns over its single row.
    const VRect coarsest = TileRect(image.get(), image->lastTile[image->lastLevel]);
    EXPECT_EQ(coarsest.bottom, 1);
    EXPECT_EQ(coarsest.right, 512);
}

TEST(ImagePyramidGeometry, FootprintLevel) {
    // lastLevel 10 is the upper bound that the largest footprint reaches.
    ImagePtr image = Create(1000, 1000, PixelType::PixelTypeRgba8);  // lastLevel 10
    ASSERT_TRUE(image);
    struct Case {
        float footprint[4];
        float expected;
    } cases[] = {
        {{0.5f, 0.2f, 0.9f, 0.0f}, 0.0f},  {{1.0f, 0.0f, 0.0f, 1.0f}, 0.0f}, {{4.0f, 0.0f, 4.0f, 0.0f}, 2.0f},
        {{1.0f, 3.0f, 2.0f, 5.0f}, 2.0f},  // mean of 3 and 5
        {{0.0f, 2.0f, 0.0f, 0.0f}, 0.0f},  // mean 1
        {{16.0f, 0.0f, 0.0f, 0.0f}, 3.0f}, {{1e6f, 1e6f, 1e6f, 1e6f}, 10.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FootprintLevel(c.footprint, image.get()), c.expected)
            << c.footprint[0] << " " << c.footprint[1] << " " << c.footprint[2] << " " << c.footprint[3];
    }
}

TEST(ImagePyramidGeometry, SourcePixelTypeFollowsTheHostDepth) {
    // A zero-filled record installed as the module's global host record; SourcePixelType reads its
    // mode and depth.
    FilterRecord record{};
    hostRecord = &record;
    struct Case {
        int16_t mode;
        int32_t depth;
        PixelType expected;
    } cases[] = {
        {plugInModeRGBColor, 8, PixelType::PixelTypeRgba8},   {plugInModeGrayScale, 8, PixelType::PixelTypeRgba8},
        {plugInModeRGB48, 16, PixelType::PixelTypeRgba16},    {plugInModeGray16, 16, PixelType::PixelTypeRgba16},
        {plugInModeRGB96, 32, PixelType::PixelTypeRgbaFloat}, {plugInModeGray32, 32, PixelType::PixelTypeRgbaFloat},
    };
    for (const Case& c : cases) {
        record.imageMode = c.mode;
        record.depth = c.depth;
        EXPECT_EQ(SourcePixelType(), c.expected) << "mode " << c.mode;
    }
    // Clears the global again so no later test sees a pointer to this function's local record.
    hostRecord = nullptr;
}

}  // namespace
