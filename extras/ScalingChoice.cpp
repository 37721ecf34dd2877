#include "extras/ScalingChoice.h"

ScalingChoice ChooseScaling(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height,
                            bool ownResizeAllowed, uint32_t (*osMajorVersion)()) {
    ScalingChoice choice = {ScalingInterpolation::ScalingLinear, width, height, false};
    if (width == 0) {
        choice.width = srcWidth;
        choice.height = srcHeight;
    }
    if (choice.width >= srcWidth && choice.height >= srcHeight) return choice;
    if (osMajorVersion() >= CubicShrinkMajorVersion) {
        choice.interpolation = ScalingInterpolation::ScalingHighQualityCubic;
    } else if (ownResizeAllowed) {
        choice.width = srcWidth;
        choice.height = srcHeight;
        choice.ownResize = true;
    }
    return choice;
}
