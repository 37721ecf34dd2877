// The host's side of a whole run: the record it fills, the selector sequence, the handle
// callbacks with failure injection, abort and progress, and what it takes back from the
// output buffer. A small scripted entry point stands in for a module.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/FilterHost.h"

namespace {

// Copies a field of the packed record: gtest would bind a reference to a misaligned pointer.
template <typename T>
T Read(T value) {
    return value;
}

using Script = std::function<void(int16_t selector, FilterRecord& r, intptr_t* data, int16_t* result)>;
Script script;

void TW_CDECL ScriptedMain(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    if (selector != filterSelectorAbout && script) script(selector, *static_cast<FilterRecord*>(record), data, result);
}

struct RunFixture : ::testing::Test {
    void TearDown() override { script = nullptr; }
};

std::vector<int16_t> Selectors(const HostLog& log) {
    std::vector<int16_t> s;
    for (const SelectorCall& c : log.selectors) s.push_back(c.selector);
    return s;
}

// Takes int32 arguments in top, left, bottom, right order, which is the order of Rect16's fields,
// and narrows each one to int16. The callers here pass small values, so the narrowing is exact.
void SetRect16(Rect16& r, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    r = Rect16{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
               static_cast<int16_t>(right)};
}

// One pairing of colour model and depth with the imageMode value the host must put in the record
// for it.
struct ModeCase {
    bool rgb;
    int32_t depth;
    int16_t mode;
};

class RecordFill : public ::testing::TestWithParam<ModeCase> {};

// A 30 by 20 layer with a filter rectangle of top 4, left 6, bottom 15, right 25. The 16-bit and
// 32-bit copies of the rectangle and of its origin must agree. floatCoord takes the rectangle's
// top-left corner, so v is 4 and h is 6.
TEST_P(RecordFill, AsAnEditorForALayerWithEditableTransparency) {
    const ModeCase c = GetParam();
    // Width 30 and height 20, as imageSize.h and wholeSize.v confirm below.
    HostDocument doc = MakeHostDocument(30, 20, c.rgb, c.depth);
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = VRect{4, 6, 15, 25};
    FilterHost host(doc, settings);
    const FilterRecord& r = host.Record();
    EXPECT_EQ(r.imageMode, c.mode);
    EXPECT_EQ(r.depth, c.depth);
    // One plane per colour channel plus one for transparency: RGB gives 3 + 1 = 4 and gray gives 1
    // + 1 = 2. inLayerPlanes counts the colour planes alone.
    EXPECT_EQ(r.planes, c.rgb ? 4 : 2);
    EXPECT_EQ(r.inLayerPlanes, c.rgb ? 3 : 1);
    EXPECT_EQ(r.filterCase, filterCaseEditableTransparencyNoSelection);
    EXPECT_EQ(r.haveMask, 0);
    EXPECT_EQ(r.filterRect.top, 4);
    EXPECT_EQ(r.filterRect.right, 25);
    EXPECT_EQ(r.floatCoord.v, 4);  // the filter rectangle's top-left
    EXPECT_EQ(r.floatCoord.h, 6);
    EXPECT_EQ(r.bigDocumentData->floatCoord32.h, 6);
    EXPECT_EQ(r.bigDocumentData->filterRect32.bottom, 15);
    EXPECT_EQ(r.imageSize.h, 30);
    EXPECT_EQ(r.wholeSize.v, 20);
    EXPECT_EQ(r.hostSig, PhotoshopSignature);
    EXPECT_EQ(r.handleProcs->handleProcsVersion, 1);
    EXPECT_EQ(r.handleProcs->numHandleProcs, 8);
    ASSERT_NE(Read(r.platformData), nullptr);
    // The platform data exists but carries no window: hwnd is zero.
    EXPECT_EQ(static_cast<PlatformData*>(Read(r.platformData))->hwnd, 0);
    EXPECT_NE(Read(r.advanceState), nullptr);
    EXPECT_NE(Read(r.abortProc), nullptr);
    EXPECT_NE(Read(r.progressProc), nullptr);
    EXPECT_EQ(r.supportsPadding, 1);
    // Nothing has been allocated for parameters yet, because no module has run.
    EXPECT_EQ(Read(r.parameters), nullptr);
}

// Gray and RGB at 8, 16 and 32 bits. The third field of each case is the imageMode value the
// record must report.
INSTANTIATE_TEST_SUITE_P(Host, RecordFill,
                         ::testing::Values(ModeCase{false, 8, 1}, ModeCase{true, 8, 3}, ModeCase{false, 16, 10},
                                           ModeCase{true, 16, 11}, ModeCase{false, 32, 17},
                                           ModeCase{true, 32, 16}));

TEST_F(RunFixture, HandlesAreRealHandles) {
    HostDocument doc = MakeHostDocument(4, 4, true, 8);
    FilterHost host(doc);
    HandleProcs* procs = host.Record().handleProcs;
    // Asks for a 10-byte block through the module-facing table rather than any host-internal call.
    Handle h = procs->newProc(10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(procs->getSizeProc(h), 10);
    char* p = procs->lockProc(h, 1);
    EXPECT_EQ(p, *h);  // the master pointer is the data
    // Locking is tracked by the host per handle, and unlockProc clears it.
    EXPECT_TRUE(host.IsLocked(h));
    std::memcpy(p, "0123456789", 10);
    procs->unlockProc(h);
    EXPECT_FALSE(host.IsLocked(h));
    EXPECT_EQ(procs->setSizeProc(h, 100), noErr);
    EXPECT_EQ(procs->getSizeProc(h), 100);
    EXPECT_EQ(std::memcmp(procs->lockProc(h, 0), "0123456789", 10), 0);  // contents survive a move
    // A negative size is refused with memFullErr.
    EXPECT_EQ(procs->setSizeProc(h, -1), memFullErr);
    procs->disposeProc(h);
    // After the dispose no issued handle is left, so the host counts every handle it gave out and
    // takes each back.
    EXPECT_EQ(host.LiveHandleCount(), 0u);

    // A handle the host does not know is refused, never dereferenced.
    char* fake = nullptr;
    // &fake is the address of a local pointer that the host never issued. Lock yields null,
    // setSize yields nilHandleErr, and dispose is only logged, with ok false.
    EXPECT_EQ(procs->lockProc(&fake, 0), nullptr);
    EXPECT_EQ(procs->setSizeProc(&fake, 4), nilHandleErr);
    procs->disposeProc(&fake);
    EXPECT_FALSE(host.log.handleCalls.back().ok);
}

// As the expectations show, CallFault{2, 1} fails one call starting at the second, and
// CallFault{1, 2} fails two calls starting at the first. Only handle b comes back null, and only
// the third lock succeeds.
TEST_F(RunFixture, InjectedHandleFailures) {
    HostDocument doc = MakeHostDocument(4, 4, true, 8);
    FilterHost host(doc);
    host.faults.newProc = CallFault{2, 1};
    host.faults.lockProc = CallFault{1, 2};
    HandleProcs* procs = host.Record().handleProcs;
    Handle a = procs->newProc(8);
    Handle b = procs->newProc(8);
    Handle c = procs->newProc(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(procs->lockProc(a, 1), nullptr);
    EXPECT_EQ(procs->lockProc(c, 1), nullptr);
    EXPECT_NE(procs->lockProc(a, 1), nullptr);
    // Three news and three locks. Entry 1 is the second new, the one that failed.
    ASSERT_EQ(host.log.handleCalls.size(), 6u);
    EXPECT_EQ(host.log.handleCalls[1].kind, HandleCallKind::New);
    EXPECT_FALSE(host.log.handleCalls[1].ok);
}

TEST_F(RunFixture, SelectorSequenceAndBlocksKeptBetweenRuns) {
    HostDocument doc = MakeHostDocument(8, 8, true, 8);
    FilterHost host(doc);
    host.SetEntry(&ScriptedMain);
    // Allocates a 16-byte parameters handle and a 32-byte data block only when they are still
    // empty. On the second run these guards stop a new allocation, so exactly two handles stay
    // live.
    script = [](int16_t selector, FilterRecord& r, intptr_t* data, int16_t*) {
        if ((selector == filterSelectorParameters || selector == filterSelectorPrepare) && !r.parameters)
            r.parameters = r.handleProcs->newProc(16);
        if (selector == filterSelectorPrepare && *data == 0)
            *data = reinterpret_cast<intptr_t>(r.handleProcs->newProc(32));
    };
    EXPECT_EQ(host.RunFilter(), noErr);
    // The first run includes the parameters selector, which is why the sequence has four entries.
    EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{1, 2, 3, 5}));
    const Handle parameters = host.Record().parameters;
    const intptr_t data = host.DataSlot();
    ASSERT_NE(parameters, nullptr);
    ASSERT_NE(data, 0);

    // Turning sendParameters off drops the first selector. The record's parameters handle and the
    // data slot carry over unchanged from the previous run.
    host.Settings().sendParameters = false;  // "repeat last filter"
    host.log.Clear();
    EXPECT_EQ(host.RunFilter(), noErr);
    EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{2, 3, 5}));
    EXPECT_EQ(Read(host.Record().parameters), parameters);
    EXPECT_EQ(host.DataSlot(), data);
    EXPECT_EQ(host.LiveHandleCount(), 2u);
}

