#include "extras/Rectangles.h"

#include <algorithm>
#include <cmath>

namespace {

// A 64-bit result brought back to 32 bits the way 32-bit arithmetic would wrap it.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// The same for the 16-bit fields of a Rect16.
int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

int64_t Width(const VRect& r) { return int64_t{r.right} - r.left; }
int64_t Height(const VRect& r) { return int64_t{r.bottom} - r.top; }

bool IsEmpty(const VRect& r) { return !(r.left < r.right && r.top < r.bottom); }

}  // namespace

// ---- VRect

void IntersectVRect(VRect* out, const VRect& a, const VRect& b) {
    *out = VRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                 std::min(a.right, b.right)};
}

void SectVRect(VRect* out, const VRect& a, const VRect& b) {
    IntersectVRect(out, a, b);
    if (IsEmpty(*out)) *out = VRect{0, 0, 0, 0};
}

void UnionVRect(VRect* out, const VRect& a, const VRect& b) {
    *out = VRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                 std::max(a.right, b.right)};
}

void MoveVRectTo(VRect* out, const VRect& rect, int32_t top, int32_t left) {
    const int64_t width = Width(rect), height = Height(rect);
    *out = VRect{top, left, Wrap32(top + height), Wrap32(left + width)};
}

void VRectAtOrigin(VRect* out, const VRect& rect) { MoveVRectTo(out, rect, 0, 0); }

void SizeVRect(VRect* out, const VRect& rect, int32_t width, int32_t height) {
    *out = VRect{rect.top, rect.left, Wrap32(int64_t{rect.top} + height), Wrap32(int64_t{rect.left} + width)};
}

void CentreVRectOn(VRect* out, const VRect& a, const VRect& b) {
    const int64_t width = Width(a), height = Height(a);
    const int64_t left = (int64_t{b.left} + b.right) / 2 - width / 2;
    const int64_t top = (int64_t{b.top} + b.bottom) / 2 - height / 2;
    *out = VRect{Wrap32(top), Wrap32(left), Wrap32(top + height), Wrap32(left + width)};
}

void LimitVRectSize(VRect* out, const VRect& limit, const VRect& rect) {
    const int64_t width = std::min(Width(rect), Width(limit));
    const int64_t height = std::min(Height(rect), Height(limit));
    *out = VRect{rect.top, rect.left, Wrap32(rect.top + height), Wrap32(rect.left + width)};
}

void ShiftVRectInside(VRect* out, const VRect& rect, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    int64_t t = rect.top, l = rect.left, b = rect.bottom, r = rect.right;
    if (l < left) { r += left - l; l = left; }
    if (r > right) { l -= r - right; r = right; }
    if (t < top) { b += top - t; t = top; }
    if (b > bottom) { t -= b - bottom; b = bottom; }
    *out = VRect{Wrap32(t), Wrap32(l), Wrap32(b), Wrap32(r)};
}

void InsetVRectBy(VRect* out, const VRect& rect, int16_t dh, int16_t dv) {
    *out = VRect{Wrap32(int64_t{rect.top} + dv), Wrap32(int64_t{rect.left} + dh), Wrap32(int64_t{rect.bottom} - dv),
                 Wrap32(int64_t{rect.right} - dh)};
}

void InsetVRect32(VRect* rect, int32_t dh, int32_t dv) {
    *rect = VRect{Wrap32(int64_t{rect->top} + dv), Wrap32(int64_t{rect->left} + dh), Wrap32(int64_t{rect->bottom} - dv),
                  Wrap32(int64_t{rect->right} - dh)};
}

void ScaleVRect32(VRect* rect, int32_t num, int32_t den) {
    const int64_t d = den == 0 ? 1 : den;
    auto scale = [&](int32_t side) { return Wrap32(int64_t{side} * num / d); };
    *rect = VRect{scale(rect->top), scale(rect->left), scale(rect->bottom), scale(rect->right)};
}

// ---- Rect16

void SetRect16(Rect16* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!rect) return;
    *rect = Rect16{top, left, bottom, right};
}

