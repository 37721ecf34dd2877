// The pixel types of the engine's images and their facts, stated once: the bytes and channels
// of a pixel, the stored value that stands for 1.0, float or integer channels. The image's
// type table, the dispatch to typed templates and the 8-bit RGBA packing read them from here.
#pragma once

#include <cstdint>

// Pixel types, fixed at creation. Codes 6 and 8 do not exist.
enum class PixelType : int32_t {
    PixelTypeGray8 = 0,        // one byte, full scale 255
    PixelTypeGray16 = 1,       // one uint16, full scale 32768
    PixelTypeGray16Raw = 2,    // one uint16, read back unscaled
    PixelTypeRgba8 = 3,        // one word: red in bits 24-31, green 16-23, blue 8-15, alpha 0-7
    PixelTypeRgba16 = 4,       // four uint16 red, green, blue, alpha, full scale 32768
    PixelTypeGrayFloat = 5,    // one float
    PixelTypeRgb16Signed = 7,  // three int16
    PixelTypeRgbaFloat = 9,    // four floats red, green, blue, alpha
};

struct PixelTypeFacts {
    int32_t bytesPerPixel;  // 0 for a value that names no type
    int32_t channelCount;
    float fullScale;        // the stored value that stands for 1.0
    bool isFloat;           // channels stored as floats rather than integers
};

constexpr PixelTypeFacts FactsOf(PixelType type) {
    switch (type) {
        case PixelType::PixelTypeGray8: return {1, 1, 255.0f, false};
        case PixelType::PixelTypeGray16: return {2, 1, 32768.0f, false};
        case PixelType::PixelTypeGray16Raw: return {2, 1, 1.0f, false};
        case PixelType::PixelTypeRgba8: return {4, 4, 255.0f, false};
        case PixelType::PixelTypeRgba16: return {8, 4, 32768.0f, false};
        case PixelType::PixelTypeGrayFloat: return {4, 1, 1.0f, true};
        case PixelType::PixelTypeRgb16Signed: return {6, 3, 1.0f, false};
        case PixelType::PixelTypeRgbaFloat: return {16, 4, 1.0f, true};
    }
    return {0, 1, 1.0f, false};
}

// The checked conversion of a raw code (a caller's int, a test's table): false, with the
// output untouched, for a code that names no pixel type (6, 8, anything outside 0 to 9).
constexpr bool ToPixelType(int32_t code, PixelType& type) {
    const auto candidate = static_cast<PixelType>(code);
    if (FactsOf(candidate).bytesPerPixel == 0) return false;
    type = candidate;
    return true;
}

// A pixel type known when compiling: its facts and the stored type of one channel (a byte of
// the packed word for PixelTypeRgba8).
template <PixelType Type, typename ChannelType>
struct PixelTypeTraits {
    using Channel = ChannelType;
    static constexpr PixelType type = Type;
    static constexpr int32_t bytesPerPixel = FactsOf(Type).bytesPerPixel;
    static constexpr int32_t channelCount = FactsOf(Type).channelCount;
    static constexpr float fullScale = FactsOf(Type).fullScale;
    static constexpr bool isFloat = FactsOf(Type).isFloat;
    static_assert(sizeof(Channel) * channelCount == bytesPerPixel, "the channels fill the pixel");
};
using Gray8Traits = PixelTypeTraits<PixelType::PixelTypeGray8, uint8_t>;
using Gray16Traits = PixelTypeTraits<PixelType::PixelTypeGray16, uint16_t>;
using Gray16RawTraits = PixelTypeTraits<PixelType::PixelTypeGray16Raw, uint16_t>;
using Rgba8Traits = PixelTypeTraits<PixelType::PixelTypeRgba8, uint8_t>;
using Rgba16Traits = PixelTypeTraits<PixelType::PixelTypeRgba16, uint16_t>;
using GrayFloatTraits = PixelTypeTraits<PixelType::PixelTypeGrayFloat, float>;
using Rgb16SignedTraits = PixelTypeTraits<PixelType::PixelTypeRgb16Signed, int16_t>;
using RgbaFloatTraits = PixelTypeTraits<PixelType::PixelTypeRgbaFloat, float>;

// The one dispatch from a run-time pixel type to a template: calls f with the traits of the
// type (f(Rgba16Traits{}) ...), or otherwise() for a value that names no type. Every call must
// give the same result type.
template <typename F, typename G>
decltype(auto) WithPixelType(PixelType type, F&& f, G&& otherwise) {
    switch (type) {
        case PixelType::PixelTypeGray8: return f(Gray8Traits{});
        case PixelType::PixelTypeGray16: return f(Gray16Traits{});
        case PixelType::PixelTypeGray16Raw: return f(Gray16RawTraits{});
        case PixelType::PixelTypeRgba8: return f(Rgba8Traits{});
        case PixelType::PixelTypeRgba16: return f(Rgba16Traits{});
        case PixelType::PixelTypeGrayFloat: return f(GrayFloatTraits{});
        case PixelType::PixelTypeRgb16Signed: return f(Rgb16SignedTraits{});
        case PixelType::PixelTypeRgbaFloat: return f(RgbaFloatTraits{});
    }
    return otherwise();
}

// The packed word of PixelTypeRgba8: red in bits 24-31, green 16-23, blue 8-15, alpha 0-7.
// Packing keeps the low 8 bits of each channel.
constexpr uint32_t PackRgba8(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    return (static_cast<uint32_t>(red & 0xFF) << 24) | (static_cast<uint32_t>(green & 0xFF) << 16) |
           (static_cast<uint32_t>(blue & 0xFF) << 8) | static_cast<uint32_t>(alpha & 0xFF);
}

// One channel of a packed word, 0 to 255: 0 red, 1 green, 2 blue, 3 alpha.
constexpr int32_t Rgba8Channel(uint32_t word, int32_t channel) {
    return static_cast<int32_t>((word >> (24 - 8 * channel)) & 0xFFu);
}
