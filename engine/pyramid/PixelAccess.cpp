/*
 * Converts single pixels between each stored pixel type and floats in 1.0 units by switching on
 * the image's pixel type and calling the typed texel accessors of PixelAccess.h. It also holds the
 * two bilinear samplers. SampleFloatBilinear hands its work to a FloatLevelReader.
 * SampleRgbaBilinear resolves each of its four taps through the image's wrap mode, reads each one
 * with GetPixelRGBA and blends the results. The functions keep no state, so their results depend
 * only on the image and the arguments.
 */
#include "engine/pyramid/PixelAccess.h"

#include <climits>
#include <cmath>

#include "engine/pyramid/LevelReader.h"

namespace {

// Truncation toward zero; a value beyond the 32-bit range saturates and NaN gives 0, so
// no out-of-range conversion ever happens.
int32_t TruncateToInt(float value) {
    // NaN is the only value unequal to itself. 2147483648.0f is exactly 2^31, so the checks
    // saturate before a cast could leave the range. Otherwise truncation goes toward zero: 3.7
    // gives 3 and -3.7 gives -3.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

using level_reader_detail::Lerp;
using level_reader_detail::TapCoordinate;

// Used for reads, where scale is invFullScale, so a stored channel equal to the full scale comes
// out as 1.0.
void StoreScaled(float colour[4], int32_t red, int32_t green, int32_t blue, int32_t alpha, float scale) {
    colour[0] = static_cast<float>(red) * scale;
    colour[1] = static_cast<float>(green) * scale;
    colour[2] = static_cast<float>(blue) * scale;
    colour[3] = static_cast<float>(alpha) * scale;
}

}  // namespace

// Integer types are scaled by invFullScale, and float types are copied as stored. Gray types
// repeat the one value into red, green and blue, with alpha 1.0. An unlisted type reads as all
// zeros.
void GetPixelRGBA(int32_t x, int32_t y, const ImagePyramid* image, int32_t level, float colour[4]) {
    const float scale = image->invFullScale;
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8: {
            int32_t red, green, blue, alpha;
            GetTexelRgba8(x, y, image, level, &red, &green, &blue, &alpha);
            StoreScaled(colour, red, green, blue, alpha, scale);
            return;
        }
        case PixelType::PixelTypeRgba16: {
            int32_t red, green, blue, alpha;
            GetTexelRgba16(x, y, image, level, &red, &green, &blue, &alpha);
            StoreScaled(colour, red, green, blue, alpha, scale);
            return;
        }
        case PixelType::PixelTypeRgbaFloat:
            GetTexelRgbaFloat(x, y, image, level, &colour[0], &colour[1], &colour[2], &colour[3]);
            return;
        case PixelType::PixelTypeGrayFloat: {
            // The float's bits are read as a word and reinterpreted with memcpy, so no value
            // conversion takes place.
            const uint32_t bits = GetTexelU32(x, y, image, level);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            colour[0] = colour[1] = colour[2] = value;
            colour[3] = 1.0f;
            return;
        }
        case PixelType::PixelTypeGray8:
            colour[0] = colour[1] = colour[2] = static_cast<float>(GetTexelU8(x, y, image, level)) * scale;
            colour[3] = 1.0f;
            return;
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw:
            colour[0] = colour[1] = colour[2] = static_cast<float>(GetTexelU16(x, y, image, level)) * scale;
            colour[3] = 1.0f;
            return;
        case PixelType::PixelTypeRgb16Signed: {
            int32_t red, green, blue;
            GetTexelRgb16(x, y, image, level, &red, &green, &blue);
            colour[0] = static_cast<float>(red) * scale;
            colour[1] = static_cast<float>(green) * scale;
            colour[2] = static_cast<float>(blue) * scale;
            colour[3] = 1.0f;
            return;
        }
        default:
            colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
            return;
    }
}

// Integer types store the truncation of channel x fullScale. Gray types fall to the default case,
// where only the red channel is written, through SetPixelValue.
void SetPixelRGBA(int32_t x, int32_t y, ImagePyramid* image, int32_t level, const float colour[4]) {
    const float scale = image->fullScale;
    switch (image->pixelType) {
        case PixelType::PixelTypeRgba8:
            SetTexelRgba8(x, y, image, level, TruncateToInt(colour[0] * scale), TruncateToInt(colour[1] * scale),
                          TruncateToInt(colour[2] * scale), TruncateToInt(colour[3] * scale));
            return;
        case PixelType::PixelTypeRgba16:
            SetTexelRgba16(x, y, image, level, TruncateToInt(colour[0] * scale), TruncateToInt(colour[1] * scale),
                           TruncateToInt(colour[2] * scale), TruncateToInt(colour[3] * scale));
            return;
        case PixelType::PixelTypeRgbaFloat:
            SetTexelRgbaFloat(x, y, image, level, colour[0], colour[1], colour[2], colour[3]);
            return;
        case PixelType::PixelTypeRgb16Signed:
            SetTexelRgb16(x, y, image, level, TruncateToInt(colour[0] * scale), TruncateToInt(colour[1] * scale),
                          TruncateToInt(colour[2] * scale));
            return;
        default:
            SetPixelValue(x, y, image, level, colour[0]);
            return;
    }
}