Rect16 MakeRect16(int16_t top, int16_t left, int16_t bottom, int16_t right) { return Rect16{top, left, bottom, right}; }

void CopyRect16(const Rect16* source, Rect16* destination) { *destination = *source; }
void CopyRect16B(const Rect16* source, Rect16* destination) { *destination = *source; }
void CopyRect16C(Rect16* destination, const Rect16* source) { *destination = *source; }

bool EqualRect16(const Rect16& a, const Rect16& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

bool IsEmptyRect16(const Rect16& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

bool PtInRect16(int32_t point, const Rect16* rect) {
    if (!rect) return false;
    const auto packed = static_cast<uint32_t>(point);
    const auto v = static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFFu));
    const auto h = static_cast<int16_t>(static_cast<uint16_t>(packed >> 16));
    return rect->left <= h && h <= rect->right && rect->top <= v && v <= rect->bottom;
}

bool Rect16NotInside(const Rect16& a, const Rect16& b) {
    return a.left < b.left || a.right > b.right || a.top < b.top || a.bottom > b.bottom;
}

bool SectRect16(const Rect16& a, const Rect16& b, Rect16* out) {
    Rect16 r = a;
    IntersectRect16(&r, b);
    if (IsEmptyRect16(r)) {
        *out = Rect16{0, 0, 0, 0};
        return false;
    }
    *out = r;
    return true;
}

void IntersectRect16(Rect16* a, const Rect16& b) {
    *a = Rect16{std::max(a->top, b.top), std::max(a->left, b.left), std::min(a->bottom, b.bottom),
                std::min(a->right, b.right)};
}

void UnionRect16Into(const Rect16& a, Rect16* b) {
    *b = Rect16{std::min(a.top, b->top), std::min(a.left, b->left), std::max(a.bottom, b->bottom),
                std::max(a.right, b->right)};
}

void OffsetRect16(Rect16* rect, int16_t dh, int16_t dv) {
    if (!rect) return;
    rect->left = Wrap16(rect->left + dh);
    rect->right = Wrap16(rect->right + dh);
    rect->top = Wrap16(rect->top + dv);
    rect->bottom = Wrap16(rect->bottom + dv);
}

void InsetRect16(Rect16* rect, int16_t dh, int16_t dv) {
    if (!rect) return;
    InsetRect16Alt(rect, dh, dv);
}

void InsetRect16Alt(Rect16* rect, int16_t dh, int16_t dv) {
    rect->left = Wrap16(rect->left + dh);
    rect->top = Wrap16(rect->top + dv);
    rect->right = Wrap16(rect->right - dh);
    rect->bottom = Wrap16(rect->bottom - dv);
}

void MoveRect16To(Rect16* rect, Point16 point) {
    const int16_t width = Wrap16(rect->right - rect->left);
    const int16_t height = Wrap16(rect->bottom - rect->top);
    *rect = Rect16{point.v, point.h, Wrap16(point.v + height), Wrap16(point.h + width)};
}

void SizeRect16(Rect16* rect, int16_t width, int16_t height) {
    rect->right = Wrap16(rect->left + width);
    rect->bottom = Wrap16(rect->top + height);
}

void CentreRect16On(Rect16* a, const Rect16& b) {
    const int16_t width = Wrap16(a->right - a->left);
    const int16_t height = Wrap16(a->bottom - a->top);
    const int16_t left = Wrap16(Wrap16(b.left + b.right) / 2 - width / 2);
    const int16_t top = Wrap16(Wrap16(b.top + b.bottom) / 2 - height / 2);
    *a = Rect16{top, left, Wrap16(top + height), Wrap16(left + width)};
}

void LimitRect16Size(const Rect16& limit, Rect16* rect) {
    const int16_t width = std::min(Wrap16(rect->right - rect->left), Wrap16(limit.right - limit.left));
    const int16_t height = std::min(Wrap16(rect->bottom - rect->top), Wrap16(limit.bottom - limit.top));
    rect->right = Wrap16(rect->left + width);
    rect->bottom = Wrap16(rect->top + height);
}

