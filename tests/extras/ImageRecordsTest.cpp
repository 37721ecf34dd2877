// Counts, comparisons, copies, swaps and initialisers of the ImagePyramid record.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/pyramid/PixelAccess.h"
#include "extras/ImageRecords.h"
#include "engine/pyramid/ImagePyramid.h"

namespace {

ImagePtr Make(int32_t w, int32_t h, PixelType type, bool framed = false) {
    return ImagePtr(CreateImagePyramid(w, h, type, TapEdgeMode::TapEdgeClamp, framed));
}

// Every pixel of every level of a gray-8 image gets a value from its position and a seed.
void Paint(ImagePyramid* image, int32_t seed) {
    for (int32_t k = 0; k <= image->lastLevel; ++k)
        for (int32_t y = 0; y < image->levelHeight[k]; ++y)
            for (int32_t x = 0; x < image->levelWidth[k]; ++x) SetTexelU8(x, y, image, k, (x * 7 + y * 13 + k + seed) & 255);
}
bool Painted(const ImagePyramid* image, int32_t seed) {
    for (int32_t k = 0; k <= image->lastLevel; ++k)
        for (int32_t y = 0; y < image->levelHeight[k]; ++y)
            for (int32_t x = 0; x < image->levelWidth[k]; ++x)
                if (GetTexelU8(x, y, image, k) != ((x * 7 + y * 13 + k + seed) & 255)) return false;
    return true;
}

TEST(ImageRecords, PixelCountsAreSixtyFourBit) {
    const VRect huge{0, 0, 2000000, 2000000};
    int64_t expected = 0;
    for (int32_t k = 0; k < 20; ++k) {
        int32_t w = 0, h = 0;
        LevelSize(2000000, 2000000, k, &w, &h);
        expected += int64_t{w} * h;
    }
    EXPECT_GT(expected, int64_t{4000000000000});
    EXPECT_EQ(PyramidPixelsForLevels(huge, 20, false), expected);
    EXPECT_EQ(PyramidPixelsForLevels(huge, 30, false), expected);  // levels from 20 on count 0
    EXPECT_EQ(PyramidBytesForLevels(huge, 20, 16, false), expected * 16);
    EXPECT_EQ(LevelPixelCount(2000000, 2000000, 0), int64_t{4000000000000});
    EXPECT_EQ(LevelPixelCount(2000000, 2000000, 20), 0);
    EXPECT_EQ(CoarsestLevelOf(huge), 19);  // still above 1 x 1 at the twentieth level
}

TEST(ImageRecords, CountsAgreeWithTheEngine) {
    struct Case {
        int32_t w, h;
        PixelType type;
        bool framed;
    };
    const Case cases[] = {{1, 1, PixelType::PixelTypeRgba8, false},          {5, 5, PixelType::PixelTypeGray8, false},
                          {1000, 1, PixelType::PixelTypeRgba16, false},      {600, 1100, PixelType::PixelTypeRgba8, false},
                          {100, 100, PixelType::PixelTypeGrayFloat, true}, {3, 7, PixelType::PixelTypeRgbaFloat, false}};
    for (const Case& c : cases) {
        ImagePtr image = Make(c.w, c.h, c.type, c.framed);
        ASSERT_TRUE(image);
        const VRect rect{0, 0, c.h, c.w};
        EXPECT_EQ(CoarsestLevelOf(rect), image->lastLevel) << c.w << "x" << c.h;
        EXPECT_EQ(PyramidBytes(rect, BytesPerPixelFramed(c.type, c.framed), c.framed), image->totalBytes) << c.w;
        EXPECT_EQ(PyramidBytesForLevels(rect, image->lastLevel + 1, image->bytesPerPixel, c.framed), image->totalBytes);
        int64_t tileBytes = 0, tilePixels = 0;
        for (int32_t t = 0; t < image->tileCount; ++t) {
            tileBytes += TileByteCount(image.get(), t);
            tilePixels += TilePixelCount(image.get(), t);
            VRect r;
            TileRectOf(image.get(), t, &r);
            EXPECT_EQ(r.right - r.left, 512);
            EXPECT_EQ(r.bottom - r.top, image->tileTable[t].rows);
        }
        EXPECT_EQ(tileBytes, tilePixels * image->bytesPerPixel);
        for (int32_t k = 0; k <= image->lastLevel; ++k) {
            int32_t w = 0, h = 0;
            LevelSizeFramed(c.w, c.h, k, &w, &h, c.framed);
            EXPECT_EQ(w, image->levelWidth[k]);
            EXPECT_EQ(h, image->levelHeight[k]);
            EXPECT_EQ(LevelPixelCountFramed(c.w, c.h, k, c.framed), int64_t{w} * h);
            float fw = 0, fh = 0;
            LevelSizeAsFloats(VRect{10, 20, 10 + c.h, 20 + c.w}, k, &fw, &fh);
            EXPECT_EQ(fw, static_cast<float>(w - (c.framed ? 2 : 0)));
            EXPECT_EQ(fh, static_cast<float>(h - (c.framed ? 2 : 0)));
        }
        // Tiles the image does not have.
        EXPECT_EQ(TilePixelCount(image.get(), image->tileCount), 0);
        EXPECT_EQ(TileByteCount(image.get(), -1), 0);
        VRect none{1, 1, 1, 1};
        TileRectOf(image.get(), image->tileCount, &none);
        EXPECT_EQ(none.bottom, 0);
    }
}

TEST(ImageRecords, SmallRules) {
    const std::pair<int32_t, int32_t> odd[] = {{3, 4}, {2, 2}, {1, 1}, {5, 6}, {0, 0}, {4, 4}, {-3, -3}};
    for (const auto& c : odd) EXPECT_EQ(RoundOddUp(c.first), c.second) << c.first;
    EXPECT_EQ(PixelTypeForDepthCode(1), PixelType::PixelTypeGray8);
    EXPECT_EQ(PixelTypeForDepthCode(2), PixelType::PixelTypeGray16Raw);
    EXPECT_EQ(PixelTypeForDepthCode(8), PixelType::PixelTypeRgba8);
    EXPECT_EQ(BytesPerPixelFramed(PixelType::PixelTypeRgbaFloat, false), 16);
    EXPECT_EQ(BytesPerPixelFramed(PixelType::PixelTypeRgbaFloat, true), 4);

    ImagePtr image = Make(100, 100, PixelType::PixelTypeRgba8);
    image->footprintLevelLimit = 99;
    EXPECT_EQ(SetFootprintLevelLimit(image.get()), image->lastLevel - 3);
    image->lastLevel = 2;
    EXPECT_EQ(SetFootprintLevelLimit(image.get()), 0);
    image->lastLevel = CoarsestLevelOf(VRect{0, 0, 100, 100});
}

TEST(ImageRecords, Comparisons) {
    ImagePtr a = Make(40, 30, PixelType::PixelTypeRgba8), b = Make(40, 30, PixelType::PixelTypeRgba8);
    ImagePtr wider = Make(41, 30, PixelType::PixelTypeRgba8), deeper = Make(40, 30, PixelType::PixelTypeRgba16);
    EXPECT_TRUE(SameLayout(a.get(), b.get()));
    EXPECT_FALSE(SameLevel0Size(a.get(), wider.get()));
    EXPECT_TRUE(SameGeometry(a.get(), deeper.get()));
    EXPECT_FALSE(SameLayout(a.get(), deeper.get()));
    b->lastLevel -= 1;
    EXPECT_TRUE(SameLevel0Size(a.get(), b.get()));
    EXPECT_FALSE(SameGeometry(a.get(), b.get()));
    b->lastLevel += 1;
}

TEST(ImageRecords, SwapPixelsExchangesPixelsAndKeepsGeometry) {
    ImagePtr a = Make(600, 530, PixelType::PixelTypeGray8), b = Make(600, 530, PixelType::PixelTypeGray8);  // several tiles
    Paint(a.get(), 1);
    Paint(b.get(), 2);
    const int32_t widthA = a->levelWidth[3];
    SwapPixels(a.get(), b.get());
    EXPECT_TRUE(Painted(a.get(), 2));
    EXPECT_TRUE(Painted(b.get(), 1));
    EXPECT_EQ(a->levelWidth[3], widthA);
    // Different layouts: nothing moves.
    ImagePtr c = Make(600, 530, PixelType::PixelTypeRgba8);
    SwapPixels(a.get(), c.get());
    EXPECT_TRUE(Painted(a.get(), 2));
}

TEST(ImageRecords, CopyPixelsNeedsTheSameGeometryAndTotal) {
    ImagePtr a = Make(600, 530, PixelType::PixelTypeGray8), b = Make(600, 530, PixelType::PixelTypeGray8);
    Paint(a.get(), 5);
    a->buildState = PyramidState::PyramidStateBuilt;
    CopyPixelsSameGeometry(a.get(), b.get());
    EXPECT_TRUE(Painted(b.get(), 5));
    EXPECT_EQ(b->buildState, PyramidState::PyramidStateBuilt);

    ImagePtr c = Make(600, 530, PixelType::PixelTypeGray8);
    c->totalBytes += 1;  // totals differ: nothing is copied
    CopyPixelsSameGeometry(a.get(), c.get());
    EXPECT_EQ(GetTexelU8(3, 3, c.get(), 0), 0);
    EXPECT_EQ(c->buildState, PyramidState::PyramidStateEmpty);

    ImagePtr d = Make(600, 530, PixelType::PixelTypeGray16);
    CopyPixelsSameGeometry(a.get(), d.get());
    EXPECT_EQ(GetTexelU16(3, 3, d.get(), 0), 0);
}

TEST(ImageRecords, SwapTileTablesOnlyForEqualCounts) {
    ImagePtr a = Make(20, 20, PixelType::PixelTypeGray8), b = Make(20, 20, PixelType::PixelTypeGray8);
    SetTexelU8(1, 1, a.get(), 0, 77);
    TileEntry* tableA = a->tileTable;
    const int64_t idA = a->tileTableId;
    SwapTileTables(a.get(), b.get());
    EXPECT_EQ(b->tileTable, tableA);
    EXPECT_EQ(b->tileTableId, idA);
    EXPECT_EQ(GetTexelU8(1, 1, b.get(), 0), 77);

    ImagePtr big = Make(600, 600, PixelType::PixelTypeGray8);
    ASSERT_NE(big->tileCount, a->tileCount);
    TileEntry* tableBig = big->tileTable;
    SwapTileTables(a.get(), big.get());
    EXPECT_EQ(big->tileTable, tableBig);
}

TEST(ImageRecords, Initialisers) {
    ImagePyramid record;
    std::memset(&record, 0xAB, sizeof record);
    ResetTileFields(&record);
    EXPECT_EQ(record.tileCount, 0);
    EXPECT_EQ(record.tileTable, nullptr);
    EXPECT_EQ(record.tileTableId, 0);

    ImagePyramid other{};
    std::memset(&record, 0xCD, sizeof record);
    ConstructImagePyramidLike(&record, &other);
    EXPECT_EQ(record.tileTable, nullptr);
    EXPECT_EQ(record.lanczos.weights8[2][0], 1217);  // the Lanczos table is built

    std::memset(&record.lanczos, 0, sizeof record.lanczos);
    RebuildLanczosTable(&record);
    RebuildLanczosTable(nullptr);
    EXPECT_EQ(record.lanczos.weights8[2][0], 1217);

    ASSERT_TRUE(InitImagePyramidByDepth(&record, 9, 4, 1, TapEdgeMode::TapEdgeWrapBoth));
    EXPECT_EQ(record.pixelType, PixelType::PixelTypeGray8);
    EXPECT_EQ(record.tapEdgeMode, TapEdgeMode::TapEdgeWrapBoth);
    EXPECT_FALSE(record.framed);
    FreePyramidTiles(&record);
    ASSERT_TRUE(InitImagePyramidPlain(&record, 9, 4, PixelType::PixelTypeRgba16, TapEdgeMode::TapEdgeClamp));
    EXPECT_EQ(record.bytesPerPixel, 8);
    FreePyramidTiles(&record);
    ASSERT_TRUE(CreateFramedFloatPlaneInPlace(&record, 9, 4));
    EXPECT_EQ(record.pixelType, PixelType::PixelTypeGrayFloat);
    EXPECT_TRUE(record.framed);
    EXPECT_EQ(record.levelWidth[0], 11);
    EXPECT_EQ(GetFloat(10, 5, &record, 0), 0.0f);  // zero-filled
    FreePyramidTiles(&record);
    EXPECT_FALSE(InitImagePyramidPlain(&record, 0, 4, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp));
}

}  // namespace
