// Edition E's opacity mask: 1.0 where the layer is opaque enough to count, else 0. The
// edition's own steps do not read it; it is kept for the run like every edition's mask. It has
// a name of its own because the 32-bit module carries it beside its own mask builder.
#include "editions/e/FillAnalysis.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"

ImagePyramid* BuildEditionEOpacityMask(ImagePyramid* source) {
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    ImagePyramid* mask = CreateImagePyramid(w, h, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
    if (!mask) return nullptr;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                float colour[4];
                GetPixelRGBA(x, y, source, 0, colour);
                // At or above the threshold, where the analysis asks for strictly above it.
                SetPixelValue(x, y, mask, 0, static_cast<double>(colour[3]) >= AlphaThresholdOpaque ? 1.0f : 0.0f);
            }
        }
    };
    RunRowBandsOnce(0, h, w, rows);
    return mask;
}
