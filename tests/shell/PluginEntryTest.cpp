// The entry point through our host, in-process: selector sequences, the host's handle
// callbacks (with failures), the refusals of a start, the memory allowance, the empty
// rectangles of continue and the order of a run's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/FilterHost.h"
#include "platform/MemoryRoutines.h"
#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"
#include "shell/PendingSteps.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

std::vector<std::string> dialogs;
void NoteDialog(const char* name) { dialogs.emplace_back(name); }

// The run's placeholder steps, and what a test wants to do inside one.
std::vector<std::string> steps;
std::function<void(const std::string&)> insideStep;
void NoteStep(const char* step) {
    steps.emplace_back(step);
    if (insideStep) insideStep(step);
}

// The steps of a run that tell the observer while their components are not built yet, in
// the driver's order; built steps run without telling.
const std::vector<std::string> DriverStepOrder = {"LoadSource",    "BuildFillField",   "BuildOpacityMask",
                                               "RunRenderPass", "ReleaseFillImages"};
int DriverStepIndex(const std::string& step) {
    for (size_t i = 0; i < DriverStepOrder.size(); ++i)
        if (DriverStepOrder[i] == step) return static_cast<int>(i);
    return -1;
}
std::vector<std::string> DriverSteps(const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (const std::string& s : all)
        if (DriverStepIndex(s) >= 0) out.push_back(s);
    return out;
}
bool Observed(const std::string& step) {
    for (const std::string& s : steps)
        if (s == step) return true;
    return false;
}

