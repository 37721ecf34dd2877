// Modal dialogs from the module's resources.
#include <windows.h>

#include "platform/PlatformCommon.h"

intptr_t PlatformRunModalDialog(const char* name, PlatformDialogProc proc, intptr_t param) {
    PlatformNotifyDialog(name);
    return DialogBoxParamA(static_cast<HINSTANCE>(PlatformModuleInstance()), name, nullptr,
                           reinterpret_cast<DLGPROC>(proc), param);
}

void PlatformOpenWebAddress(const char* address) {
    ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}
