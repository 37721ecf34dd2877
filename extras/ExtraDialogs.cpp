#include "extras/ExtraDialogs.h"

#include "platform/Platform.h"
#include "resources/ModuleResources.h"
#include "shell/AboutBox.h"
#include "shell/ModuleGlobals.h"

namespace {
constexpr const char* kInstallationDialog = "INSTALLATION";
constexpr const char* kRefusalLayerMasks = "REFUSALLAYERMASKS";
}  // namespace

intptr_t ShowAboutBoxFrom(void* instance) {
    return PlatformRunModalDialogFrom(instance, TW_DIALOG_ABOUT, AboutDialogProc, 0);
}

intptr_t ShowInstallationDialog() {
    return PlatformRunModalDialogFrom(moduleInstance, kInstallationDialog, AboutDialogProc, 0);
}

intptr_t ShowRefusalLayerMasks() { return ShowAlert(kRefusalLayerMasks); }
