// Access to the host's FilterRecord of the current call: the rest of the module reads and
// writes the record only through these routines, on the host's thread.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

// Rectangles and points: 32-bit fields of the big-document block when the record has one
// and the module uses 32-bit coordinates, otherwise the 16-bit fields (sign-extended on
// reading, low 16 bits kept on writing).
VRect HostFilterRect();
VRect HostInRect();
VRect HostOutRect();
VRect HostMaskRect();
VPoint HostFloatCoord();
void SetHostInRect(const VRect& rect);
void SetHostOutRect(const VRect& rect);
void SetHostMaskRect(const VRect& rect);
int32_t GetOutRectWidth();

// Fields, unchanged.
bool HasMask();
OSType GetHostSignature();
void* GetInData();
int16_t GetInHiPlane();
int16_t GetInLoPlane();
int32_t GetInRowBytes();
void* GetMaskData();
int32_t GetMaskRowBytes();
void* GetOutData();
int32_t GetOutRowBytes();
int16_t GetPlanes();
int16_t GetInLayerPlanes();

// Predicates.
bool IsTransparencyEditable();
bool Is8BitImage();
bool Is16BitImage();
bool Is32BitImage();
bool HasFewerThanThreePlanes();
// Colours go to the host as floats: a 32-bit image in a host run; never in a preview.
bool IsFloatOutput();

// Setters.
void SetAutoMask(uint8_t value);
void SetBufferSpace(int32_t value);
void RequestAllPlanes(int32_t samplingFactor, int16_t padding);
void ClearDummyPlanes();  // no dummy planes before or after the requested ones

// Host callbacks.
void AdvanceHostState();
bool TestHostAbort();
void ReportProgress(int32_t done, int32_t total);
template <typename Callback>
bool IsProcPresent(Callback callback) {
    return callback != nullptr;
}

// VRect helpers.
bool IsVRectEmpty(const VRect& rect);
VRect* MakeVRect(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetVRect(VRect* out, int32_t left, int32_t top, int32_t right, int32_t bottom);
VRect* OffsetVRect(VRect* out, const VRect& in, int32_t dx, int32_t dy);
