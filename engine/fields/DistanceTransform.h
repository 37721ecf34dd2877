// Approximate Euclidean distances on level 0 of a single-channel float image by fast
// sweeping. Pixels below 1.0 are seeds and keep their values; every other pixel holds an
// upper bound of its distance and is lowered from its four neighbours, in place.
#pragma once

#include <cstdint>

struct ImagePyramid;

// One unit-speed eikonal update of pixel (x, y) of level 0 from its clamped 4-neighbours.
void EikonalUpdate(int32_t x, int32_t y, ImagePyramid* plane);

// One pass of four sweeps over the whole of level 0 (a frame, if any, included), columns
// outer and rows inner. Callers run exactly one pass; a plane without pixels is left alone.
void SweepDistance(ImagePyramid* plane);
