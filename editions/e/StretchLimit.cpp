#include "editions/e/StretchLimit.h"

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "shell/EditionAccess.h"

bool MapStretchBelowLimit(int32_t x, int32_t y) {
    const ImagePyramid* mapX = parameterBlock ? parameterBlock->fillFieldX : nullptr;
    const ImagePyramid* mapY = parameterBlock ? parameterBlock->fillFieldY : nullptr;
    if (!mapX || !mapY) return true;
    // Layer pixel (x, y) lies at (x + 1, y + 1) of the framed maps. A compressed or reversed
    // map gives a small or negative sum and always passes.
    const float stretch = (GetFloat(x + 2, y + 1, mapX, 0) - GetFloat(x, y + 1, mapX, 0)) +
                          (GetFloat(x + 1, y + 2, mapY, 0) - GetFloat(x + 1, y, mapY, 0));
    return AnisoStretchLimit > stretch;
}

void SampleWithCornerFootprintLimited(int32_t x, int32_t y, const CornerSources& corners, const ImagePyramid* pyramid,
                                      float colour[4], float blur, SamplerState* state) {
    const CornerSources& s = corners;
    // Taken at the pixel's centre, along the pixel's lower edge, then along its right edge.
    SampleFootprint footprint{
        static_cast<float>(static_cast<double>(s.cU) - 0.5 * static_cast<double>(pyramid->invLevelWidth[0])),
        static_cast<float>(static_cast<double>(s.cV) - 0.5 * static_cast<double>(pyramid->invLevelHeight[0])),
        {s.cU - s.aU, s.cV - s.aV, s.cU - s.bU, s.cV - s.bV},
        DerivativesGiven};
    if (!MapStretchBelowLimit(x, y)) {
        footprint.missing = DerivativesMissing;
        for (float& d : footprint.derivatives) d = 0.0f;
    }
    SampleAnisotropic(footprint, pyramid, colour, blur, state);
}
