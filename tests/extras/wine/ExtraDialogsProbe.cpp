// Drives the extra dialog entries of the 32-bit module's code on a real (or emulated) Windows
// desktop, with the dialogs of a built edition-F module:
//
//     extra_dialogs_probe MODULE.8bf OUT_DIR
//
// The module is mapped without running its code; the entries linked in here show its dialogs.
// Two About boxes are opened from the module's instance, one while the other is shown, and
// both are closed with their button; the memory alert is shown and ended with its button; the
// two dialogs the module does not hold give -1 and show nothing. Screenshots go to OUT_DIR.
// Every wait is bounded, and a watchdog ends the program if anything hangs.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extras/ExtraDialogs.h"
#include "extras/RunStateGlue.h"
#include "platform/Platform.h"
#include "resources/ModuleResources.h"
#include "shell/ModuleGlobals.h"
#include "tests/extras/wine/ExtrasProbe.h"
#include "tests/resources/wine/DialogProbe.h"

namespace {

struct Call {
    intptr_t (*entry)(void* instance) = nullptr;
    void* instance = nullptr;
    intptr_t result = 0;
};

DWORD WINAPI RunCall(void* argument) {
    auto* call = static_cast<Call*>(argument);
    call->result = call->entry(call->instance);
    return 0;
}

HANDLE Start(Call* call) { return CreateThread(nullptr, 0, RunCall, call, 0, nullptr); }

intptr_t MemoryAlert(void*) { return ShowMemoryAlert(); }

std::vector<HWND> OurDialogs(const char* title) {
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", title)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window)) found.push_back(window);
    }
    return found;
}

bool WaitForDialogCount(const char* title, size_t count, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    do {
        if (OurDialogs(title).size() == count) return true;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return false;
}

void Press(HWND dialog, int control) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

void ProbeTwoAboutBoxes(HMODULE module, const std::string& outDir) {
    Call first{&ShowAboutBoxFrom, module};
    HANDLE firstThread = Start(&first);
    HWND dialog = WaitForDialog(TW_ABOUT_TITLE, 30000);
    Check(dialog != nullptr, "ShowAboutBoxFrom shows the about box from the module's instance");
    if (!dialog) {
        Check(Finished(firstThread, 1000), "ShowAboutBoxFrom returned");
        return;
    }
    Check(aboutBoxOpen == 1, "the box counts as open");
    Check(ItemText(dialog, TW_CONTROL_ABOUT_TEXT).find(L"Tarnwell F") != std::wstring::npos,
          "about text: " + Narrow(ItemText(dialog, TW_CONTROL_ABOUT_TEXT)));

    Call second{&ShowAboutBoxFrom, module};
    HANDLE secondThread = Start(&second);
    Check(WaitForDialogCount(TW_ABOUT_TITLE, 2, 30000), "a second ShowAboutBoxFrom opens another box while one is shown");
    Check(!Finished(secondThread, 0), "the second box waits for its button");
    const std::vector<HWND> boxes = OurDialogs(TW_ABOUT_TITLE);
    for (size_t i = 0; i < boxes.size(); ++i) {
        Settle(boxes[i]);
        const std::string name = "about-box-from-" + std::to_string(i + 1) + ".bmp";
        Check(SaveBmp(Capture(boxes[i]), outDir + "\\" + name), "screenshot saved: " + name);
    }
    for (HWND box : boxes) Press(box, TW_CONTROL_WEB_BUTTON);
    Check(Finished(firstThread, 30000) && Finished(secondThread, 30000), "both boxes close with their button");
    Check(first.result == TW_CONTROL_WEB_BUTTON && second.result == TW_CONTROL_WEB_BUTTON,
          "and both end with the button's id: " + std::to_string(first.result) + ", " + std::to_string(second.result));
    Check(WaitForDialogCount(TW_ABOUT_TITLE, 0, 2000), "no box is left");
    CloseHandle(firstThread);
    CloseHandle(secondThread);
}

void ProbeMemoryAlert(const std::string& outDir) {
    Call call{&MemoryAlert, nullptr};
    HANDLE thread = Start(&call);
    HWND dialog = WaitForDialog(TW_NOT_ENOUGH_MEMORY_TITLE, 20000);
    Check(dialog != nullptr, "ShowMemoryAlert shows \"" TW_NOT_ENOUGH_MEMORY_TITLE "\"");
    if (!dialog) {
        Check(Finished(thread, 1000), "ShowMemoryAlert returned");
        return;
    }
    Settle(dialog);
    Check(SaveBmp(Capture(dialog), outDir + "\\NOT_ENOUGH_MEMORY.bmp"), "screenshot saved: NOT_ENOUGH_MEMORY.bmp");
    Press(dialog, TW_CONTROL_ALERT_BUTTON);
    Check(Finished(thread, 20000), "the alert ends with its button");
    Check(call.result == TW_CONTROL_ALERT_BUTTON, "and returns " + std::to_string(call.result));
    CloseHandle(thread);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    HMODULE module = StartExtrasProbe(argc, argv, "extra_dialogs_probe", &status);
    if (!module) return status;
    const std::string outDir = argv[2];

    ProbeTwoAboutBoxes(module, outDir);
    ProbeMemoryAlert(outDir);
    Check(ShowInstallationDialog() == -1, "ShowInstallationDialog gives -1");
    Check(ShowRefusalLayerMasks() == -1, "ShowRefusalLayerMasks gives -1");
    Check(OurDialogs(nullptr).empty(), "and neither shows a window");

    std::printf("%s\n", failures ? "extra dialogs probe: FAILED" : "extra dialogs probe: all checks passed");
    return failures ? 1 : 0;
}