TEST_F(RunFixture, NoFinishAfterAFailedStartAndTheLayerIsRestored) {
    HostDocument doc = MakeHostDocument(8, 8, true, 8);
    FilterHost host(doc);
    host.SetEntry(&ScriptedMain);
    // Writes 200 over the whole 8 by 8 output, hands it back by emptying outRect before the second
    // advanceState, and then reports failure with result 1.
    script = [](int16_t selector, FilterRecord& r, intptr_t*, int16_t* result) {
        if (selector != filterSelectorStart) return;
        SetRect16(r.outRect, 0, 0, 8, 8);
        r.outHiPlane = 3;
        r.outputPadding = -1;
        r.advanceState();
        // outRowBytes times 8 rows spans the entire output buffer.
        std::memset(r.outData, 200, static_cast<size_t>(r.outRowBytes) * 8);
        SetRect16(r.outRect, 0, 0, 0, 0);
        r.advanceState();  // takes the output back
        *result = 1;
    };
    // The module's nonzero result becomes RunFilter's result. No finish selector follows, and the
    // written 200s are undone, so sample (3, 3) is 0 again.
    EXPECT_EQ(host.RunFilter(), 1);
    EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(doc.Sample(3, 3, 0), 0);  // the editor undoes a failed filter
}

TEST_F(RunFixture, ContinueLoopDeliversEachRequestAndFinishFollows) {
    HostDocument doc = MakeHostDocument(6, 5, false, 16);
    // Each gray sample encodes its position as 1000 × y + x, so a misplaced row or column shows up
    // in the value.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) doc.SetSample(x, y, 0, 1000 * y + x);
    FilterHost host(doc);
    host.SetEntry(&ScriptedMain);
    // A row-at-a-time module of the old kind: no advanceState, one row per continue.
    static int32_t row;
    script = [](int16_t selector, FilterRecord& r, intptr_t*, int16_t*) {
        if (selector == filterSelectorStart) {
            row = 0;
        } else if (selector == filterSelectorContinue) {
            const auto* in = static_cast<const uint16_t*>(r.inData);
            auto* out = static_cast<uint16_t*>(r.outData);
            // The input interleaves planes 0 and 1 per pixel, so the gray sample of pixel x sits
            // at in[2 × x]. The output holds plane 0 alone. For example, (2, 3) reads 3002 and
            // writes 3003.
            for (int x = 0; x < 6; ++x) out[x] = static_cast<uint16_t>(in[2 * x] + 1);
            ++row;
        } else {
            return;
        }
        // Rows 0 to 4 are requested one at a time. Once row reaches 5 the rectangles become empty,
        // which ends the loop after exactly five continue selectors.
        const int32_t top = row < 5 ? row : 0, bottom = row < 5 ? row + 1 : 0;
        SetRect16(r.inRect, top, 0, bottom, 6);
        SetRect16(r.outRect, top, 0, bottom, 6);
        r.inLoPlane = 0;
        r.inHiPlane = 1;
        r.outLoPlane = r.outHiPlane = 0;
    };
    EXPECT_EQ(host.RunFilter(), noErr);
    EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{1, 2, 3, 4, 4, 4, 4, 4, 5}));
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(doc.Sample(x, y, 0), 1000 * y + x + 1);
}

