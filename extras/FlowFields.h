// Directions carried into the transparent region of the 32-bit module's flow variants: a
// front of known directions grown by one ring at a time, and walks along a vector field to a
// mask. Masks and fields are single-channel float images read and written on level 0.
#pragma once

#include <cstdint>

struct ImagePyramid;

// One ring of propagation. M marks the known pixels with exactly 1.0; (X, Y) holds their
// directions. Every unknown pixel at least 2 pixels inside the image that has known
// 4-neighbours takes their summed direction, turned to point the way the known pixels lie
// across it (or is dropped when neither side is known); O, when given, is cleared and marks
// the pixels that took a direction with 1.0. Afterwards only the newly reached ring is known:
// every other pixel, the ones known before included, ends with M, X and Y at 0.
void PropagateFlowFront(ImagePyramid* m, ImagePyramid* x, ImagePyramid* y, ImagePyramid* o);

// Walks from (x0, y0) along (V, -U), sampled bilinearly, at most max(w, h) / 2 steps, until a
// pixel with M above 0.5 is reached. False (and the start) when the start lies in the mask;
// else true and where the walk stopped, in the mask or not.
bool TraceFlowToMask(float x0, float y0, float* outX, float* outY, const ImagePyramid* m, const ImagePyramid* u,
                     const ImagePyramid* v);

// For every pixel of M's level 0: the unit vector of (U, V) where its walk (as TraceFlowToMask,
// none from a pixel in the mask) ends, into (OutX, OutY); (-1, 0) where that vector has no
// direction.
void BuildFlowDirectionField(const ImagePyramid* m, const ImagePyramid* u, const ImagePyramid* v,
                             ImagePyramid* outX, ImagePyramid* outY);
