#include "extras/ExtraDialogs.h"

#include "platform/Platform.h"
#include "resources/ModuleResources.h"
#include "shell/AboutBox.h"
#include "shell/ModuleGlobals.h"

namespace {
constexpr const char* InstallationDialog = "INSTALLATION";
constexpr const char* RefusalLayerMasks = "REFUSALLAYERMASKS";
}  // namespace

intptr_t ShowAboutBoxFrom(void* instance) {
    return PlatformRunModalDialogFrom(instance, TW_DIALOG_ABOUT, AboutDialogProc, 0);
}

intptr_t ShowInstallationDialog() {
    return PlatformRunModalDialogFrom(moduleInstance, InstallationDialog, AboutDialogProc, 0);
}

intptr_t ShowRefusalLayerMasks() { return ShowAlert(RefusalLayerMasks); }
