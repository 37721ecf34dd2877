// Steps over the single-channel float fields of the 32-bit module's distance and flow
// variants, each on level 0: unit vectors, a min-max stretch, unreached marks and a merge of
// two distance fields with their directions.
#pragma once

struct ImagePyramid;

// (X, Y) := (X, Y) / its length at every pixel of X's level 0; a vector of no length (or not a
// number) becomes (-1, 0).
void NormalizeVectorField(ImagePyramid* x, ImagePyramid* y);

// Stretches level 0 onto [0, 1]: (v - min) x 1 / (max - min); a constant level only has its
// constant taken off (a factor of 1).
void NormaliseMinMax(ImagePyramid* image);

// Every pixel of level 0 that is exactly 0 (either sign) becomes edition E's DistanceUnset.
void ReplaceZerosWithUnset(ImagePyramid* image);

// Over D2's level 0: D := D2, and where D was exactly 0 the direction (X, Y) := (X2, Y2).
void MergeWhereZero(ImagePyramid* d, ImagePyramid* x, ImagePyramid* y, const ImagePyramid* x2,
                    const ImagePyramid* y2, const ImagePyramid* d2);
