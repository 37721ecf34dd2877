#include "extras/RendererLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editions/e/StretchLimit.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/sampling/AnisotropicSampler.h"
#include "engine/sampling/LanczosTable.h"
#include "extras/ScalarRoutines.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

// Framed position of a layer coordinate, held in range at the largest one.
int32_t Framed(int32_t v) { return v < std::numeric_limits<int32_t>::max() ? v + 1 : v; }

float ReadSlot(const ImagePyramid* slot, int32_t x, int32_t y) { return slot ? GetFloat(x, y, slot, 0) : 0.0f; }

}  // namespace

float* FillFieldAt(int32_t x, int32_t y, float* fx, float* fy) {
    // The 32-bit module's own fill leaves fillFieldY empty.
    const ImagePyramid* mapX = parameterBlock ? parameterBlock->fillFieldX : nullptr;
    const ImagePyramid* mapY = parameterBlock ? parameterBlock->fillFieldY : nullptr;
    if (fx) *fx = ReadSlot(mapX, Framed(x), Framed(y));
    if (fy) *fy = ReadSlot(mapY, Framed(x), Framed(y));
    return fy;
}

bool StretchTestCorner(int32_t x, int32_t y, const float a[2], const float b[2], const float c[2], float d[4],
                       int32_t* code) {
    *code = DerivativesGiven;
    d[0] = c[0] - a[0];
    d[1] = c[1] - a[1];
    d[2] = c[0] - b[0];
    d[3] = c[1] - b[1];
    const bool below = MapStretchBelowLimit(x, y);
    if (!below) {
        d[0] = d[1] = d[2] = d[3] = 0.0f;
        *code = DerivativesMissing;
    }
    return below;
}

void SampleTapBilinear(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float weight,
                       float colour[4]) {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    if (!image || !image->tileTable) return;
    float lod = static_cast<float>(level) + fraction;
    const int32_t flags = ResolveWrap(&u, &v, &lod, image->wrapMode, image);
    if (flags & WrapOutsideTransparent) return;
    if (flags & WrapLodMoved) level = TruncSaturated(lod);
    if (level == 0 && weight == -1.0f) {
        NearestTexel(image, 0, u, v, colour);
        return;
    }
    // A level the image does not have samples the nearest one it has.
    level = std::min(std::max(level, 0), image->lastLevel);
    SampleRgbaBilinear(u, v, image, level, colour);
}

TapRecord* ClearTapRecord(TapRecord* record) {
    if (!record) return record;
    record->level = 0;
    record->fraction = 0.0f;
    record->u = 0.0f;
    record->v = 0.0f;
    record->weight = 0.0f;
    return record;
}