// Multi-channel images give their red channel, taken from GetPixelRGBA and so scaled by
// invFullScale.
float GetPixelValue(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8:
            return Gray8Value(GetTexelU8(x, y, image, level));
        case PixelType::PixelTypeGrayFloat:
            return GetFloatClamped(x, y, image, level);
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw:
            // Scaled by 1/32768 rather than by the full scale: a stored 32768 reads as 1.0, and
            // 65535 reads as almost 2.0.
            return static_cast<float>(GetTexelU16(x, y, image, level)) * (1.0f / 32768.0f);
        case PixelType::PixelTypeRgba8:
        case PixelType::PixelTypeRgba16:
        case PixelType::PixelTypeRgbaFloat:
        case PixelType::PixelTypeRgb16Signed: {
            float colour[4];
            GetPixelRGBA(x, y, image, level, colour);
            return colour[0];
        }
        default:
            return 0.0f;
    }
}

void SetPixelValue(int32_t x, int32_t y, ImagePyramid* image, int32_t level, float value) {
    switch (image->pixelType) {
        case PixelType::PixelTypeGray8:
            // 0.5 x 255 = 127.5 truncates to 127, which Gray8Value reads back as about 0.498. A
            // round trip can therefore lose up to one step.
            SetTexelU8(x, y, image, level, TruncateToInt(value * 255.0f));
            return;
        case PixelType::PixelTypeGrayFloat:
            SetFloatInRange(x, y, image, level, value);
            return;
        case PixelType::PixelTypeGray16:
        case PixelType::PixelTypeGray16Raw:
            // 1.0 stores 32768, the inverse of the read above. Values of 2.0 and more wrap,
            // because only the low 16 bits are kept.
            SetTexelU16(x, y, image, level, TruncateToInt(value * 32768.0f));
            return;
        default:
            return;  // multi-channel images are written as colours
    }
}

float SampleFloatBilinear(float x, float y, const ImagePyramid* image, int32_t level) {
    // A reader is built for each call. It reads the same taps and blends in the same order as a
    // caller's own FloatLevelReader would.
    return FloatLevelReader(image, level).Bilinear(x, y);
}

// The neighbours lie one texel of this level further in normalised units. Each point is
// wrap-resolved on its own, so a neighbour can land on the far side of a wrapped edge. The level
// of detail that ResolveWrap receives is discarded.
void SampleRgbaBilinear(float u, float v, const ImagePyramid* image, int32_t level, float colour[4]) {
    const float du = image->invLevelWidth[level];
    const float dv = image->invLevelHeight[level];
    float pointU[4] = {u, u + du, u, u + du};
    float pointV[4] = {v, v, v + dv, v + dv};
    float tap[4][4];
    float fx = 0.0f;
    float fy = 0.0f;
    for (int i = 0; i < 4; ++i) {
        float lod = static_cast<float>(level);
        ResolveWrap(&pointU[i], &pointV[i], &lod, image->wrapMode, image);
        // The scale is the stored level-0 size / 2^level. With a scale of 256, u = 0.5 gives
        // 127.5, so whole 127 and fraction 0.5: the point lies midway between texel centres.
        const float texelX = pointU[i] * image->levelScaleX[level] - 0.5f;
        const float texelY = pointV[i] * image->levelScaleY[level] - 0.5f;
        const float wholeX = std::trunc(texelX);
        const float wholeY = std::trunc(texelY);
        if (i == 0) {
            // Fractions of the first point only; negative near the top-left edge.
            fx = texelX - wholeX;
            fy = texelY - wholeY;
        }
        // TapCoordinate keeps the tap within 2^30, and GetPixelRGBA then clamps it into the level.
        GetPixelRGBA(TapCoordinate(wholeX), TapCoordinate(wholeY), image, level, tap[i]);
    }
    // Every channel is blended with the fractions of the first point, even where wrapping moved
    // the other taps.
    for (int ch = 0; ch < 4; ++ch) {
        const float top = Lerp(tap[0][ch], tap[1][ch], fx);
        const float bottom = Lerp(tap[2][ch], tap[3][ch], fx);
        colour[ch] = Lerp(top, bottom, fy);
    }
}
