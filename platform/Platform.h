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
// Offers the rest of the calling thread's time slice to another ready thread (a thread
// waiting on a busy flag lets the one it waits for run).
void PlatformYieldThread();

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
// The same block without the zero fill, for memory its user clears where it is used.
void* PlatformGlobalAllocLockedUncleared(size_t size);
void PlatformGlobalFreeLocked(void* block);  // unlocks and frees the block that holds the pointer
// Tells the system that a large heap block is best backed by large pages (fewer, cheaper
// first touches); nothing where the system offers no such choice.
void PlatformAdviseLargeBlock(void* block, size_t size);

// The module's own instance handle, recorded when the module is attached.
void* PlatformModuleInstance();
void PlatformSetModuleInstance(void* instance);

// Modal dialog from the module's resources, by name, shown inside the activation context
// of the module's manifest, with no parent window. The dialog procedure has the Windows
// signature and gets the Windows messages below; on Linux the stand-in prints the dialog's
// title and text to stderr, sends the procedure its initialisation and a paint, and then
// presses the default button (or closes a dialog that has none). Returns the result the
// procedure ended the dialog with, -1 when the dialog could not be shown.
using PlatformDialogProc = intptr_t (*)(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t PlatformRunModalDialog(const char* name, PlatformDialogProc proc, intptr_t param);
// The same from the resources of the given module instance (the Linux stand-in has one
// resource table and ignores the instance).
intptr_t PlatformRunModalDialogFrom(void* instance, const char* name, PlatformDialogProc proc, intptr_t param);
enum PlatformDialogMessage : unsigned {
    PlatformMessagePaint = 0x000F,
    PlatformMessageClose = 0x0010,
    PlatformMessageEraseBackground = 0x0014,  // wParam: the device context
    PlatformMessageInitDialog = 0x0110,
    PlatformMessageCommand = 0x0111,  // wParam: control id (low word), notification (high word)
};
void PlatformEndDialog(void* dialog, intptr_t result);
// Centres the dialog on its parent (the desktop when it has none): in the middle across, a
// third of the free height down, kept on the screen.
void PlatformCentreDialog(void* dialog);
// Fills the dialog's whole window, in client coordinates, with white into the context.
void PlatformEraseDialogBackground(void* dialog, void* deviceContext);
// Runs paint(dialog) between the begin and the end of painting the dialog.
void PlatformPaintDialog(void* dialog, void (*paint)(void* dialog));

// Pictures of the module's resources, for dialogs. Rectangles in a dialog's client pixels.
struct PlatformRect {
    int32_t left, top, right, bottom;
};
// The control's window rectangle in the dialog's client coordinates; false when it cannot be had.
bool PlatformGetDialogItemRect(void* dialog, int control, PlatformRect* rect);
// The width in pixels of a bitmap or an icon of the module; 0 when it cannot be loaded.
int PlatformPictureWidth(int id, bool isIcon);
// Stretches the module's bitmap into the rectangle of the dialog; a failed load draws nothing.
void PlatformDrawBitmap(void* dialog, int id, const PlatformRect& rect);

// Where a module carries no resources (the Linux stand-in), the module hands over what the
// dialogs need instead: each dialog's title, text and default button (0: none), and the
// sizes of the pictures. Windows reads the real resources and ignores this.
struct PlatformDialogResource {
    const char* name;
    const char* title;
    const char* text;
    int defaultButton;
};
struct PlatformPictureResource {
    int id;
    bool isIcon;
    int width;
};
struct PlatformModuleResources {
    const PlatformDialogResource* dialogs;
    int dialogCount;
    const PlatformPictureResource* pictures;
    int pictureCount;
};
void PlatformSetModuleResources(const PlatformModuleResources* resources);

// Opens a web address with the default browser and returns the shell's result: above 32
// when the open was started, an error code of 32 or less otherwise (the Linux stand-in opens
// nothing and returns PlatformWebOpenStarted).
constexpr intptr_t PlatformWebOpenStarted = 42;
intptr_t PlatformOpenWebAddress(const char* address);

// Calendar time of the C library in whole seconds.
int64_t PlatformCalendarTime();
// Test seam: the calendar time comes from `clock` while one is set; null restores the C library's.
using PlatformClock = int64_t (*)();
void PlatformSetClockOverride(PlatformClock clock);

// The system time in Coordinated Universal Time, broken down as Windows' 16-byte system-time
// record, and the file time: 100-nanosecond intervals since 1 January 1601.
struct PlatformSystemTime {
    uint16_t year;
    uint16_t month;      // 1..12
    uint16_t dayOfWeek;  // 0 Sunday .. 6 Saturday
    uint16_t day;        // 1..31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};
static_assert(sizeof(PlatformSystemTime) == 16, "the system-time record is 16 bytes");
// The current time; while a clock override is set, the override's second, milliseconds 0.
void PlatformGetSystemTime(PlatformSystemTime* time);
// Conversions as Windows makes them: false for a field out of range (the day of the week is
// not read) or a file time of 2^63 and above, and the output is then left as it was.
bool PlatformSystemTimeToFileTime(const PlatformSystemTime& time, uint64_t* fileTime);
bool PlatformFileTimeToSystemTime(uint64_t fileTime, PlatformSystemTime* time);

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
// For tests of the Linux stand-in: called while a dialog is shown; returns the control to
// press (0: the default button, -1: close the window). Null restores the default button.
using PlatformDialogResponder = int (*)(const char* name);
void PlatformSetDialogResponder(PlatformDialogResponder responder);
// Observes every web address opened (the Linux stand-in opens nothing); null removes it.
using PlatformWebAddressObserver = void (*)(const char* address);
void PlatformSetWebAddressObserver(PlatformWebAddressObserver observer);
