// A test colour of a position, for looking at a render path without a layer.
#pragma once

#include <cstdint>

// Red ((y / 3 + x) AND 255) / 255, green the fraction of 0.05 times the distance from the
// origin, blue ((3x - 5y) AND 255) / 255, opaque; x and y are taken as 16-bit values.
void TestPatternColour(int32_t x, int32_t y, float colour[4]);
