/*
 * Dialog drawing helpers that work only through window and GDI calls and keep no state between
 * calls. A control's rectangle is taken in screen coordinates and converted into the dialog's
 * client coordinates. An icon's size is read from the bitmaps GetIconInfo hands back, which are
 * then deleted. A bitmap is drawn by selecting it into a temporary memory context and stretching
 * it onto the target context, with the stretch mode and the previous selection restored
 * afterwards.
 */
#include "platform/win32/Win32Pictures.h"

bool GetDialogItemRect(HWND dialog, int control, RECT* rect) {
    HWND item = GetDlgItem(dialog, control);
    RECT box;
    if (!item || !GetWindowRect(item, &box)) return false;
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    if (!ScreenToClient(dialog, &corners[0]) || !ScreenToClient(dialog, &corners[1])) return false;
    *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    return true;
}

IconSize GetIconSize(HICON icon) {
    IconSize size = {0, 0, 0};
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info)) return size;
    BITMAP bitmap;
    if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bitmap, &bitmap)) {
        size = {bitmap.bmWidth, bitmap.bmHeight, bitmap.bmBitsPixel};
    } else if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bitmap, &bitmap)) {
        size = {bitmap.bmWidth, bitmap.bmHeight / 2, 1};  // the mask holds the AND and XOR halves
    }
    // GetIconInfo hands the caller its own bitmaps, so each one present is deleted on every path
    // past the first check.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return size;
}

BOOL StretchBitmapIntoRect(HDC dc, HBITMAP bitmap, const RECT& rect) {
    if (!dc || !bitmap) return 0;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return 0;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    const BOOL result = StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, 0,
                                   0, info.bmWidth, info.bmHeight, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return result;
}
