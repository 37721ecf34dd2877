// One colour channel of an image and the framed float planes of the multigrid solver (see
// engine/fields/FrameOperators.h): the channel's forward differences as guide planes, and a
// plane rescaled into a channel.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"

// The differences of channel `channel` (0 red .. 3 alpha, clamped) of level `level` of the
// image: GX(x + 1, y + 1) := c(x + 1, y) - c(x, y), GY(x + 1, y + 1) := c(x, y + 1) - c(x, y),
// reads clamped at the edge. The last inner row and column, where the clamped read gives 0,
// repeat the row and column before them, and both frames wrap around (periodic mode). The
// channel's least and greatest value go to min and max. Nothing without the image's level.
void ChannelGradientPlanes(const ImagePyramid* image, ImagePyramid* gx, ImagePyramid* gy, int32_t level,
                           int32_t channel, float* min, float* max);

// Rescales level `level` of the plane (frame included in its range) linearly onto [low, high]
// and writes it into channel `channel` (clamped to 0 .. 3) of the image, clamped to [0, 1],
// the other channels kept. A constant plane writes low; a NaN writes the checkerboard 0.75
// (x + y even) and 0.25 (odd). Nothing unless the plane is a float plane with that level and
// the image has it too.
void PlaneToChannel(const ImagePyramid* plane, int32_t level, int32_t channel, ImagePyramid* image, float high,
                    float low);
