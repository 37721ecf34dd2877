#include "shell/SourceImport.h"

#include "engine/ImagePyramid.h"
#include "shell/ModuleGlobals.h"
#include "shell/PendingSteps.h"
#include "shell/RunState.h"

void EnsureSourceLoaded(PluginData* data) {
    if (parameterBlock->sourceLoaded) return;
    // The rectangle stored at prepare fixes the size, whatever the host's record says now.
    const VRect& rect = data->storedFilterRect;
    if (!InitSourcePyramid(rect.right - rect.left, rect.bottom - rect.top, data)) {
        SetFailure(ResultSourceImageFailed, StepCodeSourceAlloc);
        return;
    }
    data->maskWanted = 1;
    LoadSource(data);
}
