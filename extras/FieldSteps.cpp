#include "extras/FieldSteps.h"

#include <cmath>
#include <cstdint>

#include "editions/e/FillAnalysis.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "extras/LevelStatistics.h"

namespace {

// The images a step walks; the others it reads or writes may lack pixels (reading 0, taking
// no writes) but must be given.
bool HasPixels(const ImagePyramid* image) { return image && image->tileTable; }

}  // namespace

void NormalizeVectorField(ImagePyramid* x, ImagePyramid* y) {
    if (!HasPixels(x) || !y) return;
    for (int32_t j = 0; j < x->levelHeight[0]; ++j) {
        for (int32_t i = 0; i < x->levelWidth[0]; ++i) {
            const float vx = GetFloat(i, j, x, 0);
            const float vy = GetFloat(i, j, y, 0);
            const float length = std::sqrt(vx * vx + vy * vy);
            if (length > 0.0f) {
                SetFloat(i, j, x, 0, vx / length);
                SetFloat(i, j, y, 0, vy / length);
            } else {
                SetFloat(i, j, x, 0, -1.0f);
                SetFloat(i, j, y, 0, 0.0f);
            }
        }
    }
}

void NormaliseMinMax(ImagePyramid* image) {
    if (!HasPixels(image) || image->pixelType != PixelType::PixelTypeGrayFloat) return;
    float lo = 0.0f;
    float hi = 0.0f;
    float sum = 0.0f;
    LevelMinMaxSum(image, 0, &lo, &hi, &sum);
    const float range = hi - lo;
    const float factor = range > 0.0f ? static_cast<float>(1.0 / static_cast<double>(range)) : 1.0f;
    for (int32_t j = 0; j < image->levelHeight[0]; ++j)
        for (int32_t i = 0; i < image->levelWidth[0]; ++i)
            SetFloat(i, j, image, 0, (GetFloat(i, j, image, 0) - lo) * factor);
}

void ReplaceZerosWithUnset(ImagePyramid* image) {
    if (!HasPixels(image)) return;
    for (int32_t j = 0; j < image->levelHeight[0]; ++j)
        for (int32_t i = 0; i < image->levelWidth[0]; ++i)
            if (GetFloat(i, j, image, 0) == 0.0f) SetFloat(i, j, image, 0, DistanceUnset);
}

void MergeWhereZero(ImagePyramid* d, ImagePyramid* x, ImagePyramid* y, const ImagePyramid* x2,
                    const ImagePyramid* y2, const ImagePyramid* d2) {
    if (!HasPixels(d2) || !d || !x || !y || !x2 || !y2) return;
    for (int32_t j = 0; j < d2->levelHeight[0]; ++j) {
        for (int32_t i = 0; i < d2->levelWidth[0]; ++i) {
            const float before = GetFloat(i, j, d, 0);
            SetFloat(i, j, d, 0, GetFloat(i, j, d2, 0));
            if (before == 0.0f) {
                SetFloat(i, j, x, 0, GetFloat(i, j, x2, 0));
                SetFloat(i, j, y, 0, GetFloat(i, j, y2, 0));
            }
        }
    }
}