bool SameRect(const VRect& a, const VRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
bool IsZeroRect(const VRect& r) { return SameRect(r, VRect{0, 0, 0, 0}); }
bool IsZeroRect(const Rect16& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

struct EntryFixture : ::testing::Test {
    HostDocument document = MakeHostDocument(40, 30, true, 8);
    std::unique_ptr<FilterHost> host;

    void SetUp() override {
        dialogs.clear();
        steps.clear();
        insideStep = nullptr;
        PlatformSetDialogObserver(&NoteDialog);
        SetPendingStepObserver(&NoteStep);
        MakeHost(HostSettings{});
    }
    void TearDown() override {
        FinishLeftRun();
        PlatformSetDialogObserver(nullptr);
        SetPendingStepObserver(nullptr);
        InjectBlockAllocFailures(0);
        insideStep = nullptr;
    }

    // A run a test leaves unfinished still frees its buffers.
    void FinishLeftRun() {
        if (host && host->Record().parameters && host->DataSlot() != 0) {
            host->faults = HostFaults{};
            host->CallSelector(filterSelectorFinish);
        }
    }

    FilterHost& MakeHost(const HostSettings& settings) {
        FinishLeftRun();
        host = std::make_unique<FilterHost>(document, settings);
        host->SetEntry(&PluginMain);
        host->PrepareRecord();
        return *host;
    }

    ParameterBlock* Parameters() {
        Handle h = host->Record().parameters;
        return h ? reinterpret_cast<ParameterBlock*>(*h) : nullptr;
    }
    PluginData* Data() {
        Handle h = reinterpret_cast<Handle>(host->DataSlot());
        return h ? reinterpret_cast<PluginData*>(*h) : nullptr;
    }

    // The handle callbacks of the log, as "NewP LockD! ..." (P: the ParameterBlock, D: the
    // data block, !: the call failed).
    std::string HandleTrace() {
        Handle p = host->Record().parameters;
        Handle d = reinterpret_cast<Handle>(host->DataSlot());
        std::string out;
        for (const HandleCall& c : host->log.handleCalls) {
            std::string call;
            switch (c.kind) {
                case HandleCallKind::New:
                    call = std::string("New") + (c.size == sizeof(ParameterBlock) ? "P" : "D");
                    break;
                case HandleCallKind::Lock: call = "Lock"; break;
                case HandleCallKind::Unlock: call = "Unlock"; break;
                default: call = "Other"; break;
            }
            if (c.kind != HandleCallKind::New) call += c.handle == p ? "P" : c.handle == d ? "D" : "?";
            if (!c.ok) call += "!";
            out += (out.empty() ? "" : " ") + call;
        }
        return out;
    }

    // One selector call: the handle trace of that call alone.
    std::string Call(int16_t selector, int16_t* result = nullptr) {
        host->log.handleCalls.clear();
        int16_t r = selector == filterSelectorAbout ? host->RunAbout() : host->CallSelector(selector);
        if (result) *result = r;
        return HandleTrace();
    }

    bool BlocksLockedByHost() {
        Handle p = host->Record().parameters;
        Handle d = reinterpret_cast<Handle>(host->DataSlot());
        return (p && host->IsLocked(p)) || (d && host->IsLocked(d));
    }
};

// Selector sequences: every call's handle callbacks and result.
TEST_F(EntryFixture, SelectorSequences) {
    const std::string created = "NewP NewD LockP LockD UnlockD UnlockP";
    const std::string locked = "LockP LockD UnlockD UnlockP";
    const std::string unlocked = "UnlockD UnlockP";
    struct Step {
        int16_t selector;
        std::string trace;
        int16_t result;
    };
    struct Case {
        const char* name;
        std::vector<Step> calls;
        std::vector<std::string> dialogs;
    } cases[] = {
        {"about alone", {{0, "", 0}}, {"ABOUTBOX"}},
        {"a whole run", {{1, created, 0}, {2, locked, 0}, {3, locked, 0}, {4, unlocked, 0}, {5, locked, 0}}, {}},
        {"a run without parameters", {{2, created, 0}, {3, locked, 0}, {5, locked, 0}}, {}},
        {"about between runs", {{1, created, 0}, {0, "", 0}, {2, locked, 0}}, {"ABOUTBOX"}},
        {"start, continue and finish without blocks",
         {{3, "", filterBadParameters}, {4, "", 0}, {5, "", filterBadParameters}},
         {}},
        {"unknown selectors", {{6, "", 0}, {1, created, 0}, {6, unlocked, 0}, {42, unlocked, 0}, {-2, unlocked, 0}}, {}},
    };
    for (const Case& c : cases) {
        MakeHost(HostSettings{});
        dialogs.clear();
        for (size_t i = 0; i < c.calls.size(); ++i) {
            const Step& s = c.calls[i];
            int16_t result = -1;
            EXPECT_EQ(Call(s.selector, &result), s.trace) << c.name << ", call " << i << " (selector " << s.selector << ")";
            EXPECT_EQ(result, s.result) << c.name << ", call " << i;
            EXPECT_FALSE(BlocksLockedByHost()) << c.name << ", call " << i;
        }
        EXPECT_EQ(dialogs, c.dialogs) << c.name;
        if (c.calls.size() == 1 && c.calls[0].selector == 0) {
            EXPECT_TRUE(host->Record().parameters == nullptr);
            EXPECT_EQ(host->DataSlot(), 0);
        }
    }
}

// About leaves the module's blocks alone, also those of a call that it interrupts.
TEST_F(EntryFixture, AboutKeepsTheBlocksOfTheCurrentCall) {
    ParameterBlock parameters{};
    PluginData data{};
    parameterBlock = &parameters;
    pluginData = &data;
    host->RunAbout();
    EXPECT_EQ(parameterBlock, &parameters);
    EXPECT_EQ(pluginData, &data);
    parameterBlock = nullptr;
    pluginData = nullptr;
}

TEST_F(EntryFixture, StartWithoutBlocksDoesNothingElse) {
    failedStep = 0;
    int16_t result = 0;
    EXPECT_EQ(Call(filterSelectorStart, &result), "");
    EXPECT_EQ(result, filterBadParameters);
    EXPECT_EQ(failedStep, StepCodeHandleMissing);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(host->log.progress.empty());
    EXPECT_EQ(host->log.advanceCalls, 0);
}

// The host's handle callbacks failing: result, step, the calls made, and which blocks the
// host keeps; a second call without failures creates only what is missing.
TEST_F(EntryFixture, HandleCallbackFailures) {
    struct Case {
        const char* name;
        int16_t selector;
        CallFault newFault, lockFault;
        int16_t step;
        std::string trace;
        bool parametersKept, dataKept;
        std::string retryTrace;
    } cases[] = {
        {"ParameterBlock not created", 1, {1, 1}, {}, StepCodeParameterBlockAlloc, "NewP! NewD UnlockD", false, true,
         "NewP LockP LockD UnlockD UnlockP"},
        {"data block not created", 1, {2, 1}, {}, StepCodeDataBlockAlloc, "NewP NewD! UnlockP", true, false,
         "NewD LockP LockD UnlockD UnlockP"},
        {"neither created", 1, {1, 2}, {}, StepCodeDataBlockAlloc, "NewP! NewD!", false, false,
         "NewP NewD LockP LockD UnlockD UnlockP"},
        {"ParameterBlock not locked", 1, {}, {1, 1}, StepCodeLockFailed, "NewP NewD LockP! LockD UnlockD UnlockP", true,
         true, "LockP LockD UnlockD UnlockP"},
        {"data block not locked", 1, {}, {2, 1}, StepCodeLockFailed, "NewP NewD LockP LockD! UnlockD UnlockP", true,
         true, "LockP LockD UnlockD UnlockP"},
        {"prepare: ParameterBlock not created", 2, {1, 1}, {}, StepCodeParameterBlockAlloc, "NewP! NewD UnlockD", false,
         true, "NewP LockP LockD UnlockD UnlockP"},
        {"prepare: data block not locked", 2, {}, {2, 1}, StepCodeLockFailed, "NewP NewD LockP LockD! UnlockD UnlockP",
         true, true, "LockP LockD UnlockD UnlockP"},
    };
    for (const Case& c : cases) {
        MakeHost(HostSettings{});
        host->faults.newProc = c.newFault;
        host->faults.lockProc = c.lockFault;
        failedStep = 0;
        steps.clear();
        int16_t result = 0;
        EXPECT_EQ(Call(c.selector, &result), c.trace) << c.name;
        EXPECT_EQ(result, memFullErr) << c.name;
        EXPECT_EQ(failedStep, c.step) << c.name;
        EXPECT_EQ(host->Record().parameters != nullptr, c.parametersKept) << c.name;
        EXPECT_EQ(host->DataSlot() != 0, c.dataKept) << c.name;
        EXPECT_FALSE(BlocksLockedByHost()) << c.name;
        EXPECT_TRUE(steps.empty()) << c.name;

        host->faults = HostFaults{};
        EXPECT_EQ(Call(c.selector, &result), c.retryTrace) << c.name << ", again";
        EXPECT_EQ(result, noErr) << c.name << ", again";
        EXPECT_EQ(host->LiveHandleCount(), 2u) << c.name;
    }
}

// A host without handle callbacks gets the failure of a host that could not create the
// blocks, not a crash.
TEST_F(EntryFixture, HostWithoutHandleCallbacks) {
    host->Record().handleProcs = nullptr;
    failedStep = 0;
    EXPECT_EQ(host->CallSelector(filterSelectorParameters), memFullErr);
    EXPECT_EQ(failedStep, StepCodeDataBlockAlloc);
    EXPECT_TRUE(host->Record().parameters == nullptr);
    EXPECT_EQ(host->CallSelector(filterSelectorStart), filterBadParameters);
    EXPECT_EQ(host->CallSelector(filterSelectorContinue), noErr);
}

TEST_F(EntryFixture, LockFailureAtStartAndFinish) {
    for (int16_t selector : {filterSelectorStart, filterSelectorFinish}) {
        MakeHost(HostSettings{});
        ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
        host->faults.lockProc = CallFault{host->log.lockCalls + 1, 1};
        steps.clear();
        int16_t result = 0;
        EXPECT_EQ(Call(selector, &result), "LockP! LockD UnlockD UnlockP") << selector;
        EXPECT_EQ(result, memFullErr);
        EXPECT_EQ(failedStep, StepCodeLockFailed);
        EXPECT_TRUE(steps.empty()) << selector;
    }
}

// The three refusals of a start, alone and together, and a start whose run buffers cannot
// be allocated.
TEST_F(EntryFixture, RefusedStarts) {
    struct Case {
        const char* name;
        int16_t filterCase;  // 0: editable transparency
        bool advanceState;
        int16_t imageMode;   // -1: the document's
        bool runBuffersFail;
        int16_t result, step;
        std::vector<std::string> dialogs;
    } cases[] = {
        {"flat image", filterCaseFlatImageNoSelection, true, -1, false, 1, 201, {"REFUSAL1"}},
        {"floating selection", filterCaseFloatingSelection, true, -1, false, 1, 201, {"REFUSAL1"}},
        {"protected transparency", filterCaseProtectedTransparencyWithSelection, true, -1, false, 1, 201, {"REFUSAL1"}},
        {"old host", 0, false, -1, false, 1, 202, {"REFUSAL2"}},
        {"flat image and old host", filterCaseFlatImageWithSelection, false, -1, false, 1, 202, {"REFUSAL1", "REFUSAL2"}},
        {"multichannel", 0, true, plugInModeMultichannel, false, 1, 203, {}},
        {"all three", filterCaseFlatImageNoSelection, false, plugInModeMultichannel, false, 1, 203,
         {"REFUSAL1", "REFUSAL2"}},
        {"run buffers", 0, true, -1, true, 3, 227, {}},
        {"run buffers and flat image", filterCaseFlatImageNoSelection, true, -1, true, 1, 201, {"REFUSAL1"}},
    };
    for (const Case& c : cases) {
        HostSettings settings;
        settings.filterCase = c.filterCase;
        settings.hasAdvanceState = c.advanceState;
        settings.imageMode = c.imageMode;
        MakeHost(settings);
        ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
        // The host asks for nothing before start; a refused start must leave it so.
        host->BigDocument().inRect32 = VRect{0, 0, 5, 5};
        host->BigDocument().maskRect32 = VRect{0, 0, 5, 5};
        dialogs.clear();
        steps.clear();
        failedStep = 0;
        if (c.runBuffersFail) InjectBlockAllocFailures(1);
        int16_t result = host->CallSelector(filterSelectorStart);
        InjectBlockAllocFailures(0);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(failedStep, c.step) << c.name;
        EXPECT_EQ(dialogs, c.dialogs) << c.name;
        EXPECT_FALSE(host->RegionsRequested()) << c.name;
        EXPECT_TRUE(IsZeroRect(host->BigDocument().inRect32)) << c.name;
        EXPECT_TRUE(IsZeroRect(host->BigDocument().maskRect32)) << c.name;
        EXPECT_EQ(Data()->rowBuffer, nullptr) << c.name;
        EXPECT_EQ(Data()->workBlock, nullptr) << c.name;
        EXPECT_EQ(Data()->scratchBuffers[0], nullptr) << c.name;
        EXPECT_TRUE(DriverSteps(steps).empty()) << c.name;
        EXPECT_EQ(host->log.advanceCalls, 0) << c.name;
        EXPECT_EQ(Data()->sourceImage.tileTable, nullptr) << c.name;
        // A finish after the refusal frees nothing more.
        EXPECT_EQ(host->CallSelector(filterSelectorFinish), noErr) << c.name;
    }
}

// Prepare lowers the memory the host may keep: planes (one more with mask data) of a
// region of at most 256 x 256 at two bytes.
TEST_F(EntryFixture, MemoryAllowanceAtPrepare) {
    struct Case {
        int32_t width, height;
        int16_t planes;
        bool maskData;
        int32_t maxSpace, expected;
    } cases[] = {
        {1000, 1000, 3, false, 100000, 100000},
        {1000, 1000, 3, false, 1000000, 393216},
        {1000, 1000, 4, true, 1000000, 655360},
        {100, 50, 4, false, 1000000, 40000},
        {100, 50, 4, false, 40000, 40000},
        {300, 20, 2, true, 1 << 30, 3 * 20 * 256 * 2},
    };
    for (const Case& c : cases) {
        document = MakeHostDocument(c.width, c.height, true, 8);
        HostSettings settings;
        settings.planes = c.planes;
        settings.maxSpace = c.maxSpace;
        MakeHost(settings);
        uint8_t maskByte = 255;
        if (c.maskData) host->Record().maskData = &maskByte;
        host->Record().bufferSpace = 1234;
        ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
        EXPECT_EQ(host->Record().maxSpace, c.expected) << c.width << " x " << c.height << ", " << c.planes << " planes";
        EXPECT_EQ(host->Record().bufferSpace, 0);
        host->Record().maskData = nullptr;
    }
}

// Prepare's run settings, read back from the blocks the host keeps.
TEST_F(EntryFixture, PrepareSetsTheRunSettings) {
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = VRect{5, 10, 25, 30};
    MakeHost(settings);
    ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
    // A new ParameterBlock starts with no progress phase running, whatever the host's
    // handle held.
    EXPECT_EQ(Parameters()->progressPhase, -1);
    EXPECT_EQ(Parameters()->progressPhaseCount, 1);
    EXPECT_TRUE(IsZeroRect(Data()->previewRect));
    EXPECT_EQ(Data()->previewScale, 1.0f);

    Parameters()->progressPhase = 3;
    Parameters()->blendMode = 9;
    aboutBoxOpen = 1;
    ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
    EXPECT_EQ(Parameters()->progressPhase, -1);
    EXPECT_EQ(Parameters()->blendMode, 1u);
    EXPECT_EQ(Parameters()->runMode, RunModeHost);
    EXPECT_EQ(Parameters()->samplingFactor, 1);
    EXPECT_TRUE(SameRect(Data()->storedFilterRect, VRect{5, 10, 25, 30}));
    EXPECT_EQ(Data()->rowBufferSize, 3 * (20 + 728) * 64);
    EXPECT_EQ(aboutBoxOpen, 0);
}

// Every selector but about opts in to the 32-bit rectangles when the host offers them, so
// layers beyond 32,767 pixels a side get their true size.
TEST_F(EntryFixture, BigDocumentRectangles) {
    document = MakeHostDocument(40000, 2, false, 8);
    MakeHost(HostSettings{});
    for (int16_t selector : {filterSelectorAbout, filterSelectorParameters, filterSelectorPrepare}) {
        host->BigDocument().PluginUsing32BitCoordinates = 0;
        if (selector == filterSelectorAbout) {
            host->RunAbout();
        } else {
            host->CallSelector(selector);
        }
        EXPECT_EQ(host->BigDocument().PluginUsing32BitCoordinates, selector == filterSelectorAbout ? 0 : 1)
            << "selector " << selector;
    }
    EXPECT_TRUE(SameRect(Data()->storedFilterRect, VRect{0, 0, 2, 40000}));

    host->BigDocument().PluginUsing32BitCoordinates = 0;
    ASSERT_EQ(host->CallSelector(filterSelectorStart), noErr);
    EXPECT_EQ(host->BigDocument().PluginUsing32BitCoordinates, 1);
}

// Continue answers with empty rectangles, whichever fields the host uses.
TEST_F(EntryFixture, ContinueLeavesEveryRectangleEmpty) {
    for (bool bigDocument : {true, false}) {
        HostSettings settings;
        settings.hasBigDocument = bigDocument;
        MakeHost(settings);
        ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
        ASSERT_EQ(host->CallSelector(filterSelectorStart), noErr);
        FilterRecord& r = host->Record();
        r.inRect = r.outRect = r.maskRect = Rect16{1, 2, 3, 4};
        host->BigDocument().inRect32 = host->BigDocument().outRect32 = VRect{1, 2, 30, 40};
        host->BigDocument().maskRect32 = VRect{1, 2, 30, 40};
        ASSERT_EQ(host->CallSelector(filterSelectorContinue), noErr);
        EXPECT_FALSE(host->RegionsRequested()) << bigDocument;
        if (bigDocument) {
            EXPECT_TRUE(IsZeroRect(host->BigDocument().inRect32));
            EXPECT_TRUE(IsZeroRect(host->BigDocument().outRect32));
            EXPECT_TRUE(IsZeroRect(host->BigDocument().maskRect32));
        } else {
            EXPECT_TRUE(IsZeroRect(r.inRect));
            EXPECT_TRUE(IsZeroRect(r.outRect));
            EXPECT_TRUE(IsZeroRect(r.maskRect));
        }
    }
}

// What the run looks like at each of its steps.
struct StepState {
    std::string step;
    uint32_t runMode;
    int32_t progressPhase;
    uint8_t maskWanted;
    bool rowBuffer;
    bool opacityMaskEmpty;
    VRect working, hostIn, hostOut;
};

TEST_F(EntryFixture, RunDriverOrderAndHostRectanglesGivenBack) {
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = VRect{3, 4, 23, 34};
    MakeHost(settings);
    ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
    ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
    const VRect in{1, 1, 2, 2}, out{2, 2, 3, 3}, mask{3, 3, 4, 4};
    host->BigDocument().inRect32 = in;
    host->BigDocument().outRect32 = out;
    host->BigDocument().maskRect32 = mask;
    Parameters()->opacityMask = reinterpret_cast<ImagePyramid*>(Parameters());  // stale from an earlier run

    std::vector<StepState> states;
    insideStep = [&](const std::string& step) {
        StepState s{step, parameterBlock->runMode, parameterBlock->progressPhase, pluginData->maskWanted,
                    pluginData->rowBuffer != nullptr, parameterBlock->opacityMask == nullptr, workingRect,
                    host->BigDocument().inRect32, host->BigDocument().outRect32};
        states.push_back(s);
    };
    steps.clear();
    PlatformSetClockOverride([]() -> int64_t { return 0x12345678; });
    ASSERT_EQ(host->CallSelector(filterSelectorStart), noErr);
    PlatformSetClockOverride(nullptr);
    // Every start seeds the rule-30 source from the clock.
    EXPECT_EQ(Data()->rule30Tables.s0, 0x12);
    EXPECT_EQ(Data()->rule30Tables.s3, 0xB8);
    EXPECT_EQ(Data()->rule30Tables.lowEdge[1], 1);

    const VRect filter{3, 4, 23, 34};
    int last = -1;
    for (const StepState& s : states) {
        int at = DriverStepIndex(s.step);
        if (at < 0) continue;  // not a step of the driver
        SCOPED_TRACE(s.step);
        EXPECT_GT(at, last) << "out of order";
        last = at;
        EXPECT_EQ(s.runMode, RunModeHost);
        EXPECT_TRUE(s.rowBuffer);
        if (s.step == "LoadSource") continue;
        EXPECT_TRUE(SameRect(s.working, filter));
        EXPECT_TRUE(SameRect(s.hostIn, filter));
        EXPECT_TRUE(SameRect(s.hostOut, filter));
        EXPECT_EQ(s.progressPhase, s.step == "ReleaseFillImages" ? -1 : 1);
        EXPECT_EQ(s.maskWanted, (s.step == "RunRenderPass" || s.step == "ReleaseFillImages") ? 1 : 0);
        if (s.step == "BuildOpacityMask") {
            EXPECT_TRUE(s.opacityMaskEmpty);
        }
    }
    // The host gets its rectangles back, and saw the pass begin.
    EXPECT_TRUE(SameRect(host->BigDocument().inRect32, in));
    EXPECT_TRUE(SameRect(host->BigDocument().outRect32, out));
    EXPECT_TRUE(SameRect(host->BigDocument().maskRect32, mask));
    ASSERT_FALSE(host->log.progress.empty());
    EXPECT_EQ(host->log.progress.front().done, 2);
    EXPECT_EQ(host->log.progress.front().total, 100);
    for (const ProgressReport& p : host->log.progress) EXPECT_LE(p.done, p.total);
    EXPECT_EQ(Parameters()->progressPhase, -1);
    // The run's buffers live until finish.
    EXPECT_NE(Data()->rowBuffer, nullptr);
    ASSERT_EQ(host->CallSelector(filterSelectorFinish), noErr);
    EXPECT_EQ(Data()->rowBuffer, nullptr);
}

// A failing step: what still runs, what the host gets back, and that the run's buffers are
// freed before start returns (the host sends no finish after a failed start).
TEST_F(EntryFixture, FailedRuns) {
    struct Case {
        const char* name;
        const char* failingStep;  // null: the source image cannot be allocated
        int16_t result;
        std::vector<std::string> laterSteps;
    } cases[] = {
        {"source image not allocated", nullptr, ResultSourceImageFailed, {}},
        {"fill field failed", "BuildFillField", userCanceledErr,
         {"BuildOpacityMask", "RunRenderPass", "ReleaseFillImages"}},
        {"render pass cancelled", "RunRenderPass", userCanceledErr, {"ReleaseFillImages"}},
        {"host error during write-back", "RunRenderPass", -1234, {"ReleaseFillImages"}},
    };
    for (const Case& c : cases) {
        MakeHost(HostSettings{});
        ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
        const VRect in{1, 1, 2, 2};
        host->BigDocument().inRect32 = in;
        std::string failing = c.failingStep ? c.failingStep : "";
        int16_t code = c.result;
        insideStep = [&](const std::string& step) {
            if (step == failing) SetResult(code);
        };
        steps.clear();
        failedStep = 0;
        // The run buffers are five blocks; every block after them is refused.
        if (!c.failingStep) InjectBlockAllocFailures(1 << 30, 5);
        int16_t result = host->CallSelector(filterSelectorStart);
        InjectBlockAllocFailures(0);
        insideStep = nullptr;
        if (c.failingStep && !Observed(failing)) continue;  // the step is built: its own tests cover it
        EXPECT_EQ(result, c.result) << c.name;
        std::vector<std::string> driver = DriverSteps(steps);
        std::vector<std::string> later;
        bool after = !c.failingStep;
        for (const std::string& s : driver) {
            if (after) later.push_back(s);
            if (s == failing) after = true;
        }
        if (!c.failingStep) {
            EXPECT_EQ(failedStep, StepCodeSourceAlloc) << c.name;
            later.erase(std::remove(later.begin(), later.end(), "LoadSource"), later.end());
        }
        // Steps that are built run without telling.
        std::vector<std::string> wanted;
        for (const std::string& s : c.laterSteps)
            if (Observed(s)) wanted.push_back(s);
        EXPECT_EQ(later, wanted) << c.name;
        if (c.failingStep) {
            // The pass gave the host its rectangles back and ended its progress phases.
            EXPECT_TRUE(SameRect(host->BigDocument().inRect32, in)) << c.name;
            EXPECT_EQ(Parameters()->progressPhase, -1) << c.name;
        }
        EXPECT_EQ(Data()->rowBuffer, nullptr) << c.name;
        EXPECT_EQ(Data()->workBlock, nullptr) << c.name;
        EXPECT_EQ(Data()->sourceImage.tileTable, nullptr) << c.name;
    }
}

// The host's new blocks hold whatever its memory held. They get a clean state at their
// first lock, even when that lock comes in a later call: a finish or start that follows
// parameters without prepare frees nothing it never allocated, no progress phase is running,
// and with no filter rectangle stored the start ends without a source image.
TEST_F(EntryFixture, NewBlocksStartClean) {
    struct Case {
        const char* name;
        CallFault lockFault;
        std::vector<int16_t> selectors;
    } cases[] = {
        {"finish after parameters", {}, {1, 5}},
        {"start after parameters", {}, {1, 3, 5}},
        {"finish after a failed lock", {2, 1}, {1, 5}},
        {"start after a failed lock", {2, 1}, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        MakeHost(HostSettings{});
        host->faults.lockProc = c.lockFault;
        // The progress fields as the first step of the start sees them, before the pass starts
        // its phase.
        bool seen = false;
        int32_t phaseAtLoad = 0, countAtLoad = 0;
        insideStep = [&](const std::string&) {
            if (seen || !parameterBlock) return;
            seen = true;
            phaseAtLoad = parameterBlock->progressPhase;
            countAtLoad = parameterBlock->progressPhaseCount;
        };
        std::vector<int16_t> results;
        for (int16_t selector : c.selectors) results.push_back(host->CallSelector(selector));
        insideStep = nullptr;
        EXPECT_EQ(results.back(), noErr) << c.name;  // finish
        if (c.selectors[1] == filterSelectorStart) {
            // Without prepare no filter rectangle was stored, so there is no source image to load.
            EXPECT_EQ(results[1], ResultSourceImageFailed) << c.name;
            if (seen) {  // once every step is built, none tells
                EXPECT_EQ(phaseAtLoad, -1) << c.name;
                EXPECT_EQ(countAtLoad, 1) << c.name;
            }
        }
        EXPECT_EQ(Data()->rowBuffer, nullptr) << c.name;
        EXPECT_EQ(Parameters()->opacityMask, nullptr) << c.name;
    }
}

}  // namespace
