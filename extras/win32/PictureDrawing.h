// Pictures drawn into windows and dialogs: an icon scaled into a rectangle, a bitmap blitted,
// the About picture in a square, and an image resource decoded and stretched into a control.
#pragma once

#include <windows.h>

// Draws the icon that suits the rectangle best (smallId, or largeId when it is at least 1,
// differs and is nearer the width) from the module's resources, stretched to the rectangle,
// into the window. Nothing for a rectangle without width or height.
void DrawIconScaled(HWND window, int left, int top, int right, int bottom, int smallId, int largeId);
// Copies the whole bitmap to (x, y) of the context with the raster operation; 0 without a
// context or a bitmap, or when no memory context can be made; else the copy's result.
BOOL BlitBitmap(HDC context, int x, int y, HBITMAP bitmap, DWORD rasterOperation);
// The About picture drawn into the square at the control's top-left corner, as high as the
// control (its right edge moved to left + height).
void DrawAboutPictureSquare(HWND dialog, int control, int smallId, int largeId);
// The module's image resource decoded at the control's size and stretched into it.
void DrawImageResourceInControl(int resourceId, const char* resourceType, HMODULE module, HWND dialog, int control);
// The same into a rectangle of the dialog's client area; nothing for an empty rectangle.
void DrawImageResourceInRect(int resourceId, const char* resourceType, HMODULE module, HWND dialog,
                             const RECT& rect);