TEST_F(RunFixture, AModuleThatNeverStopsAskingHitsTheContinueLimit) {
    HostDocument doc = MakeHostDocument(4, 4, true, 8);
    HostSettings settings;
    settings.maxContinueCalls = 50;
    FilterHost host(doc, settings);
    host.SetEntry(&ScriptedMain);
    // The 1 by 1 input request is set on start and never cleared, so every continue leaves a
    // request outstanding.
    script = [](int16_t selector, FilterRecord& r, intptr_t*, int16_t*) {
        if (selector == filterSelectorStart) SetRect16(r.inRect, 0, 0, 1, 1);
    };
    EXPECT_EQ(host.RunFilter(), hostErrContinueLimit);
    // The three selectors up to and including start, then the fifty continues that
    // maxContinueCalls allows, then finish, which the host still sends after the limit.
    EXPECT_EQ(host.log.selectors.size(), 3u + 50u + 1u);
    EXPECT_EQ(host.log.selectors.back().selector, filterSelectorFinish);
}

// Writes 255 in every sample of the 512-wide tile at the filter rectangle's origin.
void FillFirstTile(int16_t selector, FilterRecord& r, intptr_t*, int16_t* result) {
    if (selector != filterSelectorStart) return;
    const VPoint f = r.bigDocumentData->floatCoord32;
    // With this flag set, the host reads outRect32 rather than the 16-bit outRect. That lets the
    // rectangle start at the 32-bit origin.
    r.bigDocumentData->PluginUsing32BitCoordinates = 1;
    // The request runs 512 pixels right and down from the filter rectangle's origin, which reaches
    // past the rectangle and past the 100 by 80 layer used below.
    r.bigDocumentData->outRect32 = VRect{f.v, f.h, f.v + 512, f.h + 512};
    r.outLoPlane = 0;
    r.outHiPlane = static_cast<int16_t>(r.planes - 1);
    r.outputPadding = -1;
    // With autoMask off, the written values land without any blending against a selection.
    r.autoMask = 0;
    *result = r.advanceState();
    if (*result) return;
    std::memset(r.outData, 255, static_cast<size_t>(r.outRowBytes) * 512);
    // An empty rectangle hands the buffer back and requests nothing further.
    r.bigDocumentData->outRect32 = VRect{};
}

