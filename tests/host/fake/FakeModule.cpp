// A stand-in module for the command-line tests. TW_FAKE_MODULE chooses what start does:
//   invert (default)  inverts the colour of the filter rectangle and makes it opaque
//   refuse            returns 1, as a module does after its own alert
//   fail-late         writes its output, then returns memFullErr
//   interrupt         raises SIGINT, then waits for abortProc to report it and returns -128
//   stop              writes its output, then returns -128 unasked, as after a failed allocation
//   out-of-memory     returns -128 without any cancel, as a module whose allocation failed
//   interrupt-stuck   raises SIGINT, then never asks the host anything again
//   term-in-run       raises SIGTERM, then waits for abortProc to report it and returns -128
//   interrupt-at-finish, term-at-finish
//                     inverts, and raises the signal in finish: after the run, before the output
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "pluginapi/PluginApi.h"

namespace {

void Invert(FilterRecord& r, int16_t* result) {
    const BigDocumentStruct& big = *r.bigDocumentData;
    const VRect f = big.filterRect32;
    const VRect rect{f.top, f.left, f.bottom, f.right};
    r.bigDocumentData->PluginUsing32BitCoordinates = 1;
    r.bigDocumentData->inRect32 = rect;
    r.bigDocumentData->outRect32 = rect;
    r.inLoPlane = r.outLoPlane = 0;
    r.inHiPlane = r.outHiPlane = static_cast<int16_t>(r.planes - 1);
    r.inputPadding = r.outputPadding = -1;
    *result = r.advanceState();
    if (*result) return;
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int32_t alpha = r.inLayerPlanes;
    for (int32_t y = 0; y < h; ++y) {
        r.progressProc(y, h);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < r.planes; ++p) {
                const size_t i = static_cast<size_t>(x) * r.planes + p;
                if (r.depth == 32) {
                    const float* in = reinterpret_cast<const float*>(static_cast<const char*>(r.inData) +
                                                                     y * r.inRowBytes);
                    float* out = reinterpret_cast<float*>(static_cast<char*>(r.outData) + y * r.outRowBytes);
                    out[i] = p == alpha ? 1.0f : 1.0f - in[i];
                } else if (r.depth == 8) {
                    const uint8_t* in = static_cast<const uint8_t*>(r.inData) + y * r.inRowBytes;
                    uint8_t* out = static_cast<uint8_t*>(r.outData) + y * r.outRowBytes;
                    out[i] = p == alpha ? 255 : static_cast<uint8_t>(255 - in[i]);
                } else {
                    const uint16_t* in = reinterpret_cast<const uint16_t*>(static_cast<const char*>(r.inData) +
                                                                           y * r.inRowBytes);
                    uint16_t* out = reinterpret_cast<uint16_t*>(static_cast<char*>(r.outData) + y * r.outRowBytes);
                    out[i] = p == alpha ? 32768 : static_cast<uint16_t>(32768 - in[i]);
                }
            }
    }
    r.bigDocumentData->inRect32 = r.bigDocumentData->outRect32 = VRect{};
}

}  // namespace

TW_EXPORT void TW_CDECL PluginMain(int16_t selector, void* record, intptr_t*, int16_t* result) {
    const char* mode = std::getenv("TW_FAKE_MODULE");
    const char* m = mode ? mode : "invert";
    if (selector == filterSelectorFinish) {
        if (std::strcmp(m, "interrupt-at-finish") == 0) std::raise(SIGINT);
        if (std::strcmp(m, "term-at-finish") == 0) std::raise(SIGTERM);
        return;
    }
    if (selector != filterSelectorStart) return;
    FilterRecord& r = *static_cast<FilterRecord*>(record);
    if (std::strcmp(m, "refuse") == 0) {
        *result = 1;
    } else if (std::strcmp(m, "fail-late") == 0) {
        Invert(r, result);
        if (*result == 0) *result = memFullErr;
    } else if (std::strcmp(m, "stop") == 0) {
        Invert(r, result);
        if (*result == 0) *result = userCanceledErr;
    } else if (std::strcmp(m, "out-of-memory") == 0) {
        *result = userCanceledErr;
    } else if (std::strcmp(m, "interrupt-stuck") == 0) {
        std::raise(SIGINT);
        for (;;) pause();
    } else if (std::strcmp(m, "term-in-run") == 0) {
        std::raise(SIGTERM);
        while (!r.abortProc()) pause();
        *result = userCanceledErr;
    } else if (std::strcmp(m, "interrupt") == 0) {
        std::raise(SIGINT);
        *result = 0;
        for (int i = 0; i < 1000; ++i)
            if (r.abortProc()) {
                *result = userCanceledErr;
                break;
            }
    } else {
        Invert(r, result);
    }
}
