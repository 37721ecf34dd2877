// The blend compositor: combines a rendered colour with the layer's own pixel (the base)
// by a numbered blend mode. Pixels are four floats red, green, blue, alpha with 1.0 as full
// scale; every mode but copy works on the channels in 15-bit fixed point.
#pragma once

#include <cstdint>

enum class BlendMode : int32_t {
    BlendModeQuantise = 0,  // no mode of its own: the colour is only quantised
    BlendModeCopy = 1,
    BlendModeTriangleMix = 2,
    BlendModeAddProduct = 3,
    BlendModeExclusion = 4,
    BlendModeLighten = 5,
    BlendModeDarken = 6,
    BlendModeAdd = 7,
    BlendModeSubtract = 8,
    BlendModeMultiply = 9,
    BlendModeScreen = 10,
    BlendModeHardLight = 11,
    BlendModeOverlay = 12,
    BlendModeHardLightSquares = 13,
    BlendModeExclusionAlt = 14,  // the same arithmetic as BlendMode::BlendModeExclusion under a second code
    BlendModeColour = 15,
    BlendModeLuminosity = 16,
    BlendModeLinearLight = 17,
    BlendModePinLight = 18,
    BlendModePinLightByBase = 19,
    BlendModeVividLight = 20,
    BlendModeExtrapolate = 21,
    BlendModeSaturation = 22,
    BlendModeHue = 23,
    BlendModeNegation = 24,
    BlendModeContrastDifference = 25,
    BlendModeDifference = 26,
    BlendModeSoftLight = 27,
    BlendModeLighterColour = 28,
    BlendModeDarkerColour = 29,
    BlendModeColourDodge = 30,
    BlendModeColourBurn = 31,
    BlendModeColourSquareMix = 32,
    BlendModeBaseGain = 33,
    BlendModeColourGain = 34,
    BlendModeBaseSquareMix = 35,
    BlendModeBitwiseAnd = 36,
    BlendModeBitwiseOr = 37,
    BlendModeBitwiseXor = 38,
    BlendModeSoftMultiply = 39,
    BlendModeDualPinByBase = 40,
    BlendModeDualPinByColour = 41,
    BlendModePinOverlayInverse = 42,
    BlendModePinInvertedOverlay = 43,
    BlendModePinHardOverlay = 44,
    BlendModePinOverlayHard = 45,
    BlendModeSaturatedColourMix = 46,
    BlendModeGreyColourMix = 47,
    BlendModeCrossMixColourNext = 48,
    BlendModeCrossMixColourPrev = 49,
    BlendModeCrossMixBaseNext = 50,
    BlendModeCrossMixBasePrev = 51,
    BlendModeHardMix = 52,
    BlendModeHueVectorMix = 53,
    BlendModeLabMultiply = 54,
    BlendModeLabScreen = 55,
    BlendModeLabPinLight = 56,
    BlendModeLabPinLightByBase = 57,
    BlendModeHalfRatio = 58,
    BlendModeLumaRatio = 59,
    BlendModeLumaSoftScreen = 60,
    BlendModeLumaSoftScreenByBase = 61,
    BlendModeScreenSquared = 62,
    BlendModeColourToAlpha = 63,
    BlendModeGlow = 64,
    BlendModeReflect = 65,
    BlendModeSoftGlow = 66,
    BlendModeSoftReflect = 67,
    BlendModeFoldedAdd = 68,
    BlendModeTriangleFold = 69,
};

// 15-bit fixed point of the compositor: 32768 stands for 1.0.
constexpr int32_t BlendFixedOne = 32768;
constexpr int32_t BlendFixedHalf = 16384;

// Combines colour and base by mode into out. Copy hands the colour on unchanged. Every other
// code works on the red, green and blue channels truncated to 15 bits (NaN as 0, saturated at
// the integer range); the modes 2 to 69 first bound them to 0..1, and a code without a mode of
// its own leaves the colour so quantised. Out keeps the colour's alpha, except colour-to-alpha,
// which makes its own; the base's alpha is never read. The glow and reflect modes work on the
// floats as passed in and also write their result into colour. Out may be colour or base.
void BlendPixel(float colour[4], const float base[4], float out[4], BlendMode mode);

// The mode of a raw code (the kept record's, a caller's): codes 1 to 69 name their modes, and
// every other code, a valid argument, becomes BlendModeQuantise, which acts as they do.
BlendMode ToBlendMode(int32_t code);
