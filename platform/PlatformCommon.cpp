// Test seams shared by both platform implementations. Injected failures may be consumed on
// any thread (a worker signals its own done event), so the counters are atomic.
#include "platform/PlatformCommon.h"

#include <atomic>

namespace {
// There is one counter per failure kind, all starting at 0, so nothing fails until a test injects.
std::atomic<int> failuresLeft[PlatformFailureCount] = {};
std::atomic<PlatformDialogObserver> dialogObserver{nullptr};
std::atomic<PlatformDialogResponder> dialogResponder{nullptr};
std::atomic<PlatformWebAddressObserver> webAddressObserver{nullptr};
std::atomic<int> processorCountOverride{0};
}  // namespace

void PlatformInjectFailures(PlatformFailure what, int count) {
    if (what < 0 || what >= PlatformFailureCount) return;
    // A negative count is stored as 0, which turns that kind's failure off.
    failuresLeft[what].store(count > 0 ? count : 0);
}

bool PlatformShouldFail(PlatformFailure what) {
    if (what < 0 || what >= PlatformFailureCount) return false;
    int left = failuresLeft[what].load();
    // The exchange only decrements a positive count, so with one failure left and two racing
    // threads exactly one gets true. A failed exchange reloads left and retries.
    while (left > 0) {
        if (failuresLeft[what].compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}

void PlatformSetDialogObserver(PlatformDialogObserver observer) { dialogObserver.store(observer); }

void PlatformNotifyDialog(const char* name) {
    // The observer is loaded once, so a concurrent reset to null cannot slip in between the test
    // and the call.
    if (PlatformDialogObserver observer = dialogObserver.load()) observer(name);
}

void PlatformSetDialogResponder(PlatformDialogResponder responder) { dialogResponder.store(responder); }

PlatformDialogResponder PlatformCurrentDialogResponder() { return dialogResponder.load(); }

void PlatformSetWebAddressObserver(PlatformWebAddressObserver observer) { webAddressObserver.store(observer); }

void PlatformNotifyWebAddress(const char* address) {
    if (PlatformWebAddressObserver observer = webAddressObserver.load()) observer(address);
}

// Non-positive counts become 0, which PlatformProcessorCount treats as no override.
void PlatformSetProcessorCountOverride(int count) { processorCountOverride.store(count > 0 ? count : 0); }

int PlatformProcessorCountOverride() { return processorCountOverride.load(); }