TEST_F(RunFixture, OutputIsTakenBackOnlyInsideTheFilterRectangle) {
    HostDocument doc = MakeHostDocument(100, 80, true, 8);
    HostSettings settings;
    settings.useFilterRect = true;
    // Top 10, left 20, bottom 50, right 60. The loop below shows the bottom and right edges are
    // exclusive: only y 10 to 49 and x 20 to 59 change.
    settings.filterRect = VRect{10, 20, 50, 60};
    FilterHost host(doc, settings);
    host.SetEntry(&ScriptedMain);
    script = &FillFirstTile;
    ASSERT_EQ(host.RunFilter(), noErr);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const bool inside = y >= 10 && y < 50 && x >= 20 && x < 60;
            // Checks transparency, plane 3, because it starts at 0 everywhere. Any 255 outside the
            // rectangle would show the tile leaking.
            ASSERT_EQ(doc.Sample(x, y, 3), inside ? 255 : 0) << x << "," << y;
        }
}

TEST_F(RunFixture, OutputPlaneRangeIsHonoured) {
    HostDocument doc = MakeHostDocument(3, 3, true, 8);
    FilterHost host(doc);
    host.SetEntry(&ScriptedMain);
    script = [](int16_t selector, FilterRecord& r, intptr_t*, int16_t*) {
        if (selector != filterSelectorStart) return;
        SetRect16(r.outRect, 0, 0, 3, 3);
        // With a single plane over 3 by 3 pixels, the buffer holds 9 bytes.
        r.outLoPlane = r.outHiPlane = 3;  // transparency only
        r.advanceState();
        std::memset(r.outData, 99, 9);
        SetRect16(r.outRect, 0, 0, 0, 0);
    };
    ASSERT_EQ(host.RunFilter(), noErr);
    EXPECT_EQ(doc.Sample(2, 2, 3), 99);
    // Plane 2 lies outside the requested plane range and keeps its 0.
    EXPECT_EQ(doc.Sample(2, 2, 2), 0);
}

