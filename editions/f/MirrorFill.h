// Edition F's fill: a signed distance image of the layer's opacity, built once per run on the
// host's thread, and a short descent on it from every render corner, run on the render workers.
//
// The distance image D (fillFieldX) is a framed gray float image reaching 9 pixels beyond the
// layer on the left and top and 11 on the right and bottom (frame included): its pixel (X, Y)
// stands for layer pixel (X - 9, Y - 9). It is negative inside the opaque region, positive
// outside it, about 0 at its edge, and blurred.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct VRect;

// A pixel whose alpha, widened to double, is at least this (252/255) is opaque.
constexpr double OpaqueAlphaThreshold = 0.9882352941176471;
// Start value of a pixel a sweep is still to reach.
constexpr float DistanceFar = 9000000.0f;
// Width of the box passes that smooth the distance image.
constexpr float FillFieldBlurSize = 6.0f;
// Layer pixel x lies at distance-image pixel x + DistanceMargin.
constexpr int32_t DistanceMargin = 9;
// The most descent steps a corner takes.
constexpr int32_t NearestOpaqueMaxSteps = 20;

// ---- The distance image, on the host's thread.

// D's start values on one level, frame included: the alpha of the nearest layer pixel where it
// is below the threshold (a seed of the first sweep), DistanceFar where it is opaque.
void SeedDistanceField(const ImagePyramid* source, ImagePyramid* distance, int32_t level);
// Between the two sweeps: every value but an exact 0 changes sign; an exact 0 (a fully
// transparent pixel) becomes DistanceFar, to be reached from the non-transparent region.
void FlipDistanceField(ImagePyramid* distance);
// Three box passes of width `size` per axis over rect of one level, in place, each pass a batch
// of line-filter jobs on the worker threads that finishes before the next is posted.
void BoxBlur3(ImagePyramid* image, int32_t level, const VRect& rect, float size);

// ---- The search, on the render workers (read only).

// The source of corner (x, y): the corner itself when it lies beyond the layer next to an
// opaque edge pixel, or when there is no distance image or mask; otherwise the end of at most
// NearestOpaqueMaxSteps descent steps. Returns the steps taken.
int32_t FindNearestOpaque(float x, float y, float* sourceX, float* sourceY);
// One descent step from (x, y): the point is mirrored back towards the layer, then moved twice
// its blurred distance down the distance gradient. Returns whether the point it gives lies on
// the mask. `stopped` (may be null) is set when the gradient is zero or not finite: the point
// given is then the mirrored start, and descending further would not move it.
bool NearestOpaqueStep(float x, float y, float* outX, float* outY, bool* stopped);
// 1.0 on an opaque pixel of the mask, 0.0 elsewhere and beyond the layer.
float OpacityMaskAt(int32_t x, int32_t y);
// OpacityMaskAt at the position clamped into the layer.
float OpacityMaskAtClamped(int32_t x, int32_t y);
// Whether (x, y) lies beyond the level; negative coordinates do.
bool IsOutsideLevel(int32_t x, int32_t y, const ImagePyramid* image, int32_t level);
// The vector scaled to length 1 (the caller keeps the zero vector away).
void Normalize2(double x, double y, double* outX, double* outY);
// The integer position of a mask test (truncation towards zero, and -1, the layer's top and
// left border line, to 0); a position that is not finite or lies far beyond any layer gives a
// position outside every layer.
int32_t MaskIndex(float v);

// The source position of cell (x, y) of a render job's corner grid.
struct RenderContext;
float CellSourceU(int32_t x, int32_t y, const RenderContext* context);
float CellSourceV(int32_t x, int32_t y, const RenderContext* context);