void PinRect16Inside(Rect16* rect, const Rect16& bounds) {
    Rect16& r = *rect;
    if (r.left < bounds.left) {
        r.right = Wrap16(r.right + (bounds.left - r.left));
        r.left = bounds.left;
    }
    if (r.right > bounds.right) {
        r.left = Wrap16(r.left - (r.right - bounds.right));
        r.right = bounds.right;
    }
    if (r.top < bounds.top) {
        r.bottom = Wrap16(r.bottom + (bounds.top - r.top));
        r.top = bounds.top;
    }
    if (r.bottom > bounds.bottom) {
        r.top = Wrap16(r.top - (r.bottom - bounds.bottom));
        r.bottom = bounds.bottom;
    }
}

void ScaleRect16(Rect16* rect, int32_t num, int32_t den) {
    const int64_t d = den == 0 ? 1 : den;
    auto scale = [&](int16_t field) { return Wrap16(Wrap32(int64_t{field} * num / d)); };
    *rect = Rect16{scale(rect->top), scale(rect->left), scale(rect->bottom), scale(rect->right)};
}

void AngleInRect16(const Rect16& rect, int32_t point, uint16_t* angle) {
    const auto packed = static_cast<uint32_t>(point);
    const int32_t v = static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFFu));
    const int32_t h = static_cast<int16_t>(static_cast<uint16_t>(packed >> 16));
    // The centre, the offsets and their cross-scaled products in full width: in 16 bits the
    // products wrap for rectangles above about 181 pixels and the quadrants flip.
    const int32_t cx = (int32_t{rect.left} + rect.right) / 2;
    const int32_t cy = (int32_t{rect.top} + rect.bottom) / 2;
    const int64_t a = int64_t{h - cx} * (int32_t{rect.bottom} - rect.top);
    const int64_t b = int64_t{v - cy} * (int32_t{rect.right} - rect.left);
    int32_t degrees;
    if (b != 0) {
        const float fa = static_cast<float>(a);
        const float fnb = static_cast<float>(-b);
        double d = std::atan(static_cast<double>(fa / fnb)) * 57.29577951308232;
        if (fnb < 1.0f) d += 180.0;
        degrees = static_cast<int32_t>(d);
        if (degrees < 0) degrees += 360;
    } else {
        degrees = a == 0 ? 0 : (a > 0 ? 90 : 270);
    }
    *angle = static_cast<uint16_t>(degrees);
}

// ---- Conversions

void Rect16ToVRect(VRect* out, const Rect16& rect) { *out = VRect{rect.top, rect.left, rect.bottom, rect.right}; }

void WinRectToRect16(const WinRect& rect, Rect16* out) {
    *out = Rect16{Wrap16(rect.top), Wrap16(rect.left), Wrap16(rect.bottom), Wrap16(rect.right)};
}

void WinRectToVRect(const WinRect& rect, VRect* out) { *out = VRect{rect.top, rect.left, rect.bottom, rect.right}; }

void Rect16ToWinRect(const Rect16& rect, WinRect* out) { *out = WinRect{rect.left, rect.top, rect.right, rect.bottom}; }

void VRectToWinRect(const VRect& rect, WinRect* out) { *out = WinRect{rect.left, rect.top, rect.right, rect.bottom}; }

void RgbColorToColorRef(RGBColor colour, ColorRef* out) {
    *out = static_cast<ColorRef>(colour.red >> 8) | static_cast<ColorRef>(colour.green >> 8) << 8 |
           static_cast<ColorRef>(colour.blue >> 8) << 16;
}

void ColorRefToRgbColor(ColorRef colour, RGBColor* out) {
    *out = RGBColor{static_cast<uint16_t>((colour & 0xFFu) << 8), static_cast<uint16_t>(((colour >> 8) & 0xFFu) << 8),
                    static_cast<uint16_t>(((colour >> 16) & 0xFFu) << 8)};
}
