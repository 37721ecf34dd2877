// The one-row host region, the restore by run mode, the throttled progress, the ParameterBlock
// made on demand, the alert, the openers and the predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "extras/HostFramework.h"
#include "extras/RunStateGlue.h"
#include "platform/Platform.h"
#include "resources/ModuleResources.h"
#include "shell/HostRecordAccess.h"
#include "platform/MemoryRoutines.h"
#include "tests/extras/HostFixture.h"
#include "tests/shell/RecordFixture.h"

namespace {

struct RowFixture : LockedBlocksFixture {
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        UseBigDocument();
        big.filterRect32 = VRect{2, 4, 50, 100};
        data->storedFilterRect = VRect{5, 6, 45, 96};
        workingRect = VRect{10, 20, 30, 60};
        data->maskWanted = 1;
    }
};

TEST_F(RowFixture, RowOfTheWorkingRectangle) {
    struct Case {
        int32_t bandRow, row;
    } cases[] = {{-3, 0}, {0, 0}, {5, 5}, {19, 19}, {20, 19}, {INT32_MAX, 19}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        data->bandRow = c.bandRow;
        ConfigureHostRow(data.get());
        const VRect row{10 + c.row, 20, 11 + c.row, 60};
        EXPECT_EQ(HostInRect(), row) << c.bandRow;
        EXPECT_EQ(HostOutRect(), row) << c.bandRow;
        EXPECT_EQ(data->inBandFirst, c.row);
        EXPECT_EQ(data->inBandLast, c.row);
        EXPECT_EQ(workingRect, (VRect{10, 20, 30, 60}));
        EXPECT_EQ(data->workingHeight, 20);
        EXPECT_EQ(parameters->samplingFactor, 1);
    }
    EXPECT_EQ(record.inputPadding, -1);
    EXPECT_EQ(record.inHiPlane, record.planes - 1);
    EXPECT_EQ(record.inputRate, 1 << 16);
}

TEST_F(RowFixture, MaskRectangleAndBandLimits) {
    struct Case {
        const char* what;
        bool haveMask, maskWanted;
        uint32_t runMode;
        VRect working, mask;
        int32_t maskFirst, maskLast;
    } cases[] = {
        {"selection", true, true, RunModeHost, {10, 20, 30, 60}, {10, 20, 30, 60}, 0, 19},
        {"no selection", false, true, RunModeHost, {10, 20, 30, 60}, {2, 4, 3, 5}, 0, 0},
        {"selection not wanted", true, false, RunModeHost, {10, 20, 30, 60}, {2, 4, 3, 5}, 0, 19},
        {"render only", true, true, RunModeRenderOnly, {10, 20, 30, 60}, {5, 6, 5, 6}, 0, 19},
        {"render only, no selection", false, false, RunModeRenderOnly, {10, 20, 30, 60}, {5, 6, 5, 6}, 0, 0},
        {"preview", true, true, RunModePreview, {10, 20, 30, 60}, {10, 20, 30, 60}, 0, 19},
        {"no rows", true, true, RunModeHost, {10, 20, 10, 60}, {10, 20, 11, 60}, 0, 0},
    };
    for (const Case& c : cases) {
        record.haveMask = c.haveMask;
        data->maskWanted = c.maskWanted;
        parameters->runMode = c.runMode;
        workingRect = c.working;
        data->bandRow = 3;
        ConfigureHostRow(data.get());
        EXPECT_EQ(HostMaskRect(), c.mask) << c.what;
        EXPECT_EQ(data->maskBandFirst, c.maskFirst) << c.what;
        EXPECT_EQ(data->maskBandLast, c.maskLast) << c.what;
    }
}

