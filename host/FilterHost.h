// Our own host: plays the image editor's side of the filter plug-in interface for one
// HostDocument. It fills the FilterRecord as an editor does for a layer with editable
// transparency, serves the handle callbacks with real handles, answers advanceState with the
// requested regions (edge pixels replicated where the module asks for padding -1) and takes
// back what the module wrote, and drives a module through about or a whole filter run.
//
// The callbacks are plain C functions without user data, so the host that is running keeps
// itself in a "current host" pointer: one host runs at a time, on the caller's thread.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/HostDocument.h"
#include "pluginapi/PluginApi.h"

// The host's own result when a module keeps asking for regions past HostSettings::maxContinueCalls.
constexpr int16_t hostErrContinueLimit = -32001;

struct HostSettings {
    int16_t filterCase = 0;         // 0: 4 without a selection, 5 with one (1 and 2 for a flat document)
    int16_t imageMode = -1;         // -1: from the document's colour and depth
    int32_t depth = 0;              // 0: the document's depth (the buffers always use the document's)
    int16_t planes = 0;             // 0: the document's planes (colour + transparency)
    OSType hostSig = PhotoshopSignature;
    int32_t maxSpace = 1 << 30;
    bool hasAdvanceState = true;
    bool hasBigDocument = true;
    bool supportsPadding = true;
    bool sendParameters = true;     // an editor skips parameters on "repeat last filter"
    bool useFilterRect = false;     // filter only filterRect instead of the whole document
    VRect filterRect{};             // document coordinates; clipped to the document
    int32_t extraRowBytes = 0;      // slack at the end of every buffer row
    int32_t maxContinueCalls = 100000;
    bool revertOnError = true;      // an editor undoes a filter that failed or was cancelled
};

// Makes calls number at, at+1, ..., at+count-1 (counted from 1) of a callback fail.
struct CallFault {
    int32_t at = 0;  // 0: never
    int32_t count = 1;
    bool Hits(int32_t call) const { return at > 0 && call >= at && call - at < count; }
};

struct HostFaults {
    CallFault newProc;               // returns null
    CallFault lockProc;              // returns null
    CallFault advanceState;          // returns advanceError
    OSErr advanceError = userCanceledErr;
    int32_t abortFromCall = 0;       // abortProc reports a cancel from this call on (0: never)
};

enum class HandleCallKind : uint8_t { New, Dispose, GetSize, SetSize, Lock, Unlock, RecoverSpace, DisposeRegular };

struct HandleCall {
    HandleCallKind kind;
    Handle handle;     // the handle passed in, or the one created by New
    int32_t size;      // New, SetSize, RecoverSpace: the size asked for; GetSize: the answer
    bool ok;           // false: injected failure, or a handle the host does not know
};

struct AdvanceRequest {
    VRect inRect, outRect, maskRect;  // as the module asked, document coordinates
    int16_t inLoPlane, inHiPlane, outLoPlane, outHiPlane;
    int16_t inputPadding, outputPadding, maskPadding;
    Fixed inputRate, maskRate;
    bool used32BitCoordinates;
    bool fromAdvanceState;  // false: delivered before a continue call
    OSErr result;
};

struct ProgressReport {
    int32_t done, total;
};

struct SelectorCall {
    int16_t selector;
    int16_t result;
};

struct HostLog {
    std::vector<HandleCall> handleCalls;
    std::vector<AdvanceRequest> requests;
    std::vector<ProgressReport> progress;
    std::vector<SelectorCall> selectors;
    int32_t abortCalls = 0;
    int32_t advanceCalls = 0;
    int32_t newCalls = 0;
    int32_t lockCalls = 0;
    void Clear() { *this = HostLog{}; }
};

class FilterHost {
public:
    explicit FilterHost(HostDocument& document, const HostSettings& settings = HostSettings{});
    ~FilterHost();
    FilterHost(const FilterHost&) = delete;
    FilterHost& operator=(const FilterHost&) = delete;

    // The module to drive: PluginMain of a loaded module or of code linked into the program.
    void SetEntry(PluginEntryProc entry) { entry_ = entry; }

    // About (selector 0) with a fresh AboutRecord; returns the result word.
    int16_t RunAbout();

    // A whole filter run: [parameters], prepare, start, continue while the module asks for
    // regions, finish (only after a start that returned 0). Returns the first non-zero result
    // word (or hostErrContinueLimit), 0 on success. The parameters handle and the data slot
    // stay with the host for the next run, as in an editor.
    int16_t RunFilter();

    // Step by step, for tests. PrepareRecord fills the FilterRecord from the document and the
    // settings (keeping parameters and the data slot); CallSelector calls the module once with
    // the result word set to 0, then takes back what it wrote into the output buffer;
    // DeliverRequestedRegions fills inData/outData/maskData for the current request.
    void PrepareRecord();
    int16_t CallSelector(int16_t selector);
    OSErr DeliverRequestedRegions();
    bool RegionsRequested() const;  // any of the in, out and mask rectangles non-empty

    FilterRecord& Record() { return record_; }
    BigDocumentStruct& BigDocument() { return bigDocument_; }
    intptr_t& DataSlot() { return dataSlot_; }
    HostDocument& Document() { return document_; }
    HostSettings& Settings() { return settings_; }
    // The host's Pascal error string, shown for errReportString.
    const unsigned char* ErrorString() const { return errorString_; }

    // Handles the host has handed out and not seen disposed.
    size_t LiveHandleCount() const;
    bool IsLiveHandle(Handle h) const;
    bool IsLocked(Handle h) const;

    HostFaults faults;
    HostLog log;
    // Called after PrepareRecord inside RunFilter: lets a test set fields an editor would.
    std::function<void(FilterRecord&)> adjustRecord;
    // Progress as the module reports it (after it is logged).
    std::function<void(int32_t done, int32_t total)> onProgress;
    // Every abort test the module makes, and every request for regions (after it is answered).
    std::function<void()> onAbortTest;
    std::function<void(const AdvanceRequest&)> onAdvance;
    // While this flag is set (Ctrl-C in the command line) abortProc reports a cancel and
    // advanceState answers with one, as an editor does once the user has cancelled.
    const volatile std::sig_atomic_t* cancelFlag = nullptr;

    static FilterHost* Current();

    // Implementation details shared with the C callbacks.
    struct HandleCell;
    struct Impl;

private:
    void CommitOutput();
    OSErr Deliver(bool fromAdvanceState);

    HostDocument& document_;
    HostSettings settings_;
    PluginEntryProc entry_ = nullptr;
    FilterRecord record_{};
    BigDocumentStruct bigDocument_{};
    PlatformData platformData_{};
    HandleProcs handleProcs_{};
    unsigned char errorString_[256]{};
    intptr_t dataSlot_ = 0;
    VRect filterRect_{};  // document coordinates, clipped
    std::unique_ptr<Impl> impl_;
};
