// Drives a module's about box and alerts on a real (or emulated) Windows desktop.
//
//     about_box_probe MODULE.8bf OUT_DIR
//
// The about box is opened through the module's PluginMain (selector 0) on a thread of its own,
// found by its title, read, photographed into OUT_DIR/about-box.bmp and closed with its web
// button. The alerts are shown from the module's resources by the same shell code, linked in
// here, and each is read, photographed and ended with its button. Every wait is bounded, and a
// watchdog ends the program if anything hangs. Prints what it checks; exit status 0 when all
// checks pass.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pluginapi/PluginApi.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Pictures.h"
#include "shell/AboutBox.h"
#include "tests/resources/wine/DialogProbe.h"

namespace {

// Pixels of the logo's teal inside a rectangle given in the dialog's client coordinates.
int TealPixels(const Screenshot& shot, HWND dialog, const RECT& client) {
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    RECT box;
    GetWindowRect(dialog, &box);
    int count = 0;
    for (int y = client.top; y < client.bottom; ++y) {
        for (int x = client.left; x < client.right; ++x) {
            const int sx = x + origin.x - box.left, sy = y + origin.y - box.top;
            if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
            const unsigned char* p = shot.Pixel(sx, sy);  // blue, green, red
            if (p[2] < 90 && p[1] > p[2] + 30 && p[0] > p[2] + 30) ++count;
        }
    }
    return count;
}

// One call on a thread of its own, so that this thread can work the dialog it shows.
struct Call {
    PluginEntryProc pluginMain = nullptr;
    int16_t selector = 0;
    AboutRecord about = {};
    intptr_t data = 0;
    int16_t result = 0;
    const char* alert = nullptr;  // or an alert to show through the shell code
    intptr_t alertResult = 0;
};

DWORD WINAPI RunCall(void* argument) {
    auto* call = static_cast<Call*>(argument);
    if (call->alert) {
        call->alertResult = ShowAlert(call->alert);
    } else {
        call->pluginMain(call->selector, &call->about, &call->data, &call->result);
    }
    return 0;
}

HANDLE Start(Call* call) { return CreateThread(nullptr, 0, RunCall, call, 0, nullptr); }

void ProbeAboutBox(PluginEntryProc pluginMain, char edition, const std::string& outDir) {
    Call call;
    call.pluginMain = pluginMain;
    HANDLE thread = Start(&call);
    HWND dialog = WaitForDialog("About", 30000);
    Check(dialog != nullptr, "PluginMain(0) shows the about box");
    if (!dialog) {
        Check(Finished(thread, 1000), "PluginMain(0) returned");
        return;
    }
    const std::wstring expectedText = std::wstring(L"\nTarnwell ") + wchar_t(edition) + L"\n\nFills in transparent areas";
    Check(ItemText(dialog, 99) == expectedText, "about text: " + Narrow(ItemText(dialog, 99)));
    Check(ItemText(dialog, 5) == L"Visit Marrowind's website...", "button: " + Narrow(ItemText(dialog, 5)));
    HWND marker = GetDlgItem(dialog, 223);
    Check(marker && !IsWindowVisible(marker), "the picture's marker is there and hidden");

    RECT box;
    GetWindowRect(dialog, &box);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int width = box.right - box.left, height = box.bottom - box.top;
    Check(std::abs(box.left - (screenWidth - width) / 2) <= 2 && std::abs(box.top - (screenHeight - height) / 3) <= 2,
          "centred across, a third of the free height down");

    // A host that calls again while the box is up gets nothing.
    Call again;
    again.pluginMain = pluginMain;
    HANDLE second = Start(&again);
    Check(Finished(second, 5000), "a second PluginMain(0) returns while the box is up");
    Sleep(300);
    Check(CountDialogs("About") == 1, "and shows no second box");
    CloseHandle(second);

    Settle(dialog);
    const Screenshot shot = Capture(dialog);
    Check(SaveBmp(shot, outDir + "\\about-box.bmp"), "screenshot saved: about-box.bmp");
    RECT picture;
    GetWindowRect(marker, &picture);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&picture), 2);
    Check(TealPixels(shot, dialog, picture) > 40, "the logo is drawn where the marker is");

    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 5)));
    Check(Finished(thread, 30000), "the web button closes the box and PluginMain(0) returns");
    Check(call.result == 0 && call.data == 0, "selector 0 leaves the result word and the data slot alone");
    Check(WaitForDialog("About", 200) == nullptr, "the box is gone");
    CloseHandle(thread);
}

