// Framed planes: single-channel float pyramids with a one-pixel frame around every level
// (layer pixel (x, y) at plane pixel (x + 1, y + 1); coarse pixel (X, Y) lies over fine
// pixel (2X, 2Y)). These operators fill the frames by a border mode and move values between
// levels for the multigrid solver. All reads clamp into the level, all writes outside it are
// ignored, and every operator leaves alone an absent image, one without pixels, or a level
// beyond the coarsest.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"
#include "pluginapi/PluginApi.h"

struct HeldPlane;

// How the frame of a level is filled from its inner pixels.
enum class BorderMode : int32_t {
    BorderModePeriodic = 0,        // sides wrap around to the opposite inner edge
    BorderModeReplicate = 7,       // sides copy the adjacent inner pixel
    BorderModeZero = 8,            // sides 0
    BorderModeCornersOnly = 9,     // sides untouched
    BorderModeExtrapolate = 10,    // sides continue the slope of the two inner pixels beside them
    BorderModeZeroSides = 11,      // left and right 0, top and bottom replicated
    BorderModeZeroTopBottom = 12,  // left and right replicated, top and bottom 0, corners 0
};

// Kinds of the scaled reduction, by the factor applied to the tap sum.
enum class ReduceKind : int32_t {
    ReduceKindDifferences = 1,  // twice the mean: differences double on the coarser grid
    ReduceKindMean = 2,
    ReduceKindEighth = 3,  // an eighth of the sum
    ReduceKindDouble = 4,  // twice the sum
};

// The raw codes of a mode or kind. Every code is accepted: a code not listed fills the
// frame's corners only, and a reduction of an unlisted kind takes the mean.
BorderMode ToBorderMode(int32_t code);
ReduceKind ToReduceKind(int32_t code);

// A new zero-filled framed plane of inner size w x h with all its levels (or level 0 alone), or
// null.
ImagePyramid* CreateFramedPlane(int32_t width, int32_t height);
ImagePyramid* CreateFramedPlane(int32_t width, int32_t height, ImageLevels levels);
// A new framed plane as large as the given image's level 0 (less its frame, if it has one).
// No pixels are copied.
ImagePyramid* CreateFramedPlaneLike(const ImagePyramid* image, ImageLevels levels = ImageLevels::ImageLevelsAll);

// Sets every pixel of every level to 0: the plane is then as a new one of its size, without
// the cost of new memory.
void ClearFramedPlane(ImagePyramid* image);

// Fills the frame around an inner area of the given size at one level.
void FillFrame(int32_t innerWidth, int32_t innerHeight, BorderMode borderMode, ImagePyramid* image, int32_t level);
// FillFrame with the level's own inner size.
void FillFrameAtLevel(BorderMode borderMode, ImagePyramid* image, int32_t level);

// Frames the first level, then reduces every level into the next, up to the coarsest.
void BuildScaledLevels(ImagePyramid* image, int32_t firstLevel, ReduceKind kind, BorderMode borderMode);
// Frames both planes at the level (the values by the border mode, the weights with zero
// sides), reduces the constraint pair into level + 1 and frames that level the same way.
void ReduceWeightedFramed(ImagePyramid* weights, ImagePyramid* values, int32_t level, BorderMode borderMode);
// ReduceWeightedFramed from the first level up to the one below the coarsest.
void BuildWeightedLevels(ImagePyramid* weights, ImagePyramid* values, int32_t firstLevel, BorderMode borderMode);
// Replaces the whole of the given level by interpolation from level + 1, then frames it.
void ProlongLevel(ImagePyramid* image, int32_t level, BorderMode borderMode);

// Clips a rectangle of the given level in place to the level's size.
void ClipRectToLevel(const ImagePyramid* image, int32_t level, VRect* rect);
// Factor of the scaled reduction by kind, before any factor of the module's own.
float ScaledReduceFactor(ReduceKind kind);

// The level reductions. Each module links one pair: the engine's in
// MultigridReduce.cpp (five-point cross), or a module's own in its place (listed in its
// edition.cmake). The rectangle is in level + 1 coordinates and is clipped in place; only
// its interior pixels are written.
//
// Scaled reduction of a framed plane into level + 1, which is framed afterwards.
void ReduceScaledLevel(ImagePyramid* image, int32_t level, VRect* rect, ReduceKind kind, BorderMode borderMode);
// Constraint reduction: a coarse pixel is held (weight 1) when any of its taps has a weight
// above 0, at the sum of those taps' values over the sum of their weights.
void ReduceWeightedLevel(ImagePyramid* weights, ImagePyramid* values, int32_t level, VRect* rect);
// The same on a held plane (HeldPlane.h): a coarse pixel is held when any of its taps is, at
// the sum of those taps' values over their count. Without values, only the held bytes.
void ReduceHeldLevel(HeldPlane* held, ImagePyramid* values, int32_t level, VRect* rect);
