#include "shell/AboutBox.h"

#include "resources/ModuleResources.h"
#include "shell/ModuleGlobals.h"

namespace {

// What the dialogs need where the module carries no resources of its own (Linux).
const PlatformDialogResource Dialogs[] = {
    {TW_DIALOG_ABOUT, TW_ABOUT_TITLE, TW_ABOUT_TEXT, 0},
    {TW_DIALOG_REFUSAL_TRANSPARENCY, TW_REFUSAL_TRANSPARENCY_TITLE, TW_REFUSAL_TRANSPARENCY_TEXT,
     TW_CONTROL_ALERT_BUTTON},
    {TW_DIALOG_REFUSAL_OLD_HOST, TW_REFUSAL_OLD_HOST_TITLE, TW_REFUSAL_OLD_HOST_TEXT, TW_CONTROL_ALERT_BUTTON},
    {TW_DIALOG_NOT_ENOUGH_MEMORY, TW_NOT_ENOUGH_MEMORY_TITLE, TW_NOT_ENOUGH_MEMORY_TEXT, TW_CONTROL_ALERT_BUTTON},
    {TW_DIALOG_ERROR, TW_ERROR_TITLE, TW_ERROR_TEXT, TW_CONTROL_ALERT_BUTTON},
    {TW_DIALOG_NO_BROWSER, TW_NO_BROWSER_TITLE, TW_NO_BROWSER_TEXT, TW_CONTROL_ALERT_BUTTON},
};
const PlatformPictureResource Pictures[] = {
    {TW_BITMAP_ABOUT_SMALL, false, TW_ABOUT_SMALL_WIDTH},
    {TW_BITMAP_ABOUT_LARGE, false, TW_ABOUT_LARGE_WIDTH},
    {TW_ICON_MODULE, true, TW_ICON_DEFAULT_SIZE},
    {TW_ICON_ALERT, true, TW_ICON_DEFAULT_SIZE},
};
const PlatformModuleResources ModuleResources = {Dialogs, sizeof Dialogs / sizeof Dialogs[0], Pictures,
                                                  sizeof Pictures / sizeof Pictures[0]};
// The resources are there from the moment the module is loaded.
[[maybe_unused]] const bool resourcesHandedOver = (PlatformSetModuleResources(&ModuleResources), true);

int CommandControl(uintptr_t wParam) { return static_cast<int>(wParam & 0xFFFF); }
unsigned CommandNotification(uintptr_t wParam) { return static_cast<unsigned>((wParam >> 16) & 0xFFFF); }

void PaintAboutPicture(void* dialog) {
    DrawAboutPicture(dialog, TW_CONTROL_ABOUT_PICTURE, TW_BITMAP_ABOUT_SMALL, TW_BITMAP_ABOUT_LARGE);
}

}  // namespace

void ShowAboutBox() {
    if (aboutBoxOpen) return;  // a host that calls again while the box is up
    PlatformRunModalDialog(TW_DIALOG_ABOUT, AboutDialogProc, 0);
}

intptr_t ShowAlert(const char* name) { return PlatformRunModalDialog(name, AlertDialogProc, 0); }

void ShowRefusalNoTransparency() { ShowAlert(TW_DIALOG_REFUSAL_TRANSPARENCY); }

void ShowRefusalOldHost() { ShowAlert(TW_DIALOG_REFUSAL_OLD_HOST); }

void OpenMakerWebPage() { PlatformOpenWebAddress(TW_WEB_ADDRESS); }

intptr_t AboutDialogProc(void* dialog, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    switch (message) {
    case PlatformMessageInitDialog:
        PlatformCentreDialog(dialog);
        aboutBoxOpen = 1;
        PlatformPaintDialog(dialog, PaintAboutPicture);
        return 0;
    case PlatformMessagePaint:
        PlatformPaintDialog(dialog, PaintAboutPicture);
        return 0;
    case PlatformMessageEraseBackground:
        PlatformEraseDialogBackground(dialog, reinterpret_cast<void*>(wParam));
        return 1;
    case PlatformMessageClose:
        PlatformEndDialog(dialog, 1);
        aboutBoxOpen = 0;
        return 1;
    case PlatformMessageCommand:
        if (CommandNotification(wParam) == 0) {
            const int control = CommandControl(wParam);
            if (control == TW_CONTROL_WEB_BUTTON) OpenMakerWebPage();
            PlatformEndDialog(dialog, control);
            aboutBoxOpen = 0;
        }
        return 1;
    default:
        return 0;
    }
}

intptr_t AlertDialogProc(void* dialog, unsigned message, uintptr_t wParam, intptr_t /*lParam*/) {
    switch (message) {
    case PlatformMessageInitDialog:
        PlatformCentreDialog(dialog);
        return 0;
    case PlatformMessageCommand:
        if (CommandNotification(wParam) == 0) PlatformEndDialog(dialog, CommandControl(wParam));
        return 1;
    default:
        return 0;
    }
}

void DrawAboutPicture(void* dialog, int control, int smallId, int largeId) {
    DrawAboutPictureInRect(dialog, GetDialogItemRect(dialog, control), smallId, largeId);
}

void DrawAboutPictureInRect(void* dialog, const PlatformRect& rect, int smallId, int largeId) {
    if (rect.left == rect.right && rect.top == rect.bottom) return;  // also the failure value
    const int id = ChooseBitmapForWidth(rect, smallId, largeId, false);
    PlatformDrawBitmap(dialog, id, rect);
}

int ChooseBitmapForWidth(const PlatformRect& rect, int smallId, int largeId, bool isIcon) {
    if (largeId < 1 || smallId == largeId) return smallId;
    return ChoosePictureForWidth(static_cast<float>(PlatformPictureWidth(smallId, isIcon)),
                                 static_cast<float>(rect.right - rect.left), smallId, largeId);
}

int ChoosePictureForWidth(float smallWidth, float width, int smallId, int largeId) {
    float smallRatio = smallWidth / width;
    float largeRatio = 2.0f * smallWidth / width;
    if (smallRatio < 1.0f) smallRatio = 1.0f / smallRatio;
    if (largeRatio < 1.0f) largeRatio = 1.0f / largeRatio;
    return largeRatio > smallRatio ? smallId : largeId;
}

PlatformRect GetDialogItemRect(void* dialog, int control) {
    PlatformRect rect;
    if (!PlatformGetDialogItemRect(dialog, control, &rect)) rect = {-1, -1, -1, -1};
    return rect;
}
