// The row-buffer words and the mask bytes of the current run's PluginData.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/jobs/TilePlan.h"
#include "extras/RunRecordAccessors.h"
#include "platform/MemoryRoutines.h"
#include "shell/OutputComposition.h"
#include "tests/shell/RecordFixture.h"

namespace {

using AccessorFixture = LockedBlocksFixture;

TEST_F(AccessorFixture, RowBufferWordsStayInsideTheBuffer) {
    // Two whole records and part of a third: the part is no record.
    data->rowBufferSize = 2 * RowBufferRecordSize + 30;
    data->rowBuffer = AllocPlain(static_cast<size_t>(data->rowBufferSize));
    std::memset(data->rowBuffer, 0x5A, static_cast<size_t>(data->rowBufferSize));

    SetRowBufferWord(0, 1234);
    SetRowBufferWord(1, -2);
    SetRowBufferWord(2, 99);  // would end past the buffer
    SetRowBufferWord(-1, 99);
    EXPECT_EQ(GetRowBufferWord(0), 1234);
    EXPECT_EQ(GetRowBufferWord(1), -2);
    struct Case {
        int32_t i;
    } outside[] = {{-1}, {2}, {3}, {INT32_MAX}, {INT32_MIN}};
    for (const Case& c : outside) EXPECT_EQ(GetRowBufferWord(c.i), 0) << c.i;
    // Only the first word of each record changed.
    const auto* bytes = static_cast<const uint8_t*>(data->rowBuffer);
    EXPECT_EQ(bytes[2], 0x5A);
    EXPECT_EQ(bytes[RowBufferRecordSize + 2], 0x5A);
    for (int32_t b = 2 * RowBufferRecordSize; b < data->rowBufferSize; ++b) ASSERT_EQ(bytes[b], 0x5A) << b;
}

TEST_F(AccessorFixture, RowBufferWordsWithoutABuffer) {
    data->rowBuffer = nullptr;
    data->rowBufferSize = 10 * RowBufferRecordSize;
    SetRowBufferWord(0, 5);
    EXPECT_EQ(GetRowBufferWord(0), 0);
    pluginData = nullptr;
    SetRowBufferWord(0, 5);
    EXPECT_EQ(GetRowBufferWord(0), 0);
}

struct MaskFixture : LockedBlocksFixture {
    JobTemplate jobTemplate{};
    std::vector<uint8_t> mask;
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        // A working box of 10 columns and rows 2..5.
        data->workingBox = WorkingBox{2, 5, 0, 9};
        jobTemplate.plan.jobTile = VRect{0, 0, 8, 12};
        mask.resize(8 * 12);
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 37 % 256);
    }
    void GiveMask() {
        record.haveMask = 1;
        record.maskData = mask.data();
        record.maskRowBytes = 12;
        jobTemplate.pixelFormat.hasMask = 1;
        jobTemplate.pixelFormat.maskData = mask.data();
        jobTemplate.pixelFormat.maskRowBytes = 12;
    }
};

TEST_F(MaskFixture, WithoutAMaskInsideIsFullyCovered) {
    struct Case {
        int32_t x, y;
        uint8_t value;
    } cases[] = {{0, 2, 255}, {9, 5, 255}, {4, 3, 255}, {-1, 3, 0}, {10, 3, 0}, {4, 1, 0}, {4, 6, 0}};
    for (const Case& c : cases) EXPECT_EQ(MaskByteAt(c.x, c.y, &jobTemplate), c.value) << c.x << ", " << c.y;
    // A flag without data is no mask either.
    record.haveMask = 1;
    EXPECT_EQ(MaskByteAt(4, 3, &jobTemplate), 255);
}

TEST_F(MaskFixture, WithAMaskTheSelectionAsBytes) {
    GiveMask();
    for (int32_t y = 2; y <= 5; ++y) {
        for (int32_t x = 0; x <= 9; ++x) {
            const float value = ReadMaskValue(x, y, &jobTemplate);
            EXPECT_EQ(MaskByteAt(x, y, &jobTemplate), static_cast<int>(std::trunc(value * 255.0f)))
                << x << ", " << y;
        }
    }
    mask[3 * 12 + 4] = 255;
    mask[3 * 12 + 5] = 0;
    EXPECT_EQ(MaskByteAt(4, 3, &jobTemplate), 255);
    EXPECT_EQ(MaskByteAt(5, 3, &jobTemplate), 0);
    EXPECT_EQ(MaskByteAt(10, 3, &jobTemplate), 0);
    EXPECT_EQ(MaskByteAt(4, 6, &jobTemplate), 0);
}

}  // namespace
