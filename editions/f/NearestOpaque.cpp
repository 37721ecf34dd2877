// Edition F's search for the source of a render corner: a few steps down the blurred signed
// distance image, each of twice the distance, so that a point outside the opaque region lands
// about as far inside it as it was outside: content near an edge is mirrored across it.
#include <algorithm>
#include <cmath>

#include "editions/f/MirrorFill.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/LevelReader.h"
#include "engine/pyramid/PixelAccess.h"
#include "shell/EditionAccess.h"

namespace {

// Layer position x is read at distance-image position x + 8.5.
constexpr double DistanceReadOffset = DistanceMargin - 0.5;

float ToFloat(double v) { return static_cast<float>(v); }

// What a search reads, taken once per search: the opacity mask and the distance image.
struct SearchImages {
    const ImagePyramid* mask;
    MaskReader opaque;
    FloatLevelReader distance;

    SearchImages(const ImagePyramid* maskImage, const ImagePyramid* distanceImage)
        : mask(maskImage), opaque(maskImage, 0), distance(distanceImage, 0) {}

    float DistanceAt(double x, double y) const { return distance.Bilinear(ToFloat(x), ToFloat(y)); }

    float OpacityAt(int32_t x, int32_t y) const {
        if (IsOutsideLevel(x, y, mask, 0)) return 0.0f;
        return opaque.IsSet(x, y) ? 1.0f : 0.0f;
    }

    bool Step(float x, float y, float* outX, float* outY, bool* stopped) const;
};

}  // namespace

int32_t MaskIndex(float v) {
    // Far beyond any layer, and every non-finite value, reads as outside.
    if (!(std::fabs(v) < 1e9f)) return -1;
    // The layer's top and left border lines read its first row and column, as every point just
    // inside them does; read as outside, a corner there could never land where the gradient runs
    // along the border.
    if (v == -1.0f) return 0;
    return static_cast<int32_t>(v);
}

bool IsOutsideLevel(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    return static_cast<uint32_t>(x) >= static_cast<uint32_t>(image->levelWidth[level]) ||
           static_cast<uint32_t>(y) >= static_cast<uint32_t>(image->levelHeight[level]);
}

float OpacityMaskAt(int32_t x, int32_t y) {
    const ImagePyramid* mask = parameterBlock->opacityMask;
    if (IsOutsideLevel(x, y, mask, 0)) return 0.0f;
    return MaskReader(mask, 0).IsSet(x, y) ? 1.0f : 0.0f;
}

float OpacityMaskAtClamped(int32_t x, int32_t y) {
    const ImagePyramid* mask = parameterBlock->opacityMask;
    x = x >= 0 ? std::min(x, mask->levelWidth[0] - 1) : 0;
    y = y >= 0 ? std::min(y, mask->levelHeight[0] - 1) : 0;
    return OpacityMaskAt(x, y);
}

void Normalize2(double x, double y, double* outX, double* outY) {
    const double length = std::sqrt(x * x + y * y);
    *outX = x / length;
    *outY = y / length;
}

bool SearchImages::Step(float x, float y, float* outX, float* outY, bool* stopped) const {
    if (stopped) *stopped = false;
    const double w = mask->levelWidth[0];
    const double h = mask->levelHeight[0];
    // Back towards the layer, across its nearest edge.
    if (x < -1.0f) x = ToFloat(-2.0 - x);
    if (y < -1.0f) y = ToFloat(-2.0 - y);
    if (x > w) x = ToFloat(2.0 * w - x);
    if (y > h) y = ToFloat(2.0 * h - y);
    *outX = x;
    *outY = y;
    if (OpacityAt(MaskIndex(x), MaskIndex(y)) > 0.5f) return true;

    const double dx = x + DistanceReadOffset;
    const double dy = y + DistanceReadOffset;
    const double gx = static_cast<double>(DistanceAt(dx + 1.0, dy)) - DistanceAt(dx - 1.0, dy);
    const double gy = static_cast<double>(DistanceAt(dx, dy + 1.0)) - DistanceAt(dx, dy - 1.0);
    // On a ridge of the distance (the middle of a symmetric gap) there is no way down: the
    // point stays where it is rather than going nowhere.
    if ((gx == 0.0 && gy == 0.0) || !std::isfinite(gx) || !std::isfinite(gy)) {
        if (stopped) *stopped = true;
        return false;
    }
    double nx = 0.0;
    double ny = 0.0;
    Normalize2(gx, gy, &nx, &ny);
    const double d = DistanceAt(dx, dy);
    const float nextX = ToFloat(x - 2.0 * d * nx);
    const float nextY = ToFloat(y - 2.0 * d * ny);
    if (!std::isfinite(nextX) || !std::isfinite(nextY)) {
        if (stopped) *stopped = true;
        return false;
    }
    *outX = nextX;
    *outY = nextY;
    return OpacityAt(MaskIndex(nextX), MaskIndex(nextY)) > 0.5f;
}

bool NearestOpaqueStep(float x, float y, float* outX, float* outY, bool* stopped) {
    const SearchImages images(parameterBlock->opacityMask, parameterBlock->fillFieldX);
    return images.Step(x, y, outX, outY, stopped);
}

int32_t FindNearestOpaque(float x, float y, float* sourceX, float* sourceY) {
    *sourceX = x;
    *sourceY = y;
    if (!parameterBlock->opacityMask || !parameterBlock->fillFieldX) return 0;
    const int32_t xi = MaskIndex(x);
    const int32_t yi = MaskIndex(y);
    // Beyond the layer next to an opaque edge pixel: the corner keeps its own position.
    if (IsOutsideLevel(xi, yi, parameterBlock->opacityMask, 0) && OpacityMaskAtClamped(xi, yi) == 1.0f) return 0;
    const SearchImages images(parameterBlock->opacityMask, parameterBlock->fillFieldX);
    int32_t steps = 0;
    while (steps < NearestOpaqueMaxSteps) {
        bool stopped = false;
        const bool found = images.Step(x, y, &x, &y, &stopped);
        if (stopped) break;
        ++steps;
        if (found) break;
    }
    *sourceX = x;
    *sourceY = y;
    return steps;
}
