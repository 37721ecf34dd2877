// Edition E's hooks around the render pass: the release of its fill images. The corner
// hooks are not in the module yet.
#include <initializer_list>

#include "engine/EditionHooks.h"
#include "engine/ImagePyramid.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

void ReleaseFillImages(PluginData* /*data*/) {
    if (!parameterBlock) return;
    for (ImagePyramid** slot : {&parameterBlock->opacityMask, &parameterBlock->fillFieldX, &parameterBlock->fillFieldY,
                                &parameterBlock->fillFieldSpare}) {
        DestroyImagePyramid(slot);
        *slot = nullptr;
    }
}
