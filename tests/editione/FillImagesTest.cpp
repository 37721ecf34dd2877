// The release of edition E's images.
#include <gtest/gtest.h>

#include "engine/render/EditionHooks.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"
#include "tests/editione/LayerFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

using FillSlots = FillSlotsFixture;

// The test fills all four slots of the fixture's block, the gray opacity mask as well as the three
// float planes, and expects one release to empty every one of them.
TEST_F(FillSlots, ReleaseFreesEverySlotAndIsHarmlessTwice) {
    block.opacityMask = CreateImagePyramid(4, 4, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
    block.fillFieldX = CreateImagePyramid(4, 4, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
    block.fillFieldY = CreateImagePyramid(4, 4, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
    block.fillFieldSpare = CreateImagePyramid(4, 4, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.opacityMask, nullptr);
    EXPECT_EQ(block.fillFieldX, nullptr);
    EXPECT_EQ(block.fillFieldY, nullptr);
    EXPECT_EQ(block.fillFieldSpare, nullptr);
    // Every slot is already null here, so this second call must find nothing left to free.
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.fillFieldX, nullptr);
    // Some slots empty.
    block.fillFieldY = CreateImagePyramid(2, 2, PixelType::PixelTypeGrayFloat, TapEdgeMode::TapEdgeClamp, true);
    // This call has a mix of slots: only fillFieldY holds a pyramid, and the others are already
    // null.
    ReleaseFillImages(nullptr);
    EXPECT_EQ(block.fillFieldY, nullptr);
}

}  // namespace
