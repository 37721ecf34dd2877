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

void SampleWithCornerFootprintLimited(int32_t x, int32_t y, const float a[2], const float b[2], const float c[2],
                                      const ImagePyramid* pyramid, float colour[4], float blur, SamplerState* state) {
    // Along the pixel's lower edge, then along its right edge.
    float derivatives[4] = {c[0] - a[0], c[1] - a[1], c[0] - b[0], c[1] - b[1]};
    int32_t missing = DerivativesGiven;
    if (!MapStretchBelowLimit(x, y)) {
        missing = DerivativesMissing;
        derivatives[0] = derivatives[1] = derivatives[2] = derivatives[3] = 0.0f;
    }
    const float u = static_cast<float>(static_cast<double>(c[0]) - 0.5 * static_cast<double>(pyramid->invLevelWidth[0]));
    const float v = static_cast<float>(static_cast<double>(c[1]) - 0.5 * static_cast<double>(pyramid->invLevelHeight[0]));
    SampleAnisotropic(derivatives, u, v, missing, pyramid, colour, blur, state);
}