TEST_F(RowFixture, RestoreByRunMode) {
    SavedHostState state{};
    state.inRect = VRect{12, 0, 40, 10};
    state.outRect = VRect{13, 0, 41, 10};
    state.maskRect = VRect{14, 0, 42, 10};
    SetWorkingSize(data.get(), VRect{0, 0, 25, 10}, 1);

    parameters->runMode = RunModePreview;
    RestoreHostRectsForMode(state, data.get());
    EXPECT_EQ(HostInRect(), state.inRect);
    EXPECT_EQ(HostOutRect(), state.outRect);
    EXPECT_EQ(HostMaskRect(), state.maskRect);
    EXPECT_EQ(data->maskBandFirst, 0);
    EXPECT_EQ(data->inBandFirst, 0);
    EXPECT_EQ(data->maskBandLast, 24);
    EXPECT_EQ(data->inBandLast, 24);

    for (uint32_t mode : {RunModeHost, RunModeRenderOnly}) {
        parameters->runMode = mode;
        RestoreHostRectsForMode(state, data.get());
        // Relative to the filter rectangle's top (2).
        EXPECT_EQ(data->inBandFirst, 10) << mode;
        EXPECT_EQ(data->inBandLast, 37) << mode;
        EXPECT_EQ(data->maskBandFirst, 12) << mode;
        EXPECT_EQ(data->maskBandLast, 39) << mode;
    }
    // Directly, over the limits the last restore left: every row of the working box, counted
    // from the working rectangle's top, not the document's.
    SetWorkingSize(data.get(), VRect{7, 3, 38, 13}, 1);
    BandLimitsToWorkingRows(data.get());
    EXPECT_EQ(data->maskBandFirst, 0);
    EXPECT_EQ(data->inBandFirst, 0);
    EXPECT_EQ(data->maskBandLast, 30);
    EXPECT_EQ(data->inBandLast, 30);

    SetWorkingRectToFilterRect();
    EXPECT_EQ(workingRect, big.filterRect32);
}

struct ProgressFixture : LockedBlocksFixture {
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        data->rowBufferSize = 64;
        ASSERT_TRUE(AllocateRunBuffers(data.get()));
        parameters->runMode = RunModeHost;
    }
    int32_t Word(int i) {
        int32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(data->workBlock) + 4 * i, 4);
        return v;
    }
    void SetWord(int i, int32_t v) { std::memcpy(static_cast<uint8_t*>(data->workBlock) + 4 * i, &v, 4); }
    std::vector<int32_t> ReportedDone() {
        std::vector<int32_t> done;
        for (auto& r : Reports()) done.push_back(r.first - 1);  // the bridge reports done + 1
        return done;
    }
};

TEST_F(ProgressFixture, WorkBlockStartsZeroed) {
    for (int i = 0; i < WorkBlockSize / 4; ++i) EXPECT_EQ(Word(i), 0) << i;
}

