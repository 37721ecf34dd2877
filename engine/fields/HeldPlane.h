// Where a multigrid solve holds its plane: one byte a pixel, 1 held and 0 free, at every level
// of a framed plane's geometry, frame included. A mask of 0s and 1s needs no float: a quarter
// of the memory of a framed plane, and a quarter of the traffic of the passes that read it.
// Each level's rows lie one after another.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"

struct HeldPlane {
    int32_t lastLevel;                       // index of the coarsest level
    int32_t levelWidth[PyramidMaxLevels];    // the framed plane's stored sizes
    int32_t levelHeight[PyramidMaxLevels];
    uint8_t* levels[PyramidMaxLevels];       // null beyond lastLevel
};

// A new held plane, every byte 0, with the level geometry of a framed plane of inner size
// w x h (as CreateFramedPlane makes it), or null.
HeldPlane* CreateHeldPlane(int32_t width, int32_t height);
void DestroyHeldPlane(HeldPlane** plane);
struct HeldPlaneDeleter {
    void operator()(HeldPlane* plane) const { DestroyHeldPlane(&plane); }
};
using HeldPlanePtr = std::unique_ptr<HeldPlane, HeldPlaneDeleter>;

inline uint8_t* HeldRow(const HeldPlane* plane, int32_t level, int32_t y) {
    return plane->levels[level] + static_cast<size_t>(y) * static_cast<size_t>(plane->levelWidth[level]);
}
inline bool HeldPlaneHasLevel(const HeldPlane* plane, int32_t level) {
    return plane && level >= 0 && level <= plane->lastLevel && plane->levels[level];
}
// Clamped read: a coordinate outside the level reads the nearest pixel.
uint8_t HeldAtClamped(const HeldPlane* plane, int32_t x, int32_t y, int32_t level);

// Level 0 of a new held plane of a framed float plane's inner size: held where the plane's
// level 0 is not 0 (a NaN holds too), or null.
HeldPlane* HeldPlaneFrom(const ImagePyramid* mask);

// Builds every coarser level of the held plane from level 0 and, with the weighted flag, the
// values' levels with it: a coarse pixel is held when any of the finer pixels under it is
// held, at the mean of those pixels' values (the module's held reduction); without the flag
// the values take the mean reduction. Every level's frame is free.
void BuildHeldLevels(HeldPlane* held, ImagePyramid* values, bool weighted, BorderMode valueBorderMode);