void ProbeAlert(const char* name, const char* title, const wchar_t* text, const std::string& outDir, bool close) {
    Call call;
    call.alert = name;
    HANDLE thread = Start(&call);
    HWND dialog = WaitForDialog(title, 20000);
    Check(dialog != nullptr, std::string(name) + " shows \"" + title + "\"");
    if (!dialog) {
        Check(Finished(thread, 1000), std::string(name) + " returned");
        return;
    }
    bool found = false;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t childText[512] = {};
        GetWindowTextW(child, childText, 512);
        found = found || std::wcscmp(childText, text) == 0;
    }
    Check(found, std::string(name) + " shows its text");
    Check(ItemText(dialog, 1) == L"Cancel", std::string(name) + " has its Cancel button");
    Settle(dialog);
    Check(SaveBmp(Capture(dialog), outDir + "\\" + name + ".bmp"), std::string("screenshot saved: ") + name + ".bmp");
    if (close) {
        PostMessageA(dialog, WM_CLOSE, 0, 0);  // the window's close button cancels an alert
    } else {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 1)));
    }
    Check(Finished(thread, 20000), std::string(name) + " ends");
    Check(call.alertResult == (close ? IDCANCEL : 1), std::string(name) + " ends with " + std::to_string(call.alertResult));
    CloseHandle(thread);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: about_box_probe MODULE.8bf OUT_DIR\n");
        return 2;
    }
    StartWatchdog();
    const std::string modulePath = argv[1], outDir = argv[2];
    const size_t at = modulePath.rfind("Tarnwell ");
    const char edition = at != std::string::npos && at + 9 < modulePath.size() ? modulePath[at + 9] : 'E';

    HMODULE module = LoadLibraryA(modulePath.c_str());
    Check(module != nullptr, "the module loads: " + modulePath);
    if (!module) return 1;
    auto pluginMain = reinterpret_cast<PluginEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "PluginMain")));
    Check(pluginMain != nullptr, "PluginMain is exported");
    if (!pluginMain) return 1;

    ProbeAboutBox(pluginMain, edition, outDir);

    // The pictures and alerts come from the module's resources.
    PlatformSetModuleInstance(module);
    const PlatformRect narrow = {0, 0, 110, 14}, wide = {0, 0, 200, 28};
    Check(ChooseBitmapForWidth(narrow, 270, 271, false) == 270, "a picture control 110 pixels wide gets bitmap 270");
    Check(ChooseBitmapForWidth(wide, 270, 271, false) == 271, "a picture control 200 pixels wide gets bitmap 271");
    const IconSize icon = GetIconSize(LoadIconA(module, MAKEINTRESOURCEA(256)));
    Check(icon.width == 32 && icon.height == 32 && icon.bitsPerPixel == 32,
          "icon 256: " + std::to_string(icon.width) + "x" + std::to_string(icon.height) + ", " +
              std::to_string(icon.bitsPerPixel) + " bits");
    ProbeAlert("REFUSAL1", "Needs Transparency",
               L"This filter cannot operate on the image's background. Use it on a layer with transparent regions.",
               outDir, false);
    ProbeAlert("REFUSAL2", "Old standard",
               L"This filter cannot run because the paint program does not support enough of the Photoshop "
               L"plug-in standard.",
               outDir, true);
    Check(ShowAlert("REFUSALLAYERMASKS") == -1, "an alert the module lacks shows nothing");

    std::printf("%s\n", failures ? "about box probe: FAILED" : "about box probe: all checks passed");
    return failures ? 1 : 0;
}
