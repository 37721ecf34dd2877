// Dialog stand-in for Linux, where a module carries no resources: the module's table gives
// each dialog's title, text and default button. The dialog is announced on stderr, its
// procedure gets the initialisation and a paint, and then its default button is pressed.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/PlatformCommon.h"

namespace {
const PlatformModuleResources* moduleResources = nullptr;

struct StandInDialog {
    bool ended = false;
    intptr_t result = 0;
};

const PlatformDialogResource* FindDialog(const char* name) {
    if (!moduleResources || !name) return nullptr;
    for (int i = 0; i < moduleResources->dialogCount; ++i) {
        if (std::strcmp(moduleResources->dialogs[i].name, name) == 0) return &moduleResources->dialogs[i];
    }
    return nullptr;
}

// The text on one line: paragraphs joined by " - ", line breaks within one by blanks.
std::string OneLine(const char* text) {
    std::string out;
    int breaks = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            ++breaks;
            continue;
        }
        if (breaks > 0 && !out.empty()) out += breaks > 1 ? " - " : " ";
        breaks = 0;
        out += *c;
    }
    return out;
}
}  // namespace

void PlatformSetModuleResources(const PlatformModuleResources* resources) { moduleResources = resources; }

intptr_t PlatformRunModalDialog(const char* name, PlatformDialogProc proc, intptr_t param) {
    return PlatformRunModalDialogFrom(PlatformModuleInstance(), name, proc, param);
}

intptr_t PlatformRunModalDialogFrom(void* /*instance*/, const char* name, PlatformDialogProc proc, intptr_t param) {
    PlatformNotifyDialog(name);
    const PlatformDialogResource* resource = FindDialog(name);
    if (!resource) return -1;  // the module holds no such dialog: nothing is shown
    std::fprintf(stderr, "%s: %s\n", resource->title, OneLine(resource->text).c_str());

    StandInDialog dialog;
    auto send = [&](unsigned message, uintptr_t wParam, intptr_t lParam) {
        if (proc && !dialog.ended) proc(&dialog, message, wParam, lParam);
    };
    send(PlatformMessageInitDialog, 0, param);
    send(PlatformMessagePaint, 0, 0);
    int control = resource->defaultButton;
    if (PlatformDialogResponder responder = PlatformCurrentDialogResponder()) {
        const int chosen = responder(name);
        if (chosen != 0) control = chosen;
    }
    if (control > 0) {
        send(PlatformMessageCommand, static_cast<uintptr_t>(control), 0);  // notification 0: a click
    } else {
        send(PlatformMessageClose, 0, 0);
        send(PlatformMessageCommand, 2, 0);  // a close the procedure leaves alone cancels, as on Windows
    }
    if (!dialog.ended) return control > 0 ? control : 2;
    return dialog.result;
}

void PlatformEndDialog(void* dialog, intptr_t result) {
    auto* standIn = static_cast<StandInDialog*>(dialog);
    standIn->ended = true;
    standIn->result = result;
}

void PlatformCentreDialog(void* /*dialog*/) {}

void PlatformEraseDialogBackground(void* /*dialog*/, void* /*deviceContext*/) {}

void PlatformPaintDialog(void* dialog, void (*paint)(void* dialog)) { paint(dialog); }

bool PlatformGetDialogItemRect(void* /*dialog*/, int /*control*/, PlatformRect* /*rect*/) { return false; }

int PlatformPictureWidth(int id, bool isIcon) {
    if (!moduleResources) return 0;
    for (int i = 0; i < moduleResources->pictureCount; ++i) {
        const PlatformPictureResource& picture = moduleResources->pictures[i];
        if (picture.id == id && picture.isIcon == isIcon) return picture.width;
    }
    return 0;
}

void PlatformDrawBitmap(void* /*dialog*/, int /*id*/, const PlatformRect& /*rect*/) {}

intptr_t PlatformOpenWebAddress(const char* address) {
    PlatformNotifyWebAddress(address);
    std::fprintf(stderr, "Web address: %s\n", address);
    return PlatformWebOpenStarted;
}