TEST_F(ProgressFixture, ReportsEverySixteenthCallAndOnJumps) {
    for (int32_t done = 0; done <= 20; ++done) ReportProgressThrottled(nullptr, done, 100);
    EXPECT_EQ(ReportedDone(), (std::vector<int32_t>{0, 16}));
    EXPECT_EQ(Word(4), 20);

    Reports().clear();
    ReportProgressThrottled(nullptr, 3, 100);  // one after 20: a step back is no jump
    ReportProgressThrottled(nullptr, 9, 100);
    ReportProgressThrottled(nullptr, 10, 100);
    EXPECT_EQ(ReportedDone(), (std::vector<int32_t>{9}));
    EXPECT_EQ(Reports().back().second, 100);

    // The difference does not overflow.
    Reports().clear();
    SetWord(4, INT32_MIN);
    SetWord(3, 7);
    ReportProgressThrottled(nullptr, INT32_MAX - 1, 100);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ProgressFixture, OutsideHostRunsNothingChanges) {
    SetWord(3, 5);
    SetWord(4, 8);
    for (uint32_t mode : {RunModePreview, RunModeRenderOnly}) {
        parameters->runMode = mode;
        ReportProgressThrottled(nullptr, 0, 10);
        ReportProgressThrottled(nullptr, 50, 10);
        EXPECT_EQ(Word(3), 5);
        EXPECT_EQ(Word(4), 8);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ProgressFixture, WithoutAWorkBlockEveryCallReports) {
    FreeRunBuffers(data.get());
    for (int32_t done = 1; done <= 3; ++done) ReportProgressThrottled(nullptr, done, 10);
    ReportProgressOf(nullptr, 7, 10);
    EXPECT_EQ(ReportedDone(), (std::vector<int32_t>{1, 2, 3, 7}));
}

using EnsureFixture = LockedBlocksFixture;

TEST_F(EnsureFixture, NothingToMakeOrNoHostToMakeIt) {
    char byte = 0;
    record.parameters = nullptr;
    EnsureParameterBlock(0);
    EXPECT_EQ(Handle{record.parameters}, nullptr);
    EXPECT_EQ(result, 0);
    record.parameters = reinterpret_cast<Handle>(&byte);
    EnsureParameterBlock(1);
    EXPECT_EQ(Handle{record.parameters}, reinterpret_cast<Handle>(&byte));
    EXPECT_EQ(result, 0);
    // This record has no handle callbacks: the block cannot be made.
    record.parameters = nullptr;
    EnsureParameterBlock(1);
    EXPECT_EQ(Handle{record.parameters}, nullptr);
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(failedStep, StepCodeParameterHandleAlloc);
}

using EnsureThroughHost = HostFixture;

TEST_F(EnsureThroughHost, MadeByTheHostAndCleanAtTheNextLock) {
    EnsureParameterBlock(1);
    Handle made = host->Record().parameters;
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(host->IsLiveHandle(made));
    ASSERT_EQ(host->log.handleCalls.size(), 1u);
    EXPECT_EQ(host->log.handleCalls[0].kind, HandleCallKind::New);
    EXPECT_EQ(host->log.handleCalls[0].size, static_cast<int32_t>(sizeof(ParameterBlock)));
    std::memset(*made, 0xCD, sizeof(ParameterBlock));  // whatever the host's memory held

    // A whole run on it: the first lock gives the block its clean state.
    EXPECT_EQ(host->RunFilter(), 0);
    EXPECT_EQ(Handle{host->Record().parameters}, made);
    EXPECT_TRUE(OnlyHostHandlesLocked());
    for (const HandleCall& c : host->log.handleCalls) EXPECT_TRUE(c.ok);
}

TEST_F(EnsureThroughHost, PreparedAtOnceWhenTheDataBlockIsLocked) {
    Handle data = CreatePluginData();
    pluginData = reinterpret_cast<PluginData*>(LockHostHandle(data));
    ASSERT_NE(pluginData, nullptr);
    EnsureParameterBlock(1);
    ASSERT_NE(parameterBlock, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(parameterBlock), *host->Record().parameters);
    EXPECT_EQ(parameterBlock->blendMode, 1u);
    EXPECT_EQ(parameterBlock->samplingFactor, 1);
    EXPECT_EQ(parameterBlock->runMode, RunModeHost);
    EXPECT_EQ(parameterBlock->progressPhase, -1);
    EXPECT_EQ(parameterBlock->opacityMask, nullptr);
    EXPECT_EQ(result, 0);
    UnlockPluginBlocks();
    EXPECT_FALSE(host->IsLocked(host->Record().parameters));
    EXPECT_TRUE(OnlyHostHandlesLocked());
}

TEST_F(EnsureThroughHost, HostMakesNoHandle) {
    host->faults.newProc = CallFault{1, 1};
    EnsureParameterBlock(1);
    EXPECT_EQ(Handle{host->Record().parameters}, nullptr);
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(failedStep, StepCodeParameterHandleAlloc);
}

std::vector<std::string> opened;
void NoteAddress(const char* address) { opened.emplace_back(address); }
std::vector<std::string> dialogs;
void NoteDialog(const char* name) { dialogs.emplace_back(name); }

struct OpenerFixture : ::testing::Test {
    void SetUp() override {
        opened.clear();
        dialogs.clear();
        PlatformSetWebAddressObserver(&NoteAddress);
        PlatformSetDialogObserver(&NoteDialog);
    }
    void TearDown() override {
        PlatformSetWebAddressObserver(nullptr);
        PlatformSetDialogObserver(nullptr);
    }
};

// Windows would start a browser: there only the texts that open nothing are tried.
#ifndef _WIN32
TEST_F(OpenerFixture, OpenAddressFromTheNinthByte) {
    EXPECT_EQ(OpenAddress("12345678https://a.example/"), PlatformWebOpenStarted);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example/"}));
}
#endif

TEST_F(OpenerFixture, ShortTextsOpenNothing) {
    struct Case {
        const char* text;
    } shortTexts[] = {{""}, {"1"}, {"1234567"}};
    for (const Case& c : shortTexts) {
        // Exactly as long as the text, so that a read past it is caught.
        std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(OpenAddress(text.data()), 2) << c.text;
    }
    EXPECT_EQ(OpenAddress(nullptr), 2);
    EXPECT_TRUE(opened.empty());
}

// On Windows the alert is checked on a desktop (scripts/check-about-box-wine.sh).
#ifndef _WIN32
TEST_F(OpenerFixture, SecondPageAndMemoryAlert) {
    OpenMakerSecondPage();
    EXPECT_EQ(opened, (std::vector<std::string>{TW_WEB_SECOND_PAGE}));
    EXPECT_EQ(std::string(TW_WEB_SECOND_PAGE).rfind("https://", 0), 0u);
    EXPECT_EQ(ShowMemoryAlert(), TW_CONTROL_ALERT_BUTTON);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"NOT_ENOUGH_MEMORY"}));
}
#endif

