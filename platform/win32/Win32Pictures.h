// Pictures in dialogs: control rectangles, icon sizes, and bitmaps stretched into a rectangle.
#pragma once

#include <windows.h>

struct IconSize {
    int width;
    int height;
    int bitsPerPixel;
};

// The control's window rectangle in the dialog's client coordinates; false when it cannot be had.
bool GetDialogItemRect(HWND dialog, int control, RECT* rect);
// From the icon's colour bitmap, or from its mask alone (half its height, 1 bit); zeros on failure.
IconSize GetIconSize(HICON icon);
// Stretches the whole bitmap into the rectangle of dc; 0 without a dc, a bitmap or a memory context.
BOOL StretchBitmapIntoRect(HDC dc, HBITMAP bitmap, const RECT& rect);
