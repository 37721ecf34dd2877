// Draws edition F's extra pictures into a window of its own on a real (or emulated) desktop,
// with the pictures of a built edition-F module and the decoder fixtures of this program:
//
//     extras_drawing_probe MODULE.8bf OUT_DIR
//
// The module is mapped without running its code. A borderless white window holds three hidden
// controls that mark where pictures go: the module's icon is drawn scaled beside them, the About
// picture into the square at the top-left of a 40 x 30 control, and the 100 x 50 fixture
// decoded into a 50 x 25 control. The screen is read back around each, and a screenshot goes to
// OUT_DIR. A watchdog ends the program if anything hangs.
#include <windows.h>

#include <cstdio>
#include <string>

#include "extras/win32/PictureDrawing.h"
#include "platform/Platform.h"
#include "resources/ModuleResources.h"
#include "shell/ModuleGlobals.h"
#include "tests/extras/win32/DecoderFixtures.h"
#include "tests/extras/wine/ExtrasProbe.h"
#include "tests/resources/wine/DialogProbe.h"

namespace {

constexpr int SquareControl = 1001;    // 40 x 30 at (10, 10)
constexpr int ResourceControl = 1002;  // 50 x 25 at (120, 10)
constexpr RECT IconRect = {10, 70, 74, 134};

void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

HWND MakeWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "TarnwellExtrasDrawing";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "TarnwellExtrasDrawing", "Tarnwell extras drawing", WS_POPUP | WS_VISIBLE,
                                  100, 100, 220, 150, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) return nullptr;
    // Hidden, as the About box's picture control is: they only mark where pictures go.
    CreateWindowExA(0, "STATIC", "", WS_CHILD, 10, 10, 40, 30, window, reinterpret_cast<HMENU>(SquareControl),
                    nullptr, nullptr);
    CreateWindowExA(0, "STATIC", "", WS_CHILD, 120, 10, 50, 25, window, reinterpret_cast<HMENU>(ResourceControl),
                    nullptr, nullptr);
    UpdateWindow(window);
    Pump();
    Sleep(500);
    Pump();
    return window;
}

// Whether any pixel of the rectangle differs between the two shots.
bool Changed(const Screenshot& before, const Screenshot& after, const RECT& rect) {
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            for (int c = 0; c < 3; ++c)
                if (before.Pixel(x, y)[c] != after.Pixel(x, y)[c]) return true;
    return false;
}

// The window's drawing reaches the screen as its messages are handled.
Screenshot Shot(HWND window) {
    GdiFlush();
    for (int i = 0; i < 6; ++i) {
        Pump();
        Sleep(50);
    }
    return Capture(window);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    HMODULE module = StartExtrasProbe(argc, argv, "extras_drawing_probe", &status);
    if (!module) return status;
    const std::string outDir = argv[2];

    HWND window = MakeWindow();
    Check(window != nullptr, "a window to draw into");
    if (!window) return 1;
    const Screenshot blank = Shot(window);
    Check(blank.width == 220 && blank.height == 150, "the window reads back at its size");
    if (blank.width != 220 || blank.height != 150) return 1;

    DrawIconScaled(window, IconRect.left, IconRect.top, IconRect.right, IconRect.bottom, TW_ICON_MODULE,
                   TW_ICON_MODULE);
    const Screenshot withIcon = Shot(window);
    Check(Changed(blank, withIcon, IconRect), "DrawIconScaled draws the module's icon into its 64 x 64 rectangle");
    Check(!Changed(blank, withIcon, RECT{80, 70, 220, 150}), "and nothing beside it");

    DrawAboutPictureSquare(window, SquareControl, TW_BITMAP_ABOUT_SMALL, TW_BITMAP_ABOUT_LARGE);
    const Screenshot withSquare = Shot(window);
    Check(Changed(withIcon, withSquare, RECT{10, 10, 40, 40}),
          "DrawAboutPictureSquare draws into the 30 x 30 square at the 40 x 30 control's top-left");
    Check(!Changed(withIcon, withSquare, RECT{40, 0, 220, 150}) && !Changed(withIcon, withSquare, RECT{0, 40, 40, 150}),
          "the pixels right of the square and below it stay as they were");

    DrawImageResourceInControl(TW_FIXTURE_WIDE, "PNG", GetModuleHandleA(nullptr), window, ResourceControl);
    const Screenshot withResource = Shot(window);
    bool filled = true;
    for (int y = 10; y < 35; ++y)
        for (int x = 120; x < 170; ++x)
            if (withResource.Pixel(x, y)[0] == 255 && withResource.Pixel(x, y)[1] == 255 &&
                withResource.Pixel(x, y)[2] == 255)
                filled = false;
    Check(filled, "DrawImageResourceInControl fills the 50 x 25 control: no white pixel is left in it");
    const unsigned char* left = withResource.Pixel(122, 12);
    const unsigned char* right = withResource.Pixel(167, 12);
    Check(left[0] > left[2] && right[2] > right[0],
          "with the fixture's gradient: blue on the left, red on the right (" + std::to_string(left[0]) + "/" +
              std::to_string(left[2]) + ", " + std::to_string(right[0]) + "/" + std::to_string(right[2]) + ")");
    Check(!Changed(withSquare, withResource, RECT{170, 0, 220, 150}) &&
              !Changed(withSquare, withResource, RECT{120, 35, 170, 150}),
          "and nothing outside the control");

    Check(SaveBmp(withResource, outDir + "\\extras-drawing.bmp"), "screenshot saved: extras-drawing.bmp");
    DestroyWindow(window);
    std::printf("%s\n", failures ? "extras drawing probe: FAILED" : "extras drawing probe: all checks passed");
    return failures ? 1 : 0;
}
