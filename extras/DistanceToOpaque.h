// The 32-bit module's distance to the opaque region, built in the manner of edition E's: an
// opacity mask in a framed plane, then one pass of the distance sweeps.
#pragma once

#include <cstdint>

struct ImagePyramid;

// A framed plane of the source's level-0 size in fillFieldX (what the slots held is freed, and
// fillFieldY is left empty): 1.0 on the opaque pixels and 1 + the distance to the nearest of
// them on every other pixel, frame included. Returns the plane, or null when there is no
// parameter block or the plane cannot be made (both slots then empty).
ImagePyramid* BuildDistanceToOpaque(const ImagePyramid* source);

// Level 0 of the plane, frame included, to 0; then, on the given level, plane pixel
// (x + 1, y + 1) := 1.0 where the source's alpha at (x, y) is above edition E's opacity
// threshold, else `outside`, for every pixel of the source level.
void BuildFramedOpacityMask(const ImagePyramid* source, ImagePyramid* plane, float outside, int32_t level);