TEST_F(RunFixture, AutoMaskBlendsWithTheSelection) {
    HostDocument doc = MakeHostDocument(2, 1, false, 8);
    // The first pixel is fully selected and the second is selected at 51 out of 255.
    doc.mask = {255, 51};
    FilterHost host(doc);
    host.SetEntry(&ScriptedMain);
    script = [](int16_t selector, FilterRecord& r, intptr_t*, int16_t*) {
        if (selector != filterSelectorStart) return;
        SetRect16(r.outRect, 0, 0, 1, 2);
        r.outHiPlane = 1;
        r.advanceState();
        std::memset(r.outData, 200, 4);
        SetRect16(r.outRect, 0, 0, 0, 0);  // autoMask stays as the host set it: on
    };
    ASSERT_EQ(host.RunFilter(), noErr);
    EXPECT_EQ(doc.Sample(0, 0, 0), 200);
    // The blend scales the written value by the selection over the original 0, so 200 × 51 / 255 =
    // 40.
    EXPECT_EQ(doc.Sample(1, 0, 0), 40);  // 200 × 51/255
}

TEST_F(RunFixture, AbortProgressAndAdvanceFailures) {
    HostDocument doc = MakeHostDocument(4, 4, true, 8);
    FilterHost host(doc);
    host.SetEntry(&ScriptedMain);
    // From the third call on, abortProc reports 1. The script ignores it and keeps looping, so all
    // four iterations still happen.
    host.faults.abortFromCall = 3;
    // Only the second advanceState fails, and it returns the advanceError given on the next line.
    host.faults.advanceState = CallFault{2, 1};
    host.faults.advanceError = memFullErr;
    std::vector<int32_t> seen;
    // Collects the done values passed to progressProc. The host also keeps them, with totals, in
    // log.progress.
    host.onProgress = [&](int32_t done, int32_t) { seen.push_back(done); };
    static std::vector<int> aborts;
    static std::vector<OSErr> advances;
    aborts.clear();
    advances.clear();
    script = [](int16_t selector, FilterRecord& r, intptr_t*, int16_t* result) {
        if (selector != filterSelectorStart) return;
        for (int i = 0; i < 4; ++i) {
            aborts.push_back(r.abortProc());
            r.progressProc(i + 1, 4);
            SetRect16(r.inRect, 0, 0, 1, 1);
            advances.push_back(r.advanceState());
        }
        // Clears the last request before returning, and the module's own userCanceledErr becomes
        // RunFilter's result.
        SetRect16(r.inRect, 0, 0, 0, 0);
        *result = userCanceledErr;
    };
    EXPECT_EQ(host.RunFilter(), userCanceledErr);
    EXPECT_EQ(aborts, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(advances, (std::vector<OSErr>{noErr, memFullErr, noErr, noErr}));
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_EQ(host.log.progress.size(), 4u);
    EXPECT_EQ(host.log.progress[3].total, 4);
    ASSERT_EQ(host.log.requests.size(), 4u);
    // Every advanceState is logged as a request with its result, including the failed second one.
    EXPECT_EQ(host.log.requests[1].result, memFullErr);
    EXPECT_TRUE(host.log.requests[0].fromAdvanceState);

    // A signal handler would set this flag. With the faults reset, a nonzero flag by itself makes
    // abortProc report 1.
    volatile std::sig_atomic_t flag = 1;  // Ctrl-C in the command line
    host.faults = HostFaults{};
    host.cancelFlag = &flag;
    EXPECT_EQ(host.Record().abortProc(), 1);
}

TEST_F(RunFixture, HostWithoutAdvanceStateOrWithOtherSettings) {
    HostDocument doc = MakeHostDocument(4, 4, false, 16);
    HostSettings settings;
    // Without advanceState the record leaves the procedure null, so a module has only the continue
    // loop.
    settings.hasAdvanceState = false;
    settings.filterCase = filterCaseFlatImageNoSelection;
    settings.imageMode = plugInModeMultichannel;
    settings.hostSig = AffinitySignature;
    FilterHost host(doc, settings);
    EXPECT_EQ(Read(host.Record().advanceState), nullptr);
    // The record carries the settings' filter case, mode and signature instead of its defaults.
    // Depth still comes from the document.
    EXPECT_EQ(host.Record().filterCase, 1);
    EXPECT_EQ(host.Record().imageMode, 7);
    EXPECT_EQ(host.Record().hostSig, AffinitySignature);
    EXPECT_EQ(host.Record().depth, 16);
}

}  // namespace
