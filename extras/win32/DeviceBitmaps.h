// An 8-bit RGBA pyramid's full-size level as a device-dependent bitmap of the screen.
#pragma once

#include <windows.h>

struct ImagePyramid;

// Level 0 as a bitmap made from 24-bit top-down rows (10 pixels a metre); the caller deletes
// it. Null for an image without 8-bit RGBA storage, rows beyond 32 bits, or no memory.
HBITMAP PyramidToBitmap24(const ImagePyramid* image);
