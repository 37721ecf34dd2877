// The platform layer: the few operating-system services the modules need, behind one
// small interface. platform/win32 implements it with the Windows API; platform/posix
// is our stand-in for Linux, where the modules run under our own host.
#pragma once

#include <cstddef>
#include <cstdint>

// Threads. A started thread runs entry(arg) and ends when it returns; the caller never
// joins it. stackSize is the Windows runtime's figure (the stack committed at start); on
// Linux a thread gets at least 1 MiB, since the Windows figure is no cap there either.
// False when the thread could not be started (entry then never runs).
using PlatformThreadEntry = void (*)(void* arg);
bool PlatformStartThread(PlatformThreadEntry entry, void* arg, uint32_t stackSize);

// Auto-reset events, created unsignalled. A signal stays latched until one wait consumes
// it; signalling an event that is already signalled changes nothing. Signal, reset and
// close may come from any thread; an event is closed only once nobody waits on it.
using PlatformEvent = void*;
PlatformEvent PlatformCreateEvent();  // null on failure
bool PlatformSignalEvent(PlatformEvent event);
bool PlatformResetEvent(PlatformEvent event);
bool PlatformWaitEvent(PlatformEvent event);  // waits without time-out
// Waits without time-out until one of the events is signalled, consumes that signal (and
// no other) and returns its index; when several are signalled, the lowest index wins.
// -1 on failure (no events, a null event).
int PlatformWaitAnyEvent(const PlatformEvent* events, int count);
void PlatformCloseEvent(PlatformEvent event);

// Processor count of the machine (at least 1), or the override when one is set (> 0).
int PlatformProcessorCount();
void PlatformSetProcessorCountOverride(int count);  // 0 removes the override

// Moveable global memory, zero-filled and locked; null on failure.
void* PlatformGlobalAllocLocked(size_t size);
void PlatformGlobalFreeLocked(void* block);  // unlocks and frees the block that holds the pointer

// The module's own instance handle, recorded when the module is attached.
void* PlatformModuleInstance();
void PlatformSetModuleInstance(void* instance);

// Modal dialog from the module's resources, by name. The dialog procedure has the
// Windows signature; on Linux the stand-in prints the dialog's title and text to stderr
// and ends it with its default button. Returns the button that ended it, -1 on failure.
using PlatformDialogProc = intptr_t (*)(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t PlatformRunModalDialog(const char* name, PlatformDialogProc proc, intptr_t param);

// Opens a web address with the default browser; the outcome is not checked.
void PlatformOpenWebAddress(const char* address);

// Calendar time of the C library in whole seconds.
int64_t PlatformCalendarTime();
// Test seam: the calendar time comes from `clock` while one is set; null restores the C library's.
using PlatformClock = int64_t (*)();
void PlatformSetClockOverride(PlatformClock clock);

// Test seams: make the next `count` calls of an operation fail (0 turns failure off).
// A failed signal leaves the event as it was.
enum PlatformFailure {
    PlatformFailThreadStart,
    PlatformFailEventCreate,
    PlatformFailGlobalAlloc,
    PlatformFailEventSignal,
    PlatformFailureCount
};
void PlatformInjectFailures(PlatformFailure what, int count);
// Observes every modal dialog requested (name), for tests; null removes the observer.
using PlatformDialogObserver = void (*)(const char* name);
void PlatformSetDialogObserver(PlatformDialogObserver observer);
