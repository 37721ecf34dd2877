// Further entries into the module's modal dialogs: the About box from a given module
// instance, and two dialogs the module's resources do not hold (each gives -1 and shows
// nothing).
#pragma once

#include <cstdint>

// Shows the About box from the instance's resources, also while one is already open; returns
// the control or 1 that ended it, -1 when it could not be shown.
intptr_t ShowAboutBoxFrom(void* instance);
intptr_t ShowInstallationDialog();
intptr_t ShowRefusalLayerMasks();
