#include "extras/win32/PictureDrawing.h"

#include "extras/IconChoice.h"
#include "extras/win32/WicImageLoader.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Pictures.h"
#include "shell/AboutBox.h"

void DrawIconScaled(HWND window, int left, int top, int right, int bottom, int smallId, int largeId) {
    int id = 0;
    if (!ChooseIconForRect(PlatformRect{left, top, right, bottom}, smallId, largeId, &id)) return;
    HDC context = GetDC(window);
    if (!context) return;
    // A shared icon of the module: the system owns it, so it is not destroyed here.
    HICON icon = LoadIconA(static_cast<HINSTANCE>(PlatformModuleInstance()), MAKEINTRESOURCEA(id));
    if (icon) DrawIconEx(context, left, top, icon, right - left, bottom - top, 0, nullptr, DI_NORMAL);
    ReleaseDC(window, context);
}

BOOL BlitBitmap(HDC context, int x, int y, HBITMAP bitmap, DWORD rasterOperation) {
    if (!context || !bitmap) return 0;
    HDC memory = CreateCompatibleDC(context);
    if (!memory) return 0;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BITMAP size = {};
    GetObjectA(bitmap, sizeof size, &size);
    const BOOL result = BitBlt(context, x, y, size.bmWidth, size.bmHeight, memory, 0, 0, rasterOperation);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return result;
}

void DrawAboutPictureSquare(HWND dialog, int control, int smallId, int largeId) {
    PlatformRect rect = GetDialogItemRect(dialog, control);
    rect.right = rect.left + (rect.bottom - rect.top);
    DrawAboutPictureInRect(dialog, rect, smallId, largeId);
}

void DrawImageResourceInControl(int resourceId, const char* resourceType, HMODULE module, HWND dialog, int control) {
    RECT rect = {-1, -1, -1, -1};
    GetDialogItemRect(dialog, control, &rect);
    DrawImageResourceInRect(resourceId, resourceType, module, dialog, rect);
}

void DrawImageResourceInRect(int resourceId, const char* resourceType, HMODULE module, HWND dialog,
                             const RECT& rect) {
    // Decoding at no size would mean the picture's own size, to draw nothing with.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    HBITMAP bitmap = LoadResourceBitmap(resourceId, resourceType, module, rect.right - rect.left, rect.bottom - rect.top);
    if (!bitmap) return;
    if (HDC context = GetDC(dialog)) {
        StretchBitmapIntoRect(context, bitmap, rect);
        ReleaseDC(dialog, context);
    }
    DeleteObject(bitmap);
}
