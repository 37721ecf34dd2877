// The module records its instance handle when the host loads it: dialogs, bitmaps and icons
// are loaded from it.
#include <windows.h>

#include "platform/Platform.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) PlatformSetModuleInstance(instance);
    return TRUE;
}
