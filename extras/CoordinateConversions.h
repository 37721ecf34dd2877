// Conversions between pixel positions, normalised coordinates (0 to 1 across an axis) and
// centred coordinates (normalised minus one half, scaled by an image's aspect or by the filter
// rectangle's). No shared state; positions are floats unless a name says otherwise.
#pragma once

#include <cstdint>

struct ExtendedRenderContext;
struct ImagePyramid;
struct PluginData;
struct RegionMapping;

// The centre of pixel x on an axis of W pixels: (2x + 1) / 2W, likewise for y.
void PixelCentreToUnit(int32_t x, int32_t y, float* u, float* v, float width, float height);
void PixelCentreToUnitF(float x, float y, float* u, float* v, float width, float height);
// The inverse: u * W - 0.5, v * H - 0.5.
void UnitToPixel(float* x, float* y, float u, float v, float width, float height);

// The centre of pixel (x, y) in the image's texture coordinates, at level 0 or at a level
// (clamped to the image's levels).
void PixelCentreToTexture(float x, float y, float* u, float* v, const ImagePyramid* image);
void PixelCentreToTextureLevel(float x, float y, float* u, float* v, const ImagePyramid* image, int32_t level);
// The renderer's pixel-to-texture mapping at the pixel's centre (x + 0.5, y + 0.5), and the
// same position centred and scaled by the image's aspect.
void MapPixelCentreToTexture(float x, float y, const RegionMapping& mapping, float* u, float* v, float* centredU,
                             float* centredV);
// u := (u - 0.5) * aspectX, v := (v - 0.5) * aspectY.
void CentreAndScale(float* u, float* v, const ImagePyramid* image);

// A position in units of the filter width on both axes: u = (c / s + a) * s / filterWidth,
// v = (d / s + b) * s / filterHeight * filterAspect.
void PixelToAspectUnits(float a, float b, float s, float c, float d, float* u, float* v,
                        const ExtendedRenderContext* context);
// Centred coordinates (y in units of the filter width) to texture coordinates and back.
void CentredToTexture(double* u, double* v, double x, double y, const ExtendedRenderContext* context);
void TextureToCentred(double* x, double* y, double u, double v, const ExtendedRenderContext* context);
// (u, v) turned and scaled about the centre (0.5, 0.5) by the complex factor a + ib.
void TransformAboutCentre(double* outU, double* outV, double u, double v, double a, double b);

// Width and height of the stored filter rectangle and height / width; an empty rectangle (a
// side of 0 or less, or no data block) gives aspect 1.0.
void FilterRectProportions(const PluginData* data, float* width, float* height, float* aspect);

// A difference folded into [-0.5, 0.5]: d - 1 above one half, d + 1 below minus one half.
float WrapSigned(float d);
// The distance of a and b on a circle of circumference 1: min(|a - b|, 1 - |a - b|).
float PeriodicDistance(float a, float b);
