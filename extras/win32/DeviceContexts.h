// Device-context routines of the 32-bit module: releasing a memory context, the bitmap
// selected into a context, and a halftoned stretch between two contexts. Windows only.
#pragma once

#include <windows.h>

#include "extras/Rectangles.h"

// When the context is not null: selects the previous object back (when there is one) and
// deletes the object it replaces, then deletes the context.
void ReleaseMemoryDC(HDC context, HGDIOBJ previous);
// The bitmap currently selected into the context.
HBITMAP GetCurrentBitmap(HDC context);
// Copies the source rectangle onto the destination rectangle with the raster operation,
// stretched in halftone mode from brush origin (0, 0); the destination's stretch mode and
// brush origin are as they were afterwards. Nothing unless both contexts are given.
void StretchRect16(HDC source, HDC destination, const Rect16& sourceRect, const Rect16& destinationRect,
                   DWORD rasterOperation);
