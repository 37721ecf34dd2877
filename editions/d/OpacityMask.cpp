// Edition D's opacity mask: 1.0 where the layer is at least a tenth opaque, else 0. The march
// ends on it.
#include "editions/d/CornerMarchRows.h"
#include "editions/d/DirectionField.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

ImagePyramid* BuildOpacityMask(ImagePyramid* source) {
    ForgetRowMarches();
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    ImagePyramid* mask = CreateImagePyramid(w, h, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
    if (!mask) {
        // Without a mask no march could end on the opaque region: the run fails as it does
        // when the field cannot be made, rather than reporting the bled layer as its fill.
        DestroyImagePyramid(&parameterBlock->fillFieldX);
        DestroyImagePyramid(&parameterBlock->fillFieldY);
        parameterBlock->fillFieldX = nullptr;
        parameterBlock->fillFieldY = nullptr;
        SetResult(userCanceledErr);
        return nullptr;
    }
    // Every pixel on its own: the rows run in bands.
    RunRowBandsOnce(0, h, static_cast<int64_t>(w) * 8, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                float colour[4];
                GetPixelRGBA(x, y, source, 0, colour);
                SetPixelValue(x, y, mask, 0, static_cast<double>(colour[3]) >= AlphaThresholdOpaque ? 1.0f : 0.0f);
            }
        }
    });
    return mask;
}
