#include "extras/TestPatternColour.h"

#include <cmath>

void TestPatternColour(int32_t x, int32_t y, float colour[4]) {
    constexpr double ByteUnit = 0.003921568627451;
    // The pattern repeats on 16-bit positions.
    const int32_t x16 = static_cast<int16_t>(x);
    const int32_t y16 = static_cast<int16_t>(y);
    colour[0] = static_cast<float>(((y16 / 3 + x16) & 255) * ByteUnit);
    const double distance = std::sqrt(static_cast<double>(x16) * x16 + static_cast<double>(y16) * y16) * 0.05;
    colour[1] = static_cast<float>(distance - std::floor(distance));
    colour[2] = static_cast<float>(((3 * x16 - 5 * y16) & 255) * ByteUnit);
    colour[3] = 1.0f;
}
