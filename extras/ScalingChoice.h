// How the image decoder scales a picture to the wanted size: which interpolation the system
// uses, or whether the module shrinks the picture itself. Older systems shrink only with
// linear filtering, which aliases; there the module's own resampling does better.
#pragma once

#include <cstdint>

// The decoder's interpolation modes, as the system's imaging component numbers them. The
// high-quality cubic mode has no name in every copy of the system headers. Only the choice
// below makes them; the decoder hands them to the system as its own mode.
enum class ScalingInterpolation : int32_t {
    ScalingLinear = 1,
    ScalingHighQualityCubic = 4,
};

// Systems from this major version on shrink with high-quality cubic filtering.
constexpr uint32_t CubicShrinkMajorVersion = 10;

struct ScalingChoice {
    ScalingInterpolation interpolation;
    uint32_t width;         // the size the system scales to
    uint32_t height;
    bool ownResize;         // the caller shrinks the result itself, to the wanted size
};

// The choice for a source of srcWidth x srcHeight wanted at width x height (a width of 0: the
// source's own size). Enlarging or keeping the size is linear; a shrink asks the system's
// major version (only then): cubic from version 10 on; below it, when the caller may resize
// itself, the system keeps the source's size and the caller shrinks; otherwise linear.
ScalingChoice ChooseScaling(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height,
                            bool ownResizeAllowed, uint32_t (*osMajorVersion)());
