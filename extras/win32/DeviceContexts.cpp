#include "extras/win32/DeviceContexts.h"

#include <cstddef>

static_assert(sizeof(RECT) == sizeof(WinRect) && offsetof(RECT, left) == offsetof(WinRect, left) &&
                  offsetof(RECT, top) == offsetof(WinRect, top) && offsetof(RECT, right) == offsetof(WinRect, right) &&
                  offsetof(RECT, bottom) == offsetof(WinRect, bottom),
              "the Windows rectangle's layout");

void ReleaseMemoryDC(HDC context, HGDIOBJ previous) {
    if (!context) return;
    if (previous) {
        HGDIOBJ replaced = SelectObject(context, previous);
        if (replaced) DeleteObject(replaced);
    }
    DeleteDC(context);
}

HBITMAP GetCurrentBitmap(HDC context) { return static_cast<HBITMAP>(GetCurrentObject(context, OBJ_BITMAP)); }

void StretchRect16(HDC source, HDC destination, const Rect16& sourceRect, const Rect16& destinationRect,
                   DWORD rasterOperation) {
    if (!source || !destination) return;
    const int previousMode = SetStretchBltMode(destination, HALFTONE);
    POINT previousOrigin{0, 0};
    SetBrushOrgEx(destination, 0, 0, &previousOrigin);
    StretchBlt(destination, destinationRect.left, destinationRect.top, destinationRect.right - destinationRect.left,
               destinationRect.bottom - destinationRect.top, source, sourceRect.left, sourceRect.top,
               sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, rasterOperation);
    if (previousMode != 0) SetStretchBltMode(destination, previousMode);
    SetBrushOrgEx(destination, previousOrigin.x, previousOrigin.y, nullptr);
}
