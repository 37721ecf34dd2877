// The layer our host owns while it runs a filter: gray or RGB with editable transparency,
// 8, 16 (0..32768) or 32-bit (float) samples, and an optional 8-bit selection mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HostDocument {
    int32_t width = 0;
    int32_t height = 0;
    bool rgb = true;     // false: gray
    int32_t depth = 8;   // bits per sample: 8, 16 (full scale 32768) or 32 (float, full scale 1.0)
    // Rows of pixels, each pixel its colour planes followed by the transparency plane, every
    // sample in native byte order. Rows are packed (RowBytes() apart).
    std::vector<uint8_t> pixels;
    // The selection: width × height bytes, 255 fully selected. Empty when there is none.
    std::vector<uint8_t> mask;
    // A background without transparency of its own (an image with no alpha): an editor hands
    // it over as a flat image, whose transparency the filter cannot edit.
    bool flat = false;

    int32_t ColourPlanes() const { return rgb ? 3 : 1; }
    int32_t Planes() const { return ColourPlanes() + 1; }
    int32_t AlphaPlane() const { return ColourPlanes(); }
    int32_t SampleBytes() const { return depth / 8; }
    size_t PixelBytes() const { return static_cast<size_t>(Planes()) * static_cast<size_t>(SampleBytes()); }
    size_t RowBytes() const { return static_cast<size_t>(width) * PixelBytes(); }
    bool HasMask() const { return !mask.empty(); }
    // Full-scale value of a sample: 255, 32768 or 1.0.
    double FullScale() const { return depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0; }

    uint8_t* SampleAt(int32_t x, int32_t y, int32_t plane) {
        return pixels.data() + static_cast<size_t>(y) * RowBytes() + static_cast<size_t>(x) * PixelBytes() +
               static_cast<size_t>(plane) * static_cast<size_t>(SampleBytes());
    }
    const uint8_t* SampleAt(int32_t x, int32_t y, int32_t plane) const {
        return const_cast<HostDocument*>(this)->SampleAt(x, y, plane);
    }

    // A sample as stored: 0..255, 0..32768 or the float value.
    double Sample(int32_t x, int32_t y, int32_t plane) const;
    // Stores a value as Sample returns it (integers are rounded and clamped to the depth's range).
    void SetSample(int32_t x, int32_t y, int32_t plane, double value);
    uint8_t MaskAt(int32_t x, int32_t y) const { return mask[static_cast<size_t>(y) * width + x]; }
};

// A zero-filled document; depth must be 8, 16 or 32. Throws std::bad_alloc when the pixels
// cannot be held.
HostDocument MakeHostDocument(int32_t width, int32_t height, bool rgb, int32_t depth);

// The same layer at another depth (8 ↔ 16 ↔ 32), samples rescaled with rounding; the mask is kept.
HostDocument ConvertHostDocumentDepth(const HostDocument& document, int32_t depth);
