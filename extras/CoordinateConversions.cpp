#include "extras/CoordinateConversions.h"

#include <algorithm>
#include <cmath>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/render/RenderCells.h"
#include "extras/ExtendedRenderContext.h"
#include "mathlib/Complex.h"
#include "shell/RunState.h"

void PixelCentreToUnit(int32_t x, int32_t y, float* u, float* v, float width, float height) {
    // 2x + 1 formed exactly, so large positions round once.
    const float twiceX = static_cast<float>(int64_t{x} + 1 + x);
    const float twiceY = static_cast<float>(int64_t{y} + 1 + y);
    *u = twiceX / (width + width);
    *v = twiceY / (height + height);
}

void PixelCentreToUnitF(float x, float y, float* u, float* v, float width, float height) {
    *u = (x + 1.0f + x) / (width + width);
    *v = (y + 1.0f + y) / (height + height);
}

void UnitToPixel(float* x, float* y, float u, float v, float width, float height) {
    *x = u * width - 0.5f;
    *y = v * height - 0.5f;
}

void PixelCentreToTexture(float x, float y, float* u, float* v, const ImagePyramid* image) {
    PixelCentreToTextureLevel(x, y, u, v, image, 0);
}

void PixelCentreToTextureLevel(float x, float y, float* u, float* v, const ImagePyramid* image, int32_t level) {
    const int32_t last = std::min(std::max(image->lastLevel, 0), PyramidMaxLevels - 1);
    const int32_t k = std::min(std::max(level, 0), last);
    *u = (x + 0.5f) * image->invLevelWidth[k];
    *v = (y + 0.5f) * image->invLevelHeight[k];
}

void MapPixelCentreToTexture(float x, float y, const RegionMapping& mapping, float* u, float* v, float* centredU,
                             float* centredV) {
    MapPixelToTexture(x + 0.5f, y + 0.5f, mapping, u, v);
    *centredU = (*u - 0.5f) * mapping.image->aspectX;
    *centredV = (*v - 0.5f) * mapping.image->aspectY;
}

void CentreAndScale(float* u, float* v, const ImagePyramid* image) {
    *u = (*u - 0.5f) * image->aspectX;
    *v = (*v - 0.5f) * image->aspectY;
}

void PixelToAspectUnits(float a, float b, float s, float c, float d, float* u, float* v,
                        const ExtendedRenderContext* context) {
    *u = (c / s + a) * context->invFilterWidth * s;
    *v = (d / s + b) * context->invFilterHeight * s * context->filterAspect;
}

void CentredToTexture(double* u, double* v, double x, double y, const ExtendedRenderContext* context) {
    *u = x + 0.5;
    *v = y / static_cast<double>(context->filterAspect) + 0.5;
}

void TextureToCentred(double* x, double* y, double u, double v, const ExtendedRenderContext* context) {
    *x = u - 0.5;
    *y = (v - 0.5) * static_cast<double>(context->filterAspect);
}

void TransformAboutCentre(double* outU, double* outV, double u, double v, double a, double b) {
    const Complex turned = ComplexMultiply(Complex{u - 0.5, v - 0.5}, Complex{a, b});
    *outU = turned.re + 0.5;
    *outV = turned.im + 0.5;
}

void FilterRectProportions(const PluginData* data, float* width, float* height, float* aspect) {
    const VRect r = data ? data->storedFilterRect : VRect{0, 0, 0, 0};
    // Sides of 2,000,000 pixels: the difference is formed in 64 bits.
    *width = static_cast<float>(int64_t{r.right} - r.left);
    *height = static_cast<float>(int64_t{r.bottom} - r.top);
    *aspect = *width > 0.0f && *height > 0.0f ? *height / *width : 1.0f;
}

float WrapSigned(float d) {
    if (d > 0.5f) return d - 1.0f;
    if (d < -0.5f) return d + 1.0f;
    return d;
}

float PeriodicDistance(float a, float b) {
    const float d = std::fabs(a - b);
    return std::min(d, 1.0f - d);
}
