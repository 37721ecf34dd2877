// Filtered sampling of an image pyramid over a destination pixel's footprint. The footprint
// is the parallelogram one destination pixel covers in the source, given as the mapping's
// derivatives (ux, vx, uy, vy) in normalised units: (ux, vx) per destination pixel along x,
// (uy, vy) per pixel along y. From it the sampler picks a level, and for a stretched
// footprint it averages several Lanczos taps along the major axis. Colours are RGBA floats
// with 1.0 as full scale.
//
// Runs on the render workers: each worker owns its SamplerState and only reads the image.
#pragma once

#include <cstdint>

struct ImagePyramid;
enum class WrapMode : int32_t;  // engine/pyramid/ImagePyramid.h

// Which derivatives a sample is given.
enum MissingDerivative : int32_t {
    DerivativesGiven = 0,
    DerivativeXMissing = 1,  // (ux, vx) := (uy, vy)
    DerivativeYMissing = 2,  // (uy, vy) := (ux, vx)
    DerivativesMissing = 3,  // isotropic, at the lod of the previous footprint sample
};

constexpr int32_t SamplerMaxTaps = 20;

// The footprint of one sample: the position (u, v) it is taken at, and the parallelogram one
// destination pixel covers there as the mapping's derivatives (ux, vx, uy, vy), with which of
// them the caller could not give (a MissingDerivative).
struct SampleFootprint {
    float u, v;
    float derivatives[4];
    int32_t missing;
};

// The three corner source positions a footprint is taken from: a one pixel before c along x,
// b one pixel before c along y; a corner without a source has u = -1.
struct CornerSources {
    float aU, aV;
    float bU, bV;
    float cU, cV;
};

// Per render context; carries the level of detail from one footprint sample to the next.
struct SamplerState {
    float lod;               // of the last footprint sample; isotropic samples reuse it
    uint8_t forceIsotropic;  // 1: ignore the derivatives and sample at lod
    uint32_t cellWordA;      // copies of the sampled render cell's reserved words
    uint32_t cellWordB;
    int32_t maxTaps;         // most taps along the major axis
    uint8_t cornerFlag;      // flag byte of the corner sampling
};

// Working record of FoldFootprintForWrap.
struct FootprintFold {
    float scale;   // always 1.0
    float width;   // level-0 size, frame included
    float height;
    WrapMode wrapMode;
    float ux, vx, uy, vy;
    bool large;    // the footprint spans more than half the image in some direction
};

// What one footprint sample reads: n taps at level + fraction, the first at (u, v), each
// further one a step (du, dv) on. Worked out by PlanAnisotropicSample, which leaves the state
// alone; SampleAnisotropic carries the plan out and keeps its lod.
struct AnisotropicPlan {
    bool transparent;  // the position is not a sample: transparent black, nothing read
    int32_t level;
    float fraction;
    float tapMode;     // 0, or -1 for nearest-texel taps on level 0
    int32_t taps;
    float u, v;        // first tap
    float du, dv;
    bool keepsLod;     // the sample measured a footprint (or reused the kept lod)
    float lod;         // the state's lod afterwards when keepsLod
};

void InitSamplerState(SamplerState* state);

// Folds the derivatives of a repeating image into one period, flags a footprint too large to
// filter, and scales the derivatives to level-0 pixels.
void FoldFootprintForWrap(FootprintFold* fold);

// The texel of the level under a normalised position (truncated, saturating), unfiltered: what
// a nearest-texel tap reads.
void NearestTexel(const ImagePyramid* image, int32_t level, float u, float v, float colour[4]);

// One Lanczos tap at level + fraction after the wrap mode resolved (u, v). tapMode -1 on
// level 0 reads the nearest texel unfiltered; a positive tapMode sharpens the colour away
// from the next coarser level by that weight.
void SampleTap(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float tapMode,
               float colour[4]);

// The footprint of derivatives given as an array.
inline SampleFootprint MakeSampleFootprint(const float derivatives[4], float u, float v, int32_t missing) {
    return SampleFootprint{u, v, {derivatives[0], derivatives[1], derivatives[2], derivatives[3]}, missing};
}

AnisotropicPlan PlanAnisotropicSample(const SampleFootprint& footprint, const ImagePyramid* image, float blur,
                                      const SamplerState& state);

// The footprint sample. blur (0..2) narrows the footprint; exactly -1 makes level-0 taps
// nearest-texel reads.
void SampleAnisotropic(const SampleFootprint& footprint, const ImagePyramid* image, float colour[4], float blur,
                       SamplerState* state);

// The footprint at (u, v) from three corner source positions.
void SampleWithCornerFootprint(const CornerSources& corners, float u, float v, const ImagePyramid* image,
                               float colour[4], float blur, SamplerState* state);

// The nearest texel of the level the footprint selects: no filtering, no level blend; never
// writes the state. blur is not used.
void SampleBox(const SampleFootprint& footprint, const ImagePyramid* image, float colour[4], float blur,
               SamplerState* state);
void SampleBoxWithCornerFootprint(const CornerSources& corners, float u, float v, const ImagePyramid* image,
                                  float colour[4], float blur, SamplerState* state);
