// Edition E's analysis of the layer, run once per filter run on the host's thread inside the
// fill preparation: the signed distance from the edge of the opaque region, the ridges (middle
// lines) of the opaque and transparent areas, a level function rising from the opaque ridges
// to the transparent ones, walks from every opaque edge pixel up that function to a
// transparent ridge, the walks' displacements spread over the whole layer, and the displaced
// pixel grid rasterised into two inverse maps (fillFieldX, fillFieldY): for every layer grid
// point, the layer position its colour comes from.
//
// Every working plane is a framed float plane of the layer's size: layer pixel (x, y) at
// plane pixel (x + 1, y + 1).
#pragma once

#include <cstdint>

#include "editions/e/FillGeometry.h"
#include "editions/e/LayerOpacity.h"

struct HeldPlane;
struct ImagePyramid;

// A pixel whose alpha, widened to double, is above this is opaque to the analysis.
constexpr double AlphaThresholdOpaque = 0.0158730159;
// Start value of a distance no boundary has reached yet, and the mark of an unwritten map cell.
constexpr float DistanceUnset = 1e9f;
// Direction change (0.65 pi) above which a pixel lies on a ridge.
constexpr float RidgeAngleThreshold = 2.0420353f;
// Sweeps of each multigrid solve.
constexpr int32_t FillSolveSweeps = 30;

// Edition E's opacity mask of the layer (alpha at least AlphaThresholdOpaque), or null.
ImagePyramid* BuildEditionEOpacityMask(ImagePyramid* source);

// ---- Distance and ridges.

// Level 0 of the plane, frame included: `boundary` on opaque pixels with a non-opaque
// 4-neighbour, `other` on every other layer pixel, DistanceUnset on the frame.
void SeedBoundaryPlane(const ImagePyramid* source, ImagePyramid* plane, int32_t level, float boundary, float other);
void SeedBoundaryPlane(const LayerOpacity& opacity, ImagePyramid* plane, float boundary, float other);
// Negates the distances over the opaque region; the frame follows its nearest layer pixel.
void SignDistanceByOpacity(const ImagePyramid* source, ImagePyramid* distance, int32_t level);
void SignDistanceByOpacity(const LayerOpacity& opacity, ImagePyramid* distance);
// A new ridge plane of level 0 alone (0 on ridge pixels, 1 elsewhere), or null.
ImagePyramid* DetectRidges(const ImagePyramid* source, const ImagePyramid* distance, int32_t level, float threshold);
// Thins the ridges in place until a cycle of the eight directions removes nothing.
void ThinRidges(ImagePyramid* ridges);
// One in-place hit-or-miss pass of one direction (0..7); returns the pixels it removed.
int32_t ThinRidgesPass(ImagePyramid* ridges, int32_t direction);

// ---- Level function.

// v := 1 - v over level 0.
void InvertPlane(ImagePyramid* plane);
// Inverts the ridge plane into the level function's mask (ridges and the outer ring held)
// and returns the values they are held to (0 opaque, 1 transparent), or null.
ImagePyramid* BuildLevelConstraints(const ImagePyramid* source, ImagePyramid* ridges, int32_t level);
ImagePyramid* BuildLevelConstraints(const LayerOpacity& opacity, ImagePyramid* ridges);
// The same in two steps, the ridge plane freed between them: the ridges inverted with the outer
// ring held, as the held plane of the level solve (or null); then the values from that plane.
HeldPlane* HoldLevelRidges(ImagePyramid* ridges);
ImagePyramid* BuildLevelConstraints(const LayerOpacity& opacity, const HeldPlane* held);
// The inverted ridge plane as the level solve's held plane stands for it: 1 where held, 0
// elsewhere, at full size only; or null.
ImagePyramid* RidgesFromHeld(const HeldPlane* held);
// Keeps the ridge mark only on the transparent ridges off the outer ring.
void KeepTransparentRidges(const ImagePyramid* source, ImagePyramid* ridges, int32_t level);
void KeepTransparentRidges(const LayerOpacity& opacity, ImagePyramid* ridges);

