/* Identifiers and texts of the modules' resources, shared by the resource script and the code
   (plain macros only: the resource compiler reads this file too). The build defines
   TW_EDITION_NAME (the edition's letter, "E") and TW_WEB_ADDRESS. */
#ifndef TW_MODULE_RESOURCES_H
#define TW_MODULE_RESOURCES_H

#define TW_PROPERTY_LIST_ID 16000
#define TW_TERMINOLOGY_ID 16000

/* Dialogs and their controls. */
#define TW_DIALOG_ABOUT "ABOUTBOX"
#define TW_DIALOG_REFUSAL_TRANSPARENCY "REFUSAL1"
#define TW_DIALOG_REFUSAL_OLD_HOST "REFUSAL2"
#define TW_DIALOG_NOT_ENOUGH_MEMORY "NOT_ENOUGH_MEMORY"
#define TW_DIALOG_ERROR "SORRY3"
#define TW_DIALOG_NO_BROWSER "COMPLAIN_KZ"

#define TW_CONTROL_ALERT_BUTTON 1
#define TW_CONTROL_WEB_BUTTON 5
#define TW_CONTROL_ABOUT_TEXT 99
#define TW_CONTROL_ABOUT_PICTURE 223

/* Pictures: the about box's logo at two sizes, the spare bitmaps, the icons and the JPEG. */
#define TW_BITMAP_ABOUT_SMALL 270
#define TW_BITMAP_ABOUT_LARGE 271
#define TW_BITMAP_BANNER 104
#define TW_BITMAP_EMBLEM 105
#define TW_BITMAP_WORDMARK 118
#define TW_BITMAP_LOGO_PALETTE 127
#define TW_ICON_MODULE 256
#define TW_ICON_ALERT 148
#define TW_JPEG_PICTURE 257
#define TW_ABOUT_SMALL_WIDTH 109
#define TW_ABOUT_SMALL_HEIGHT 14
#define TW_ABOUT_LARGE_WIDTH 218
#define TW_ABOUT_LARGE_HEIGHT 28
#define TW_ICON_DEFAULT_SIZE 32

/* Manifests. */
#define TW_MANIFEST_DEPENDENCIES 1
#define TW_MANIFEST_EXECUTION_LEVEL 2
#define TW_MANIFEST_DIALOGS 123

/* Texts. */
#define TW_PLUGIN_NAME "Tarnwell " TW_EDITION_NAME
#define TW_ABOUT_TITLE "About"
#define TW_ABOUT_TEXT "\nTarnwell " TW_EDITION_NAME "\n\nFills in transparent areas"
#define TW_ABOUT_WEB_BUTTON "Visit Marrowind's website..."
#define TW_ALERT_CANCEL "Cancel"
#define TW_ALERT_OK "OK"
#define TW_REFUSAL_TRANSPARENCY_TITLE "Needs Transparency"
#define TW_REFUSAL_TRANSPARENCY_TEXT \
    "This filter cannot operate on the image's background. Use it on a layer with transparent regions."
#define TW_REFUSAL_OLD_HOST_TITLE "Old standard"
#define TW_REFUSAL_OLD_HOST_TEXT \
    "This filter cannot run because the paint program does not support enough of the Photoshop plug-in standard."
#define TW_NOT_ENOUGH_MEMORY_TITLE "Not Enough Memory"
#define TW_NOT_ENOUGH_MEMORY_TEXT \
    "The filter cannot run because it can't get enough RAM (memory). Try re-selecting the image."
#define TW_ERROR_TITLE "Error"
#define TW_ERROR_TEXT "A problem occurred:"
#define TW_NO_BROWSER_TITLE "Cannot open browser"
#define TW_NO_BROWSER_TEXT \
    "Your web browser could not be opened. To visit Marrowind's website, go to " TW_WEB_ADDRESS

#endif
