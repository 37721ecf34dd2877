#include "shell/HostRecordAccess.h"

#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

namespace {

FilterRecord* Record() { return HostFilterRecord(); }

BigDocumentStruct* BigDocumentInUse() {
    BigDocumentStruct* big = Record()->bigDocumentData;
    return (big && big->PluginUsing32BitCoordinates != 0) ? big : nullptr;
}

VRect FromRect16(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }

Rect16 ToRect16(const VRect& r) {
    // The 16-bit fields keep the low 16 bits of each coordinate.
    return Rect16{static_cast<int16_t>(static_cast<uint16_t>(r.top & 0xFFFF)),
                  static_cast<int16_t>(static_cast<uint16_t>(r.left & 0xFFFF)),
                  static_cast<int16_t>(static_cast<uint16_t>(r.bottom & 0xFFFF)),
                  static_cast<int16_t>(static_cast<uint16_t>(r.right & 0xFFFF))};
}

VRect ReadRect(VRect BigDocumentStruct::*wide, Rect16 FilterRecord::*narrow) {
    if (BigDocumentStruct* big = BigDocumentInUse()) return big->*wide;
    Rect16 r = Record()->*narrow;
    return FromRect16(r);
}

void WriteRect(VRect BigDocumentStruct::*wide, Rect16 FilterRecord::*narrow, const VRect& rect) {
    if (BigDocumentStruct* big = BigDocumentInUse()) {
        big->*wide = rect;
    } else {
        Record()->*narrow = ToRect16(rect);
    }
}

}  // namespace

VRect HostFilterRect() { return ReadRect(&BigDocumentStruct::filterRect32, &FilterRecord::filterRect); }
VRect HostInRect() { return ReadRect(&BigDocumentStruct::inRect32, &FilterRecord::inRect); }
VRect HostOutRect() { return ReadRect(&BigDocumentStruct::outRect32, &FilterRecord::outRect); }
VRect HostMaskRect() { return ReadRect(&BigDocumentStruct::maskRect32, &FilterRecord::maskRect); }

VPoint HostFloatCoord() {
    if (BigDocumentStruct* big = BigDocumentInUse()) return big->floatCoord32;
    Point16 p = Record()->floatCoord;
    return VPoint{p.v, p.h};
}

void SetHostInRect(const VRect& rect) { WriteRect(&BigDocumentStruct::inRect32, &FilterRecord::inRect, rect); }
void SetHostOutRect(const VRect& rect) { WriteRect(&BigDocumentStruct::outRect32, &FilterRecord::outRect, rect); }
void SetHostMaskRect(const VRect& rect) { WriteRect(&BigDocumentStruct::maskRect32, &FilterRecord::maskRect, rect); }

int32_t GetOutRectWidth() {
    VRect r = HostOutRect();
    return r.right - r.left;
}

bool HasMask() { return Record()->haveMask != 0; }
OSType GetHostSignature() { return Record()->hostSig; }
void* GetInData() { return Record()->inData; }
int16_t GetInHiPlane() { return Record()->inHiPlane; }
int16_t GetInLoPlane() { return Record()->inLoPlane; }
int32_t GetInRowBytes() { return Record()->inRowBytes; }
void* GetMaskData() { return Record()->maskData; }
int32_t GetMaskRowBytes() { return Record()->maskRowBytes; }
void* GetOutData() { return Record()->outData; }
int32_t GetOutRowBytes() { return Record()->outRowBytes; }
int16_t GetPlanes() { return Record()->planes; }
int16_t GetInLayerPlanes() { return Record()->inLayerPlanes; }

bool IsTransparencyEditable() {
    int16_t c = Record()->filterCase;
    return c == filterCaseEditableTransparencyNoSelection || c == filterCaseEditableTransparencyWithSelection;
}

bool Is8BitImage() {
    int16_t mode = Record()->imageMode;
    return (mode == plugInModeGrayScale || mode == plugInModeRGBColor) && Record()->depth < 9;
}

bool Is16BitImage() {
    int16_t mode = Record()->imageMode;
    return (mode == plugInModeGray16 || mode == plugInModeRGB48) && Record()->depth == 16;
}

bool Is32BitImage() {
    int16_t mode = Record()->imageMode;
    return mode == plugInModeRGB96 || mode == plugInModeGray32 || Record()->depth == 32;
}

bool HasFewerThanThreePlanes() { return Record()->planes < 3; }

bool IsFloatOutput() {
    // A render-only pass stores nothing; like a preview it is given no float samples.
    return parameterBlock != nullptr && parameterBlock->runMode == RunModeHost && Is32BitImage();
}

void SetAutoMask(uint8_t value) { Record()->autoMask = value; }
void SetBufferSpace(int32_t value) { Record()->bufferSpace = value; }

void RequestAllPlanes(int32_t samplingFactor, int16_t padding) {
    FilterRecord* r = Record();
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = static_cast<int16_t>(r->planes - 1);
    // 16.16 fixed point from the low 16 bits of the factor.
    r->inputRate = r->maskRate = static_cast<int32_t>(static_cast<uint32_t>(samplingFactor) << 16);
    r->inputPadding = r->outputPadding = r->maskPadding = padding;
}

void ClearDummyPlanes() {
    FilterRecord* r = Record();
    r->inPreDummyPlanes = r->inPostDummyPlanes = 0;
    r->outPreDummyPlanes = r->outPostDummyPlanes = 0;
}

void AdvanceHostState() { SetResult(Record()->advanceState()); }

bool TestHostAbort() { return (Record()->abortProc() & 0xFF) != 0; }

void ReportProgress(int32_t done, int32_t total) { Record()->progressProc(done + 1, total); }

bool IsVRectEmpty(const VRect& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

VRect* MakeVRect(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    out->top = top;
    out->left = left;
    out->bottom = bottom;
    out->right = right;
    return out;
}

void SetVRect(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (out) MakeVRect(out, left, top, right, bottom);
}

VRect* OffsetVRect(VRect* out, const VRect& in, int32_t dx, int32_t dy) {
    out->top = in.top + dy;
    out->left = in.left + dx;
    out->bottom = in.bottom + dy;
    out->right = in.right + dx;
    return out;
}
