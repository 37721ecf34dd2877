// The about box, the refusal alerts and the about box's picture.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

// Shows the about box unless it is already open; returns when it is closed.
void ShowAboutBox();
// Shows the named alert; returns the control that ended it, -1 when it could not be shown.
intptr_t ShowAlert(const char* name);
void ShowRefusalNoTransparency();
void ShowRefusalOldHost();
// Asks the shell to open the maker's web address; the outcome is not reported.
void OpenMakerWebPage();

intptr_t AboutDialogProc(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);
intptr_t AlertDialogProc(void* dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// Draws into the control's rectangle the bitmap whose width suits it better.
void DrawAboutPicture(void* dialog, int control, int smallId, int largeId);
// The same into a rectangle of the dialog; nothing when its corners coincide.
void DrawAboutPictureInRect(void* dialog, const PlatformRect& rect, int smallId, int largeId);
// The small or the large picture, whichever is nearer the rectangle's width, taking the
// large one to be twice the small one; on a tie the large one.
int ChooseBitmapForWidth(const PlatformRect& rect, int smallId, int largeId, bool isIcon);
// The comparison behind it, on the small picture's width and the rectangle's (both in
// single precision).
int ChoosePictureForWidth(float smallWidth, float width, int smallId, int largeId);
// The control's rectangle in the dialog's client coordinates; (-1, -1, -1, -1) when it cannot be had.
PlatformRect GetDialogItemRect(void* dialog, int control);
