// Test seams shared by both platform implementations.
#include "platform/PlatformCommon.h"

namespace {
int failuresLeft[PlatformFailureCount] = {};
PlatformDialogObserver dialogObserver = nullptr;
int processorCountOverride = 0;
}  // namespace

void PlatformInjectFailures(PlatformFailure what, int count) { failuresLeft[what] = count > 0 ? count : 0; }

bool PlatformShouldFail(PlatformFailure what) {
    if (failuresLeft[what] <= 0) return false;
    --failuresLeft[what];
    return true;
}

void PlatformSetDialogObserver(PlatformDialogObserver observer) { dialogObserver = observer; }

void PlatformNotifyDialog(const char* name) {
    if (dialogObserver) dialogObserver(name);
}

void PlatformSetProcessorCountOverride(int count) { processorCountOverride = count > 0 ? count : 0; }

int PlatformProcessorCountOverride() { return processorCountOverride; }
