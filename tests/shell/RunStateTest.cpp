// The run buffers, the row buffer, the host region of a pass and the saved host state.
#include <gtest/gtest.h>

#include "platform/MemoryRoutines.h"
#include "shell/HostRecordAccess.h"
#include "tests/shell/RecordFixture.h"

namespace {

using RunStateFixture = LockedBlocksFixture;

TEST_F(RunStateFixture, RowBufferSizeAtPrepare) {
    struct Case {
        int32_t width, height, bytes;
    } cases[] = {
        {100, 50, 158976},        // 3 x (100 + 728) rows wins
        {2000, 10, 523776},       // 3 x 2728 = 8184 rows
        {1, 1, 139968},           // 3 x 729 = 2187 rows
        {10, 20000, 2560512},     // 2 x (20000 + 4) rows wins over 3 x 738
        {2000000, 2000000, 384139776},  // the largest layer the module takes
    };
    UseBigDocument();
    for (const Case& c : cases) {
        big.filterRect32 = VRect{7, 3, 7 + c.height, 3 + c.width};
        record.bufferSpace = 99;
        StoreFilterRect(data.get());
        SetDefaultBufferSizes(data.get());
        EXPECT_EQ(data->rowBufferSize, c.bytes) << c.width << " x " << c.height;
        EXPECT_EQ(data->storedFilterRect, big.filterRect32);
        EXPECT_EQ(workingRect, big.filterRect32);
        EXPECT_EQ(record.bufferSpace, 0);
    }
}

TEST_F(RunStateFixture, RunBufferFailures) {
    // Blocks in order: row buffer, three scratch buffers, work block. Nothing reads the
    // second and third scratch buffers, so only the others count.
    struct Case {
        int failAt;
        bool ok;
    } cases[] = {{-1, true}, {0, false}, {1, false}, {2, true}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        result = 0;
        failedStep = 0;
        record.inRect = Rect16{1, 2, 3, 4};
        record.outRect = record.maskRect = record.inRect;
        data->rowBufferSize = 1000;
        if (c.failAt >= 0) InjectBlockAllocFailures(1, c.failAt);
        bool ok = AllocateRunBuffers(data.get());
        InjectBlockAllocFailures(0);
        EXPECT_EQ(ok, c.ok) << "failing block " << c.failAt;
        if (ok) {
            EXPECT_EQ(result, 0);
            EXPECT_NE(data->rowBuffer, nullptr);
            EXPECT_EQ(record.inRect.bottom, 3);
            EndRun(data.get());
        } else {
            EXPECT_EQ(result, ResultRunBuffersFailed) << "failing block " << c.failAt;
            EXPECT_EQ(failedStep, StepCodeRunBuffersAlloc);
            EXPECT_EQ(record.inRect.bottom, 0);
            EXPECT_EQ(record.outRect.right, 0);
            EXPECT_EQ(record.maskRect.bottom, 0);
        }
        // Everything allocated is freed either way (the sanitizer build checks for leaks).
        EXPECT_EQ(data->rowBuffer, nullptr);
        EXPECT_EQ(data->workBlock, nullptr);
        for (void* scratch : data->scratchBuffers) EXPECT_EQ(scratch, nullptr);
    }
}

TEST_F(RunStateFixture, EndRunTwiceFreesNothingMore) {
    data->rowBufferSize = 64;
    ASSERT_TRUE(AllocateRunBuffers(data.get()));
    EndRun(data.get());
    EndRun(data.get());
    EXPECT_EQ(data->rowBuffer, nullptr);
    EXPECT_EQ(data->sourceImage.tileTable, nullptr);
}

TEST_F(RunStateFixture, RowBufferGrowsOnlyWhenTooSmall) {
    record.filterRect = Rect16{0, 0, 10, 100};  // (100 + 4) x 64 = 6656 bytes needed
    // With the next heap block refused, a step that grows the buffer fails and one that keeps
    // it does not notice.
    struct Case {
        int32_t size;
        bool refuse;
        bool grows;
    } cases[] = {
        {6656, true, false}, {7000, true, false}, {6655, true, true}, {100, true, true}, {100, false, true},
    };
    for (const Case& c : cases) {
        result = 0;
        failedStep = 0;
        data->rowBufferSize = c.size;
        data->rowBuffer = AllocBlock(static_cast<size_t>(c.size), nullptr, nullptr);
        if (c.refuse) InjectBlockAllocFailures(1);
        EnsureRowBuffer(data.get());
        InjectBlockAllocFailures(0);
        bool failed = c.refuse && c.grows;
        EXPECT_EQ(data->rowBufferSize, c.grows ? 6656 : c.size) << "size " << c.size;
        EXPECT_EQ(data->rowBuffer != nullptr, !failed) << "size " << c.size;
        EXPECT_EQ(result, failed ? userCanceledErr : 0) << "size " << c.size;
        EXPECT_EQ(failedStep, failed ? StepCodeRowBufferAlloc : 0) << "size " << c.size;
        FreeAndClear(&data->rowBuffer);
    }
    // The step works on the filter rectangle.
    EXPECT_EQ(workingRect, (VRect{0, 0, 10, 100}));
    EXPECT_EQ(record.outRect.right, 100);
}

TEST_F(RunStateFixture, HostRegionOfAPass) {
    record.filterRect = Rect16{10, 20, 60, 220};
    const VRect filter{10, 20, 60, 220};
    struct Case {
        bool haveMask, maskWanted;
        VRect expectedMask;
    } cases[] = {
        {false, false, VRect{10, 20, 11, 21}},
        {true, false, VRect{10, 20, 11, 21}},
        {false, true, VRect{10, 20, 11, 21}},
        {true, true, filter},
    };
    for (const Case& c : cases) {
        record.haveMask = c.haveMask;
        data->maskWanted = c.maskWanted;
        UseFilterRect(data.get());
        EXPECT_EQ(HostMaskRect(), c.expectedMask) << c.haveMask << c.maskWanted;
        EXPECT_EQ(HostInRect(), filter);
        EXPECT_EQ(HostOutRect(), filter);
        EXPECT_EQ(data->maskBandFirst, c.expectedMask.top - 10);
        EXPECT_EQ(data->maskBandLast, c.expectedMask.bottom - 11);
        EXPECT_EQ(data->inBandFirst, 0);
        EXPECT_EQ(data->inBandLast, 49);
    }
    EXPECT_EQ(data->workingWidth, 200);
    EXPECT_EQ(data->workingHeight, 50);
    EXPECT_EQ(data->workingBox.lastRow, 49);
    EXPECT_EQ(data->workingBox.lastColumn, 199);
    EXPECT_EQ(parameters->samplingFactor, 1);
    EXPECT_EQ(record.inHiPlane, 3);
    EXPECT_EQ(record.outHiPlane, 3);
    EXPECT_EQ(record.inputRate, 65536);
    EXPECT_EQ(record.inputPadding, -1);
    EXPECT_EQ(record.maskPadding, -1);
}

TEST_F(RunStateFixture, RestoreGivesBackTheExactHostState) {
    UseBigDocument();
    big.filterRect32 = VRect{0, 0, 40000, 50000};
    big.inRect32 = VRect{1, 2, 3, 4};
    big.outRect32 = VRect{5, 6, 7, 8};
    big.maskRect32 = VRect{9, 10, 11, 12};
    parameters->samplingFactor = 4;
    parameters->regionOffsetX = 17;
    parameters->regionOffsetY = -3;
    parameters->runMode = RunModePreview;
    SavedHostState saved;
    SaveHostState(&saved);

    parameters->runMode = RunModeHost;
    UseFilterRect(data.get());
    ResetPassRegion(data.get());
    EXPECT_EQ(big.inRect32, big.filterRect32);
    EXPECT_EQ(parameters->regionOffsetX, 0);

    RestoreHostState(saved);
    EXPECT_EQ(big.inRect32, (VRect{1, 2, 3, 4}));
    EXPECT_EQ(big.outRect32, (VRect{5, 6, 7, 8}));
    EXPECT_EQ(big.maskRect32, (VRect{9, 10, 11, 12}));
    EXPECT_EQ(parameters->samplingFactor, 4);
    EXPECT_EQ(parameters->regionOffsetX, 17);
    EXPECT_EQ(parameters->regionOffsetY, -3);
    EXPECT_EQ(parameters->runMode, RunModePreview);
}

TEST_F(RunStateFixture, PrepareInitialisers) {
    parameters->progressPhase = 7;
    parameters->progressPhaseCount = 0;
    parameters->blendMode = 12;
    parameters->runMode = RunModeRenderOnly;
    parameters->samplingFactor = 3;
    aboutBoxOpen = 1;
    InitRunAtPrepare();
    ResetRunStateAtPrepare(data.get());
    EXPECT_EQ(parameters->progressPhase, -1);
    EXPECT_EQ(parameters->progressPhaseCount, 1);
    EXPECT_EQ(parameters->blendMode, 1u);
    EXPECT_EQ(parameters->runMode, RunModeHost);
    EXPECT_EQ(parameters->samplingFactor, 1);
    EXPECT_EQ(aboutBoxOpen, 0);
}

}  // namespace