// ---- Walks to the ridges.

// The end of the walk from plane position (x, y) up the level function to a transparent ridge.
void WalkToRidge(float x, float y, float* endX, float* endY, const ImagePyramid* levelFunction,
                 const ImagePyramid* ridges);
// The unit gradient of the level function at a plane position.
Vec2 LevelGradientDirection(const ImagePyramid* levelFunction, float x, float y, int32_t level);
// The displacements of the boundary pixels (walks) and of the opaque outer ring (0), held in
// the seed plane.
void ComputeRidgeDisplacements(ImagePyramid* shiftX, ImagePyramid* shiftY, const ImagePyramid* levelFunction,
                               const ImagePyramid* ridges, ImagePyramid* seeds, int32_t level,
                               const ImagePyramid* source);
// The same from the layer's opacity; shiftsZero: the two shift planes are known to hold 0 on
// level 0 already (new planes), so they are not filled again.
void ComputeRidgeDisplacements(ImagePyramid* shiftX, ImagePyramid* shiftY, const ImagePyramid* levelFunction,
                               const ImagePyramid* ridges, ImagePyramid* seeds, const LayerOpacity& opacity,
                               bool shiftsZero);

// The walks' displacements kept apart from the planes, so that each shift plane can be made
// when its solve comes: per plane row, the walks of the row's boundary pixels in column order.
struct RidgeShift {
    int32_t x;  // plane column
    float dx;
    float dy;
};
struct RidgeShifts {
    RidgeShift* shifts;  // null when there is no walk
    int64_t* rowStart;   // shifts of plane row y: [rowStart[y], rowStart[y + 1])
    int32_t rows;        // plane rows
};
// Walks from every pixel the seed plane holds at 1 and, as ComputeRidgeDisplacements does,
// adds the opaque part of the outer ring to the seeds (held at 0). False when the memory for
// the walks cannot be had; the seeds are then unchanged.
bool CollectRidgeShifts(const ImagePyramid* levelFunction, const ImagePyramid* ridges, ImagePyramid* seeds,
                        const LayerOpacity& opacity, RidgeShifts* walks);
// Writes one component of the walks (0: x, 1: y) into a plane holding 0 on level 0, and frames
// it: the plane is then as ComputeRidgeDisplacements leaves that component's plane.
void PlaceRidgeShifts(const RidgeShifts& walks, int32_t component, ImagePyramid* shift);
void FreeRidgeShifts(RidgeShifts* walks);

// ---- Inverse maps.

// Rasterises the displaced grid of the layer into the two maps, fills their holes and frames them.
void RasteriseInverseMap(const ImagePyramid* source, const ImagePyramid* displacementX,
                         const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY);
void RasteriseInverseMap(const LayerOpacity& opacity, const ImagePyramid* displacementX,
                         const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY);
// The same into map X and a new map Y of level 0 alone, which it returns (null when its memory
// cannot be had): the opacity is freed once nothing reads it any more, and map Y made only
// then, so that the two never take memory at once.
ImagePyramid* RasteriseInverseMapFreeing(LayerOpacity* opacity, const ImagePyramid* displacementX,
                                         const ImagePyramid* displacementY, ImagePyramid* mapX);
// One triangle of grid corners (x, y) + the three offsets (each 0 or 1 per axis).
void RasteriseTriangle(int32_t x, int32_t y, const int32_t offsets[3][2], const ImagePyramid* source, int32_t level,
                       const ImagePyramid* displacementX, const ImagePyramid* displacementY, ImagePyramid* mapX,
                       ImagePyramid* mapY);

struct HoleFillCount {
    int64_t met;
    int64_t filled;
};
// One red-black pass copying into unwritten cells their first written 4-neighbour.
HoleFillCount FillMapHoles(ImagePyramid* mapX, ImagePyramid* mapY);
