// Dialog stand-in for Linux: the dialog is announced on stderr and ends at once.
#include <cstdio>

#include "platform/PlatformCommon.h"

intptr_t PlatformRunModalDialog(const char* name, PlatformDialogProc /*proc*/, intptr_t /*param*/) {
    PlatformNotifyDialog(name);
    std::fprintf(stderr, "[%s]\n", name);
    return 1;
}

void PlatformOpenWebAddress(const char* /*address*/) {}
