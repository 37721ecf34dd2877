// Getters and predicates on fields of the host's FilterRecord that the filter run itself
// does not read; each reads the current record's field and nothing else.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

bool HasAdvanceState();
RGB16* GetBackgroundColour(RGB16* out);
RGB16* GetForegroundColour(RGB16* out);
GenericProcPtr GetColorServices();
PIDescriptorParameters* GetDescriptorParameters();
// Null when the host hands over no descriptor parameters.
Handle GetDescriptorHandle();
void* GetWriteDescriptorProcs();
GenericProcPtr GetDisplayPixels();
bool HasDisplayPixels();
int16_t GetFilterCase();
// 1 unless the layer's transparency is editable (filter cases 4 and 5).
int32_t IsOtherFilterCase();
HandleProcs* GetHandleProcs();
int16_t GetImageMode();
bool IsMultichannelImage();
int16_t GetOutLoPlane();
int16_t GetOutHiPlane();
int32_t GetInPlaneCount();
int32_t GetOutRectHeight();
void* GetPlatformData();
ProgressProc GetProgressProc();
char GetSamplingSupport();
Handle GetIccProfileData();
int32_t GetIccProfileSize();
int32_t GetCanUseIccProfiles();
