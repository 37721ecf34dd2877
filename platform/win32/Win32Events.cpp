// Auto-reset kernel events.
#include <windows.h>

#include <algorithm>

#include "platform/PlatformCommon.h"

PlatformEvent PlatformCreateEvent() {
    if (PlatformShouldFail(PlatformFailEventCreate)) return nullptr;
    return CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

bool PlatformSignalEvent(PlatformEvent event) {
    if (!event || PlatformShouldFail(PlatformFailEventSignal)) return false;
    return SetEvent(event) != 0;
}

bool PlatformResetEvent(PlatformEvent event) { return event && ResetEvent(event) != 0; }

bool PlatformWaitEvent(PlatformEvent event) {
    return event && WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

namespace {

// Index of the signalled event whose signal the wait consumed, -2 when none is signalled
// within `timeout`, -1 on failure.
int WaitGroup(const HANDLE* handles, int count, DWORD timeout) {
    DWORD r = WaitForMultipleObjects(static_cast<DWORD>(count), handles, FALSE, timeout);
    if (r < WAIT_OBJECT_0 + static_cast<DWORD>(count)) return static_cast<int>(r - WAIT_OBJECT_0);
    return r == WAIT_TIMEOUT ? -2 : -1;
}

}  // namespace

int PlatformWaitAnyEvent(const PlatformEvent* events, int count) {
    if (!events || count <= 0) return -1;
    for (int i = 0; i < count; ++i)
        if (!events[i]) return -1;
    const HANDLE* handles = events;
    if (count <= MAXIMUM_WAIT_OBJECTS) return WaitGroup(handles, count, INFINITE);
    // One wait takes at most 64 handles. Beyond that (only when a test forces a processor
    // count above what Windows reports) the groups are polled in index order.
    for (;;) {
        for (int base = 0; base < count; base += MAXIMUM_WAIT_OBJECTS) {
            int n = std::min(count - base, static_cast<int>(MAXIMUM_WAIT_OBJECTS));
            int i = WaitGroup(handles + base, n, base == 0 ? 1 : 0);
            if (i >= 0) return base + i;
            if (i == -1) return -1;
        }
    }
}

void PlatformCloseEvent(PlatformEvent event) {
    if (event) CloseHandle(event);
}
