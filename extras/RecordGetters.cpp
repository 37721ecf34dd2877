#include "extras/RecordGetters.h"

#include "shell/HostRecordAccess.h"
#include "shell/ModuleGlobals.h"

namespace {
FilterRecord* Record() { return HostFilterRecord(); }
}  // namespace

bool HasAdvanceState() { return Record()->advanceState != nullptr; }

RGB16* GetBackgroundColour(RGB16* out) {
    *out = Record()->background;
    return out;
}

RGB16* GetForegroundColour(RGB16* out) {
    *out = Record()->foreground;
    return out;
}

GenericProcPtr GetColorServices() { return Record()->colorServices; }

PIDescriptorParameters* GetDescriptorParameters() {
    return static_cast<PIDescriptorParameters*>(Record()->descriptorParameters);
}

Handle GetDescriptorHandle() {
    PIDescriptorParameters* parameters = GetDescriptorParameters();
    return parameters ? parameters->descriptor : nullptr;
}

void* GetWriteDescriptorProcs() {
    PIDescriptorParameters* parameters = GetDescriptorParameters();
    return parameters ? parameters->writeDescriptorProcs : nullptr;
}

GenericProcPtr GetDisplayPixels() { return Record()->displayPixels; }
bool HasDisplayPixels() { return Record()->displayPixels != nullptr; }
int16_t GetFilterCase() { return Record()->filterCase; }

int32_t IsOtherFilterCase() {
    const int16_t c = Record()->filterCase;
    return c == filterCaseEditableTransparencyNoSelection || c == filterCaseEditableTransparencyWithSelection ? 0 : 1;
}

HandleProcs* GetHandleProcs() { return Record()->handleProcs; }
int16_t GetImageMode() { return Record()->imageMode; }
bool IsMultichannelImage() { return Record()->imageMode == plugInModeMultichannel; }
int16_t GetOutLoPlane() { return Record()->outLoPlane; }
int16_t GetOutHiPlane() { return Record()->outHiPlane; }
int32_t GetInPlaneCount() { return int32_t{Record()->inHiPlane} - Record()->inLoPlane + 1; }

int32_t GetOutRectHeight() {
    const VRect out = HostOutRect();
    return out.bottom - out.top;
}

void* GetPlatformData() { return Record()->platformData; }
ProgressProc GetProgressProc() { return Record()->progressProc; }
char GetSamplingSupport() { return Record()->samplingSupport; }
Handle GetIccProfileData() { return Record()->iCCprofileData; }
int32_t GetIccProfileSize() { return Record()->iCCprofileSize; }
int32_t GetCanUseIccProfiles() { return Record()->canUseICCProfiles; }
