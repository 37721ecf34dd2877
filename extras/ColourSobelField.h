// The colour gradient of a layer by the Sobel operator, summed over red, green and blue, where
// every pixel around the window is opaque enough to count.
#pragma once

struct ImagePyramid;

// Level 0 of M, GX and GY to 0; then for every 3 x 3 window of the source's level 0 whose
// eight outer pixels all have alpha at least edition E's opacity threshold, M := 1.0 and
// (GX, GY) := the summed Sobel differences. The window from (x - 2, y - 2) to (x, y) is stored
// at (x, y), its lower-right pixel: rows and columns 0 and 1 stay 0.
void ColourSobelField(const ImagePyramid* source, ImagePyramid* m, ImagePyramid* gx, ImagePyramid* gy);
