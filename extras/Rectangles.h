// Rectangle routines in the two widths the module meets: the 32-bit VRect of the system and
// the 16-bit Rect16 of the host's classic records, with conversions to the Windows rectangle
// (left, top, right, bottom) and between the host's 16-bit colour and the Windows colour
// reference (0x00BBGGRR).
//
// Rectangles are half-open: one is empty when left >= right or top >= bottom. Rect16
// routines work in 16-bit signed arithmetic and keep the truncated 16-bit results, as the
// host's record does; VRect routines form their sums and products in 64 bits, so sides of
// 2,000,000 pixels never overflow.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "pluginapi/PluginApi.h"

// The host's colour and the Windows colour reference.
using RGBColor = RGB16;
using ColorRef = uint32_t;
// The Windows rectangle: four int32 left, top, right, bottom.
using WinRect = PlatformRect;

// ---- VRect: results through `out` (which may be one of the inputs).

// The overlap of a and b, even when it is empty.
void IntersectVRect(VRect* out, const VRect& a, const VRect& b);
// The overlap of a and b; four zeros when it is empty.
void SectVRect(VRect* out, const VRect& a, const VRect& b);
void UnionVRect(VRect* out, const VRect& a, const VRect& b);
// rect moved so that its top-left corner is (top, left).
void MoveVRectTo(VRect* out, const VRect& rect, int32_t top, int32_t left);
void VRectAtOrigin(VRect* out, const VRect& rect);
// right := left + width, bottom := top + height.
void SizeVRect(VRect* out, const VRect& rect, int32_t width, int32_t height);
// a moved so that its centre matches b's (integer halves), its size kept.
void CentreVRectOn(VRect* out, const VRect& a, const VRect& b);
// rect with its width and height cut to the limit's, its top-left corner kept.
void LimitVRectSize(VRect* out, const VRect& limit, const VRect& rect);
// Moves rect, without resizing, inside the bounds: first its left, then its right, top and
// bottom, so a rectangle larger than the bounds ends flush with the right or bottom bound.
void ShiftVRectInside(VRect* out, const VRect& rect, int32_t top, int32_t left, int32_t bottom, int32_t right);
// {top + dv, left + dh, bottom - dv, right - dh}.
void InsetVRectBy(VRect* out, const VRect& rect, int16_t dh, int16_t dv);
void InsetVRect32(VRect* rect, int32_t dh, int32_t dv);
// Each side := side * num / den, truncated toward zero; den 0 counts as 1.
void ScaleVRect32(VRect* rect, int32_t num, int32_t den);

// ---- Rect16: in place unless a routine returns its result. The routines that say so do
// nothing for a null rectangle.

void SetRect16(Rect16* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);  // null: nothing
Rect16 MakeRect16(int16_t top, int16_t left, int16_t bottom, int16_t right);
void CopyRect16(const Rect16* source, Rect16* destination);
void CopyRect16B(const Rect16* source, Rect16* destination);
void CopyRect16C(Rect16* destination, const Rect16* source);
bool EqualRect16(const Rect16& a, const Rect16& b);
bool IsEmptyRect16(const Rect16& rect);
// point: v in the low 16 bits, h in the high 16 bits. The right and bottom edges count as
// inside; a null rectangle holds nothing.
bool PtInRect16(int32_t point, const Rect16* rect);
// a reaches outside b on some side.
bool Rect16NotInside(const Rect16& a, const Rect16& b);
// out := a and b's overlap; false, with out all zeros, when it is empty.
bool SectRect16(const Rect16& a, const Rect16& b, Rect16* out);
// a := the overlap of a and b, empty or not.
void IntersectRect16(Rect16* a, const Rect16& b);
// b := the union of a and b.
void UnionRect16Into(const Rect16& a, Rect16* b);
void OffsetRect16(Rect16* rect, int16_t dh, int16_t dv);  // null: nothing
void InsetRect16(Rect16* rect, int16_t dh, int16_t dv);   // null: nothing
void InsetRect16Alt(Rect16* rect, int16_t dh, int16_t dv);
void MoveRect16To(Rect16* rect, Point16 point);
void SizeRect16(Rect16* rect, int16_t width, int16_t height);
void CentreRect16On(Rect16* a, const Rect16& b);
void LimitRect16Size(const Rect16& limit, Rect16* rect);
void PinRect16Inside(Rect16* rect, const Rect16& bounds);
// Each field := field * num / den truncated to 16 bits; den 0 counts as 1.
void ScaleRect16(Rect16* rect, int32_t num, int32_t den);
// The direction of the point (v low, h high) from the rectangle's centre in whole degrees,
// clockwise from straight up, the rectangle taken as if it were square; 0 at the centre.
void AngleInRect16(const Rect16& rect, int32_t point, uint16_t* angle);

// ---- Conversions.

void Rect16ToVRect(VRect* out, const Rect16& rect);
// The low 16 bits of each side.
void WinRectToRect16(const WinRect& rect, Rect16* out);
void WinRectToVRect(const WinRect& rect, VRect* out);
void Rect16ToWinRect(const Rect16& rect, WinRect* out);
void VRectToWinRect(const VRect& rect, WinRect* out);
// The high byte of each channel.
void RgbColorToColorRef(RGBColor colour, ColorRef* out);
// Each byte times 256.
void ColorRefToRgbColor(ColorRef colour, RGBColor* out);
