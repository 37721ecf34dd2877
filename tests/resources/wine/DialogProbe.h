// What the Windows dialog probes share: printed checks, finding our own dialogs by title,
// screenshots of a window saved as BMP, bounded waits for a thread, the watchdog that ends a
// hanging probe, and a module mapped for its resources.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

inline int failures = 0;

inline void Check(bool condition, const std::string& what) {
    std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!condition) ++failures;
}

inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c == L'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
    return out;
}

inline std::wstring ItemText(HWND dialog, int control) {
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, control, text, 512);
    return text;
}

// Our own process's top-level dialog with the title, waiting up to timeoutMs for it.
inline HWND WaitForDialog(const char* title, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    do {
        HWND window = nullptr;
        while ((window = FindWindowExA(nullptr, window, "#32770", title)) != nullptr) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window)) return window;
        }
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

inline int CountDialogs(const char* title) {
    int count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", title)) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) ++count;
    }
    return count;
}

// The window as it shows on the screen, as 24-bit rows (bottom-up, BMP order).
struct Screenshot {
    int width = 0, height = 0;
    std::vector<unsigned char> bits;
    const unsigned char* Pixel(int x, int y) const {  // top-down coordinates
        const int stride = (width * 3 + 3) & ~3;
        return &bits[(height - 1 - y) * stride + x * 3];
    }
};

inline Screenshot Capture(HWND window) {
    Screenshot shot;
    RECT box;
    if (!GetWindowRect(window, &box)) return shot;
    shot.width = box.right - box.left;
    shot.height = box.bottom - box.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap && pixels) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, shot.width, shot.height, screen, box.left, box.top, SRCCOPY);
        GdiFlush();
        const int stride = (shot.width * 3 + 3) & ~3;
        shot.bits.assign(static_cast<unsigned char*>(pixels), static_cast<unsigned char*>(pixels) + stride * shot.height);
        SelectObject(memory, previous);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

inline bool SaveBmp(const Screenshot& shot, const std::string& path) {
    if (shot.bits.empty()) return false;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = shot.width;
    header.biHeight = shot.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = static_cast<DWORD>(shot.bits.size());
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + header.biSizeImage;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&header, sizeof header, 1, out);
    std::fwrite(shot.bits.data(), 1, shot.bits.size(), out);
    return std::fclose(out) == 0;
}

inline void Settle(HWND dialog) {
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(700);
}

inline bool Finished(HANDLE thread, DWORD timeoutMs) { return WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0; }

// Ends the program when the probe hangs: after two minutes it says so and exits with 3.
inline DWORD WINAPI ProbeWatchdog(void*) {
    Sleep(120000);
    std::printf("FAIL the probe took longer than two minutes\n");
    std::fflush(stdout);
    ExitProcess(3);
}

inline void StartWatchdog() { CloseHandle(CreateThread(nullptr, 0, ProbeWatchdog, nullptr, 0, nullptr)); }

// A built module mapped for its resources only: none of its code runs.
inline HMODULE MapModuleResources(const std::string& path) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    Check(module != nullptr, "the module's resources load: " + path);
    return module;
}
