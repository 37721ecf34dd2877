// Small routines around the host's FilterRecord, the two host-kept blocks and the run's
// rectangles: the preview scale, a colour conversion through the host's colour services,
// rectangle scaling and insetting, the preview buffer, and the 8-bit mode of a deep mode.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

struct ParameterBlock;
struct PreviewBuffer;

// Fits the filter rectangle into the PluginData's preview rectangle (inset by 2 on every
// side) by a whole divisor, and sets previewScale from filter to preview. A preview of 4
// pixels or less either way, or an empty filter rectangle, changes nothing.
void ComputePreviewScale();
// The colour space of the colour services for a host image mode.
int16_t ColourSpaceOfMode(int16_t imageMode);
// Converts the colour from RGB into the image's colour space through the host's colour
// services, unless mode is RGB. Any failure, or a host without colour services, leaves it.
void ConvertRgbToImageSpace(int16_t mode, uint8_t colour[4]);

void CopyColour4(uint8_t destination[4], const uint8_t source[4]);
void SetColour4(uint8_t colour[4], uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
void CopyVRect(VRect* destination, const VRect& source);
// Each side := side * num / den (truncated towards zero); den 0 changes nothing.
void ScaleVRect(VRect* rect, int16_t num, int16_t den);
// Moves left and top in by dh and dv, right and bottom in by the same.
void InsetVRect(VRect* rect, int16_t dh, int16_t dv);

// Makes the PluginData handle with the host's newProc and puts it in the data slot; null
// (result word memFullErr, failed step StepCodeDataBlockAlloc) when the host makes none.
Handle CreatePluginData();
// Locks both blocks and, when that worked, ends the run: its buffers and images are freed.
void LockAndEndRun();
// Clears the ParameterBlock's first byte; returns the block (null when it is not locked).
ParameterBlock* ClearParameterByte();
void OpenAboutBox();

// The preview buffer's strides from the preview rectangle (negative extents count as 0).
void SizePreviewBuffer(PreviewBuffer* buffer);
// Sizes the buffer for the host's planes and allocates its bytes; data stays null when they
// cannot be had (or there are none).
void AllocPreviewBuffer(PreviewBuffer* buffer);

// The 8-bit image mode of a 16- or 32-bit mode; any other mode unchanged.
int16_t BaseModeOfDeepMode(int16_t imageMode);
bool HasAdvanceStateProc();
