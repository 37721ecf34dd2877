// Allocation failures while an image is made: whatever fails (the record, the tile table, a
// block of tiles), everything allocated for the image is freed and no storage is left behind. The
// memory routines are intercepted at link time (--wrap), so any allocation can be made to fail.
#include <gtest/gtest.h>

#include "engine/pyramid/ImagePyramid.h"
#include "tests/common/MemoryWraps.h"

namespace {

using memory_wraps::blockCalls;
using memory_wraps::failAtCall;
using memory_wraps::failPlain;
using memory_wraps::liveBlocks;

struct AllocFailure : ::testing::Test {
    void SetUp() override {
        failAtCall = 0;
        blockCalls = 0;
        failPlain = false;
        liveBlocks = 0;
    }
};

// A 1000 x 1000 RGBA image: the tile table, then one block of tiles for each of its 11 levels.
TEST_F(AllocFailure, EveryFailureFreesWhatWasAllocated) {
    for (int failing : {1, 2, 3, 5, 6, 12}) {
        SCOPED_TRACE(testing::Message() << "failing block call " << failing);
        blockCalls = 0;
        failAtCall = failing;
        EXPECT_EQ(CreateImagePyramid(1000, 1000, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false), nullptr);
        EXPECT_EQ(liveBlocks, 0);

        ImagePyramid embedded{};
        ConstructImagePyramid(&embedded);
        blockCalls = 0;
        EXPECT_FALSE(InitImagePyramid(&embedded, 1000, 1000, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
        EXPECT_EQ(embedded.tileTable, nullptr);
        EXPECT_EQ(embedded.tileCount, 0);
        EXPECT_EQ(liveBlocks, 0);

        // The record can be initialised again once memory is there.
        failAtCall = 0;
        ASSERT_TRUE(InitImagePyramid(&embedded, 1000, 1000, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false));
        EXPECT_EQ(liveBlocks, 12);
        ReleaseImagePyramid(&embedded);
        EXPECT_EQ(liveBlocks, 0);
    }
    // The coarsest level is the 12th block: one more call would succeed.
    blockCalls = 0;
    failAtCall = 13;
    ImagePyramid* image = CreateImagePyramid(1000, 1000, PixelType::PixelTypeRgba8, TapEdgeMode::TapEdgeClamp, false);
    ASSERT_NE(image, nullptr);
    DestroyImagePyramid(&image);
    EXPECT_EQ(liveBlocks, 0);
}

TEST_F(AllocFailure, RecordAllocationFails) {
    failPlain = true;
    EXPECT_EQ(CreateImagePyramid(10, 10, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true), nullptr);
    EXPECT_EQ(blockCalls, 0);
    EXPECT_EQ(liveBlocks, 0);
}

}  // namespace