OSErr TW_CDECL Advance() { return noErr; }

using PredicateFixture = LockedBlocksFixture;

TEST_F(PredicateFixture, HostPredicates) {
    record.hostSig = MakeOSType('A', 'f', 'f', 'P');
    EXPECT_TRUE(IsAffpHost());
    record.hostSig = PhotoshopSignature;
    EXPECT_FALSE(IsAffpHost());
    record.samplingSupport = 0;
    EXPECT_FALSE(HostSupportsSampling());
    record.samplingSupport = 2;
    EXPECT_TRUE(HostSupportsSampling());
    struct Case {
        bool advance, display, can;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        record.advanceState = c.advance ? &Advance : nullptr;
        record.displayPixels = c.display ? reinterpret_cast<GenericProcPtr>(&Advance) : nullptr;
        EXPECT_EQ(CanDisplayPixels(), c.can);
        EXPECT_EQ(HasAdvanceStateAlt(), c.advance);
    }
}

TEST(RunStateGlue, ValuePredicatesAndConstants) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(IsNaNFloat(std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(IsNaNFloat(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(IsNaNFloat(1.0f));
    EXPECT_FALSE(IsInfinite(nan));
    EXPECT_TRUE(IsInfinite(inf));
    EXPECT_TRUE(IsInfinite(-inf));
    EXPECT_FALSE(IsInfinite(1e308));
    EXPECT_TRUE(IsNonZero(-1));
    EXPECT_FALSE(IsNonZero(0));
    EXPECT_FALSE(ReturnFalse());
    EXPECT_TRUE(ReturnTrue());
    EXPECT_EQ(ReturnZero(), 0);
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ZeroBytes(bytes + 1, 4);
    EXPECT_EQ(std::memcmp(bytes, "\x01\0\0\0\0\x06", 6), 0);
    ZeroBytes(bytes, -5);
    ZeroBytes(nullptr, 5);
    EXPECT_EQ(bytes[0], 1);
}

}  // namespace
