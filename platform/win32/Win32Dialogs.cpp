// Modal dialogs from the module's resources, inside the activation context of the module's
// manifest so that they get the common controls it names.
#include <windows.h>

#include "platform/PlatformCommon.h"
#include "platform/win32/Win32Pictures.h"
#include "resources/ModuleResources.h"

namespace {

// The module's manifest is active on this thread for the lifetime of the object.
class ModuleActivationContext {
public:
    // The manifest comes from this module's resource TW_MANIFEST_DIALOGS; any failed step leaves
    // the object inactive, which the caller checks through Active().
    explicit ModuleActivationContext(HMODULE module) {
        wchar_t path[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameW(module, path, sizeof path / sizeof path[0]);
        // GetModuleFileNameW returns the full buffer size when it cuts a path short, so a length
        // at or above the size counts as failure, like zero.
        if (length == 0 || length >= sizeof path / sizeof path[0]) return;
        ACTCTXW description = {};
        description.cbSize = sizeof description;
        description.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        description.lpSource = path;
        description.hModule = module;
        description.lpResourceName = MAKEINTRESOURCEW(TW_MANIFEST_DIALOGS);
        context_ = CreateActCtxW(&description);
        if (context_ != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context_, &cookie_) != FALSE;
    }
    ~ModuleActivationContext() {
        if (active_) DeactivateActCtx(0, cookie_);
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    ModuleActivationContext(const ModuleActivationContext&) = delete;
    ModuleActivationContext& operator=(const ModuleActivationContext&) = delete;
    bool Active() const { return active_; }

private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Its address travels as the dialog's creation parameter. It lives on the stack of
// PlatformRunModalDialogFrom, which stays inside DialogBoxParamA until the dialog ends, so the
// pointer is valid for every message.
struct DialogCall {
    PlatformDialogProc proc;
    intptr_t param;
};

// The system calls dialog procedures with its own calling convention; this one hands every
// message on to the module's procedure, which the call record names.
INT_PTR CALLBACK DialogTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Until WM_INITDIALOG stores the record under DWLP_USER, this finds none, and those earlier
    // messages get FALSE below.
    auto* call = reinterpret_cast<DialogCall*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        call = reinterpret_cast<DialogCall*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(call));
        // The module's procedure receives its own param at WM_INITDIALOG, not the record's
        // address.
        lParam = call->param;
    }
    if (!call || !call->proc) return FALSE;
    return call->proc(dialog, message, wParam, lParam);
}

}  // namespace

intptr_t PlatformRunModalDialog(const char* name, PlatformDialogProc proc, intptr_t param) {
    return PlatformRunModalDialogFrom(PlatformModuleInstance(), name, proc, param);
}

intptr_t PlatformRunModalDialogFrom(void* instance, const char* name, PlatformDialogProc proc, intptr_t param) {
    PlatformNotifyDialog(name);
    auto module = static_cast<HMODULE>(instance);
    // A missing template gives -1, the value DialogBoxParamA gives when it cannot create the
    // dialog, before any activation context is made.
    if (!FindResourceA(module, name, MAKEINTRESOURCEA(5) /* RT_DIALOG */)) return -1;
    ModuleActivationContext context(module);
    // The dialog is shown only with the manifest active; otherwise -1, as for a missing dialog.
    if (!context.Active()) return -1;
    DialogCall call = {proc, param};
    // The context object outlives DialogBoxParamA, so every control of the dialog is created with
    // the manifest active. The result is the value the procedure passed to EndDialog.
    return DialogBoxParamA(module, name, nullptr, DialogTrampoline, reinterpret_cast<LPARAM>(&call));
}

void PlatformEndDialog(void* dialog, intptr_t result) { EndDialog(static_cast<HWND>(dialog), result); }

void PlatformCentreDialog(void* dialog) {
    auto window = static_cast<HWND>(dialog);
    HWND parent = GetParent(window);
    if (!parent) parent = GetDesktopWindow();
    RECT box, area;
    if (!GetWindowRect(window, &box) || !GetClientRect(parent, &area)) return;
    MapWindowPoints(parent, HWND_DESKTOP, reinterpret_cast<POINT*>(&area), 2);
    const int width = box.right - box.left, height = box.bottom - box.top;
    int x = area.left + (area.right - area.left - width) / 2;
    // A third rather than half of the spare height puts the dialog above centre: a 600-pixel area
    // and a 300-pixel dialog give y = top + 100.
    int y = area.top + (area.bottom - area.top - height) / 3;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The right and bottom edges are clamped first, so a dialog larger than the screen ends at 0,
    // with its top-left corner on screen.
    if (x + width > screenWidth) x = screenWidth - width;
    if (y + height > screenHeight) y = screenHeight - height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlatformEraseDialogBackground(void* dialog, void* deviceContext) {
    RECT box;
    if (!GetWindowRect(static_cast<HWND>(dialog), &box)) return;
    // The window rectangle goes from screen into the dialog's client coordinates, so the white
    // fill spans the whole window.
    MapWindowPoints(HWND_DESKTOP, static_cast<HWND>(dialog), reinterpret_cast<POINT*>(&box), 2);
    FillRect(static_cast<HDC>(deviceContext), &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void PlatformPaintDialog(void* dialog, void (*paint)(void* dialog)) {
    PAINTSTRUCT ps;
    // The paint callback gets only the dialog, not ps.hdc; BeginPaint and EndPaint around it
    // validate the update region.
    BeginPaint(static_cast<HWND>(dialog), &ps);
    paint(dialog);
    EndPaint(static_cast<HWND>(dialog), &ps);
}

bool PlatformGetDialogItemRect(void* dialog, int control, PlatformRect* rect) {
    RECT box;
    if (!GetDialogItemRect(static_cast<HWND>(dialog), control, &box)) return false;
    *rect = {box.left, box.top, box.right, box.bottom};
    return true;
}

int PlatformPictureWidth(int id, bool isIcon) {
    auto module = static_cast<HINSTANCE>(PlatformModuleInstance());
    if (isIcon) {
        HICON icon = LoadIconA(module, MAKEINTRESOURCEA(id));  // shared: not destroyed
        return icon ? GetIconSize(icon).width : 0;
    }
    // A bitmap from LoadBitmapA belongs to the caller, so it is deleted once its width is read,
    // unlike the shared icon above.
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    if (!bitmap) return 0;
    BITMAP info;
    const int width = GetObjectA(bitmap, sizeof info, &info) ? info.bmWidth : 0;
    DeleteObject(bitmap);
    return width;
}

void PlatformDrawBitmap(void* dialog, int id, const PlatformRect& rect) {
    auto window = static_cast<HWND>(dialog);
    HDC dc = GetDC(window);
    if (!dc) return;
    HBITMAP bitmap = LoadBitmapA(static_cast<HINSTANCE>(PlatformModuleInstance()), MAKEINTRESOURCEA(id));
    if (bitmap) {
        const RECT box = {rect.left, rect.top, rect.right, rect.bottom};
        StretchBitmapIntoRect(dc, bitmap, box);
        DeleteObject(bitmap);
    }
    ReleaseDC(window, dc);
}

void PlatformSetModuleResources(const PlatformModuleResources* /*resources*/) {}

intptr_t PlatformOpenWebAddress(const char* address) {
    PlatformNotifyWebAddress(address);
    // ShellExecuteA's instance result is returned as an integer; a value above 32 means the open
    // succeeded.
    return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL));
}
