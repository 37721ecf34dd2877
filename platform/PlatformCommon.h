// Internals shared by the platform implementations.
#pragma once

#include "platform/Platform.h"

bool PlatformShouldFail(PlatformFailure what);  // consumes one injected failure
void PlatformNotifyDialog(const char* name);
PlatformDialogResponder PlatformCurrentDialogResponder();
void PlatformNotifyWebAddress(const char* address);
int PlatformProcessorCountOverride();
PlatformClock PlatformCurrentClockOverride();  // null when the C library's clock is used
