#include "shell/AboutBox.h"

#include "platform/Platform.h"

void ShowAboutBox() { PlatformRunModalDialog("ABOUTBOX", nullptr, 0); }
void ShowRefusalNoTransparency() { PlatformRunModalDialog("REFUSAL1", nullptr, 0); }
void ShowRefusalOldHost() { PlatformRunModalDialog("REFUSAL2", nullptr, 0); }
