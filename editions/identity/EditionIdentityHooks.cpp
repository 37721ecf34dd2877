// The fill method's entry points; the analysis itself is not in the module yet.
#include "engine/EditionHooks.h"
#include "shell/PendingSteps.h"

void BuildFillField(ImagePyramid* /*source*/) { NotePendingStep("BuildFillField"); }

ImagePyramid* BuildOpacityMask(ImagePyramid* /*source*/) {
    NotePendingStep("BuildOpacityMask");
    return nullptr;
}

void ReleaseFillImages(PluginData* /*data*/) { NotePendingStep("ReleaseFillImages"); }
