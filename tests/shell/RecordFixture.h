// A FilterRecord and the two host-kept blocks set up as the module globals of a call, for
// tests of the bridge's routines without a host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/EditionHooks.h"
#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

struct LockedBlocksFixture : ::testing::Test {
    FilterRecord record{};
    BigDocumentStruct big{};
    int16_t result = 0;
    intptr_t dataSlot = 0;
    std::unique_ptr<ParameterBlock> parameters = std::make_unique<ParameterBlock>();
    std::unique_ptr<PluginData> data = std::make_unique<PluginData>();

    static std::vector<std::pair<int32_t, int32_t>>& Reports() {
        static std::vector<std::pair<int32_t, int32_t>> reports;
        return reports;
    }
    static void TW_CDECL Progress(int32_t done, int32_t total) { Reports().emplace_back(done, total); }

    void SetUp() override {
        Reports().clear();
        record.progressProc = &Progress;
        record.planes = 4;
        record.imageMode = plugInModeRGBColor;
        record.depth = 8;
        record.filterCase = filterCaseEditableTransparencyNoSelection;
        hostRecord = &record;
        hostResult = &result;
        hostDataSlot = &dataSlot;
        parameterBlock = parameters.get();
        pluginData = data.get();
        *parameters = ParameterBlock{};
        parameters->progressPhase = -1;
        parameters->progressPhaseCount = 1;
        failedStep = 0;
        workingRect = VRect{0, 0, 0, 0};
    }
    void TearDown() override {
        EndRun(data.get());
        hostRecord = nullptr;
        hostResult = nullptr;
        hostDataSlot = nullptr;
        parameterBlock = nullptr;
        pluginData = nullptr;
    }
    // Uses the big-document block, as the entry point does when the host offers one.
    void UseBigDocument() {
        record.bigDocumentData = &big;
        big.PluginUsing32BitCoordinates = 1;
    }
};

// The kept records of a host run, for tests whose routines hand batches to the job runner: the
// shell's side of a batch asks the host whether the user cancelled (never), and a render job
// reads a sampling factor of 1. A test may fix the number of processors; the machine's own
// comes back when it ends.
struct JobBatchFixture : LockedBlocksFixture {
    static Boolean TW_CDECL NeverAbort() { return 0; }
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        record.abortProc = &NeverAbort;
        parameters->runMode = RunModeHost;
        parameters->samplingFactor = 1;
    }
    void TearDown() override {
        PlatformSetProcessorCountOverride(0);
        LockedBlocksFixture::TearDown();
    }
};

// A kept parameter block and a result word as the module globals of a call, without a host:
// for tests of an edition's analysis, its hooks and its fill slots. When the test ends the
// edition releases its fill images, and any image still in a slot is destroyed.
struct FillSlotsFixture : ::testing::Test {
    ParameterBlock block{};
    int16_t result = 0;
    void SetUp() override {
        parameterBlock = &block;
        hostResult = &result;
    }
    void TearDown() override {
        ReleaseFillImages(nullptr);
        for (ImagePyramid** slot : {&block.opacityMask, &block.fillFieldX, &block.fillFieldY}) DestroyImagePyramid(slot);
#if TW_HAS_FILL_FIELD_SPARE
        DestroyImagePyramid(&block.fillFieldSpare);
#endif
        parameterBlock = nullptr;
        hostResult = nullptr;
    }
};

inline bool operator==(const VRect& a, const VRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
inline std::ostream& operator<<(std::ostream& out, const VRect& r) {
    return out << "{" << r.top << ", " << r.left << ", " << r.bottom << ", " << r.right << "}";
}
