#include "extras/HostFramework.h"

#include <algorithm>
#include <cstdlib>

#include "platform/MemoryRoutines.h"
#include "shell/AboutBox.h"
#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/PluginEntry.h"
#include "shell/RunState.h"

namespace {

// Coordinates and products in 64 bits, brought back into 32 (layers reach 2,000,000 pixels a
// side, and 16-bit sides would wrap).
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int64_t Width(const VRect& r) { return int64_t{r.right} - r.left; }
int64_t Height(const VRect& r) { return int64_t{r.bottom} - r.top; }

// A float's whole part as an integer; NaN gives 0, values beyond the range its limits.
int32_t TruncSaturated(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

void ComputePreviewScale() {
    PluginData* data = pluginData;
    if (!data) return;
    const VRect filter = HostFilterRect();
    const int64_t fh = Height(filter), fw = Width(filter);
    VRect& preview = data->previewRect;
    // Both divisions below need a preview left after the inset and a filter rectangle.
    if (Height(preview) <= 4 || Width(preview) <= 4 || fh <= 0 || fw <= 0) return;
    InsetVRect(&preview, 2, 2);
    const int64_t ph = std::min(Height(preview), fh);
    const int64_t pw = std::min(Width(preview), fw);
    const int64_t rw = (pw + fw) / pw;
    const int64_t rh = (ph + fh) / ph;
    const bool widthDecides = rw > rh;  // a tie goes to the height
    const int64_t d = widthDecides ? pw : ph;
    const int64_t big = widthDecides ? fw : fh;
    data->previewScale = static_cast<float>(big + d) / static_cast<float>(d);

    preview = filter;
    const int32_t f = TruncSaturated(data->previewScale);
    if (f != 0) {
        preview.top /= f;
        preview.left /= f;
        preview.bottom /= f;
        preview.right /= f;
    }
    // A deciding side divided down to nothing keeps the first scale.
    const int64_t side = widthDecides ? Width(preview) : Height(preview);
    if (side != 0) data->previewScale = static_cast<float>(big) / static_cast<float>(side);
}

int16_t ColourSpaceOfMode(int16_t imageMode) {
    switch (imageMode) {
        case plugInModeGrayScale:
        case plugInModeGray16:
        case plugInModeGray32: return plugIncolorServicesGraySpace;
        case plugInModeCMYKColor:
        case plugInModeCMYK64: return plugIncolorServicesCMYKSpace;
        case plugInModeLabColor:
        case plugInModeLab48: return plugIncolorServicesLabSpace;
        case plugInModeHSBColor: return plugIncolorServicesHSBSpace;
        case plugInModeHSLColor: return plugIncolorServicesHSLSpace;
        default: return plugIncolorServicesRGBSpace;  // RGB, and the modes without a space of their own
    }
}

void ConvertRgbToImageSpace(int16_t mode, uint8_t colour[4]) {
    if (mode == plugInModeRGBColor) return;
    const FilterRecord* record = HostFilterRecord();
    if (!record || !record->colorServices) return;
    ColorServicesInfo info{};
    info.infoSize = static_cast<int32_t>(sizeof info);
    info.selector = plugIncolorServicesConvertColor;
    info.sourceSpace = plugIncolorServicesRGBSpace;
    info.resultSpace = ColourSpaceOfMode(record->imageMode);
    for (int i = 0; i < 4; ++i) info.colorComponents[i] = colour[i];
    auto convert = reinterpret_cast<ColorServicesProc>(record->colorServices);
    if (convert(&info) != noErr) return;
    for (int i = 0; i < 4; ++i) colour[i] = static_cast<uint8_t>(info.colorComponents[i] & 0xFF);
}

void CopyColour4(uint8_t destination[4], const uint8_t source[4]) {
    for (int i = 0; i < 4; ++i) destination[i] = source[i];
}

void SetColour4(uint8_t colour[4], uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
    colour[0] = c0;
    colour[1] = c1;
    colour[2] = c2;
    colour[3] = c3;
}

void CopyVRect(VRect* destination, const VRect& source) { *destination = source; }

void ScaleVRect(VRect* rect, int16_t num, int16_t den) {
    if (den == 0) return;
    auto scale = [num, den](int32_t side) { return Clamp32(int64_t{side} * num / den); };
    rect->top = scale(rect->top);
    rect->left = scale(rect->left);
    rect->bottom = scale(rect->bottom);
    rect->right = scale(rect->right);
}

void InsetVRect(VRect* rect, int16_t dh, int16_t dv) {
    rect->left = Clamp32(int64_t{rect->left} + dh);
    rect->top = Clamp32(int64_t{rect->top} + dv);
    rect->right = Clamp32(int64_t{rect->right} - dh);
    rect->bottom = Clamp32(int64_t{rect->bottom} - dv);
}

Handle CreatePluginData() {
    Handle handle = NewHostHandle(static_cast<int32_t>(sizeof(PluginData)));
    if (!handle) {
        SetFailure(memFullErr, StepCodeDataBlockAlloc);
        return nullptr;
    }
    *hostDataSlot = reinterpret_cast<intptr_t>(handle);
    MarkNewDataHandle(handle);
    return handle;
}

void LockAndEndRun() {
    LockPluginBlocks();
    if (BlocksLocked()) EndRun(pluginData);
}

ParameterBlock* ClearParameterByte() {
    if (parameterBlock) *reinterpret_cast<uint8_t*>(parameterBlock) = 0;
    return parameterBlock;
}

void OpenAboutBox() { ShowAboutBox(); }

void SizePreviewBuffer(PreviewBuffer* buffer) {
    const VRect preview = pluginData ? pluginData->previewRect : VRect{0, 0, 0, 0};
    buffer->rowStride = Clamp32(std::max<int64_t>(Width(preview), 0));
    buffer->height = Clamp32(std::max<int64_t>(Height(preview), 0));
    buffer->planeStride = Clamp32(int64_t{buffer->rowStride} * buffer->height);
}

void AllocPreviewBuffer(PreviewBuffer* buffer) {
    SizePreviewBuffer(buffer);
    buffer->planes = GetPlanes();
    const int64_t bytes = int64_t{buffer->planeStride} * buffer->planes;
    // A buffer that would not fit its 32-bit size is not made.
    buffer->byteCount = bytes > 0 && bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
    buffer->data = buffer->byteCount > 0 ? static_cast<uint8_t*>(AllocPlain(static_cast<size_t>(bytes))) : nullptr;
}

int16_t BaseModeOfDeepMode(int16_t imageMode) {
    switch (imageMode) {
        case plugInModeGray16:
        case plugInModeGray32: return plugInModeGrayScale;
        case plugInModeRGB48:
        case plugInModeRGB96: return plugInModeRGBColor;
        case plugInModeLab48: return plugInModeLabColor;
        case plugInModeCMYK64: return plugInModeCMYKColor;
        case plugInModeDeepMultichannel: return plugInModeMultichannel;
        case plugInModeDuotone16: return plugInModeDuotone;
        default: return imageMode;
    }
}

bool HasAdvanceStateProc() { return IsProcPresent(HostFilterRecord()->advanceState); }
