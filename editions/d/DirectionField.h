// Edition D's fill method. The analysis, on the host's thread inside the fill preparation,
// measures the colour gradients on the fully opaque 3 x 3 blocks of the layer, moves them onto
// the ring of pixels just outside those blocks, oriented so that their perpendicular (Y, -X)
// points back into the opaque area, spreads them over the layer with the multigrid solver and
// normalises them: the direction field (fillFieldX, fillFieldY). At render time every corner
// marches along the perpendicular of that field until it reaches the opaque region, and takes
// its colour from there: colour edges run on into the transparent area along their own
// direction.
//
// Every plane is a framed float plane of the layer's size: layer pixel (x, y) at plane pixel
// (x + 1, y + 1).
#pragma once

#include <cstdint>

struct ImagePyramid;

// A pixel at least this opaque (alpha widened to double) counts for the gradients and the mask.
constexpr double AlphaThresholdOpaque = 0.1;
// Marks of the ring pass in the known-flag plane: a ring pixel that got an oriented direction,
// one without a known 4-neighbour (or whose neighbours cancel), one both of whose probes missed.
constexpr float RingFlagPending = 0.75f;
constexpr float RingFlagNoNeighbours = 0.25f;
constexpr float RingFlagUnoriented = 0.125f;
// Sweeps of each multigrid solve.
constexpr int32_t FillSolveSweeps = 30;

// F := 1 and (X, Y) := the Sobel gradient summed over red, green and blue, at every pixel whose
// eight surrounding pixels are all opaque enough; 0 everywhere else. The layer's outer ring
// never qualifies.
void ComputeBoundaryGradients(const ImagePyramid* source, ImagePyramid* known, ImagePyramid* gradX,
                              ImagePyramid* gradY);
// Replaces the known area by the oriented ring around it: each ring pixel holds the sum of its
// known 4-neighbours' gradients, signed so that its perpendicular points into the known area.
// Only pixels known before the pass count. The optional plane `touched` gets 1 wherever that
// sum is not zero. The source is not read.
void ExtendBoundaryDirections(const ImagePyramid* source, ImagePyramid* known, ImagePyramid* gradX,
                              ImagePyramid* gradY, ImagePyramid* touched);
// Makes every vector of level 0 (frame included) unit length; a zero vector becomes (-1, 0).
void NormalizeDirectionField(ImagePyramid* fieldX, ImagePyramid* fieldY);

// Marches from layer position (x, y) along the field's perpendicular until the opacity mask is
// reached, at most half the field's larger framed dimension; the end point is the last
// position, reached or not. Without a field or a mask the march ends where it starts. Returns
// the number of steps taken.
int32_t MarchToOpaque(float x, float y, float* endX, float* endY);
