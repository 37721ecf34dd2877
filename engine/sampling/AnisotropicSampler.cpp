/*
 * Samples a pyramid image for a footprint of source derivatives. PlanAnisotropicSample turns the
 * derivatives into the radii of an ellipse in level-0 pixels and picks a level from the minor
 * radius. For an elongated ellipse it also plans a row of taps along the major axis, which
 * SampleAnisotropic runs through SampleTap and averages. SampleBox instead picks a level from the
 * footprint's mean step and reads one nearest texel. The SamplerState carries the last planned
 * lod, which samples with missing derivatives or a forced isotropic state read back, so they
 * depend on the sample before them.
 */
#include "engine/sampling/AnisotropicSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/sampling/LanczosTable.h"

namespace {

bool Finite(float a) { return std::isfinite(a); }

// Truncation toward zero that saturates, NaN giving 0: no conversion is ever out of range.
int32_t TruncateToInt(float value) {
    constexpr float limit = 1073741824.0f;  // 2^30: far beyond any level, and a neighbour stays in range
    // NaN is the only value that is not equal to itself.
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::min(std::max(value, -limit), limit));
}

void Clear(float colour[4]) {
    for (int32_t ch = 0; ch < 4; ++ch) colour[ch] = 0.0f;
}

// One filtered tap on level 0 at the position: what a footprint too small to measure gets.
AnisotropicPlan SingleTapPlan(float u, float v) {
    AnisotropicPlan plan{};
    plan.taps = 1;
    plan.u = u;
    plan.v = v;
    return plan;
}

AnisotropicPlan TransparentPlan() {
    AnisotropicPlan plan{};
    plan.transparent = true;
    return plan;
}

void ApplyMissing(int32_t missing, float* ux, float* vx, float* uy, float* vy) {
    // A missing axis takes the other axis's derivatives, so a footprint with one measured axis is
    // treated as the same along both.
    if (missing == DerivativeXMissing) {
        *ux = *uy;
        *vx = *vy;
    } else if (missing == DerivativeYMissing) {
        *uy = *ux;
        *vy = *vx;
    }
}

// Folded derivatives of a repeating image: into [-0.5, 0.5] by one period.
float FoldPeriod(float d) {
    // Example: 0.8 becomes -0.2 and -0.7 becomes 0.3.
    if (d > 0.5f) return d - 1.0f;
    if (d < -0.5f) return d + 1.0f;
    return d;
}

FootprintFold MakeFold(const ImagePyramid* image, float ux, float vx, float uy, float vy) {
    FootprintFold fold{};
    // Starts from level 0's size with scale 1, so FoldFootprintForWrap converts the derivatives
    // into level-0 pixels.
    fold.scale = 1.0f;
    fold.width = static_cast<float>(image->levelWidth[0]);
    fold.height = static_cast<float>(image->levelHeight[0]);
    fold.wrapMode = image->wrapMode;
    fold.ux = ux;
    fold.vx = vx;
    fold.uy = uy;
    fold.vy = vy;
    return fold;
}

}  // namespace

void NearestTexel(const ImagePyramid* image, int32_t level, float u, float v, float colour[4]) {
    // Example at scale 256: u = 0.5 gives 127.5 and texel 127, while u = 0.001 gives -0.244, which
    // truncates toward zero to texel 0.
    const int32_t x = TruncateToInt(u * image->levelScaleX[level] - 0.5f);
    const int32_t y = TruncateToInt(v * image->levelScaleY[level] - 0.5f);
    GetPixelRGBA(x, y, image, level, colour);
}

void InitSamplerState(SamplerState* state) {
    // Every field starts at zero, lod and forceIsotropic included, except the tap limit.
    std::memset(state, 0, sizeof *state);
    state->maxTaps = SamplerMaxTaps;
}

void FoldFootprintForWrap(FootprintFold* fold) {
    fold->large = false;
    switch (fold->wrapMode) {
        case WrapMode::WrapModeTransparent:
        case WrapMode::WrapModeMirrorXFadeTop:
        case WrapMode::WrapModeClamp:
            // No derivative is folded in these modes. Any derivative beyond half the image marks
            // the footprint large, and PlanAnisotropicSample answers a large footprint with a
            // single tap.
            fold->large = std::fabs(fold->ux) > 0.5f || std::fabs(fold->vx) > 0.5f || std::fabs(fold->uy) > 0.5f ||
                          std::fabs(fold->vy) > 0.5f;
            break;
        case WrapMode::WrapModeRepeatXClampY:
        case WrapMode::WrapModeRepeatFlipBands:
            // These modes repeat along u only: u derivatives fold, and only v derivatives can make
            // the footprint large.
            fold->ux = FoldPeriod(fold->ux);
            fold->uy = FoldPeriod(fold->uy);
            fold->large = std::fabs(fold->vx) > 0.5f || std::fabs(fold->vy) > 0.5f;
            break;
        case WrapMode::WrapModeRepeat:
            fold->ux = FoldPeriod(fold->ux);
            fold->vx = FoldPeriod(fold->vx);
            fold->uy = FoldPeriod(fold->uy);
            fold->vy = FoldPeriod(fold->vy);
            break;
        default:
            break;
    }
    // Converts normalised units to level-0 pixels; for example, ux 0.01 on a 512-wide image
    // becomes 5.12.
    const float pixelsU = fold->width * fold->scale;
    const float pixelsV = fold->height * fold->scale;
    fold->ux *= pixelsU;
    fold->uy *= pixelsU;
    fold->vx *= pixelsV;
    fold->vy *= pixelsV;
}

void SampleTap(const ImagePyramid* image, int32_t level, float fraction, float u, float v, float tapMode,
               float colour[4]) {
    float lod = static_cast<float>(level) + fraction;
    // ResolveWrap can move u, v and the lod for the image's wrap mode; a moved lod is split again
    // into level and fraction below.
    const int32_t flags = ResolveWrap(&u, &v, &lod, image->wrapMode, image);
    if (flags & WrapOutsideTransparent) {
        Clear(colour);
        return;
    }
    if (flags & WrapLodMoved) {
        level = TruncateToInt(lod);
        fraction = lod - static_cast<float>(level);
    }
    // tapMode -1 (blur exactly -1) reads the nearest texel, but only on level 0; coarser levels
    // are still filtered.
    if (level == 0 && tapMode == -1.0f) {
        NearestTexel(image, 0, u, v, colour);
    } else {
        LanczosSampleNormalized(image, level, fraction, u, v, colour);
    }
    if (tapMode > 0.0f) {
        // Sharpened away from the next coarser level; alpha stays.
        float coarser[4];
        LanczosSampleNormalized(image, level + 1, fraction, u, v, coarser);
        // Example with tapMode 0.5: colour 0.6 and coarser 0.5 give 0.65.
        for (int32_t ch = 0; ch < 3; ++ch) colour[ch] = colour[ch] + (colour[ch] - coarser[ch]) * tapMode;
    }
}

AnisotropicPlan PlanAnisotropicSample(const SampleFootprint& footprint, const ImagePyramid* image, float blur,
                                      const SamplerState& state) {
    float u = footprint.u;
    float v = footprint.v;
    const int32_t missing = footprint.missing;
    // A position that is not a number (or not finite) is no sample at all.
    if (!Finite(u) || !Finite(v)) return TransparentPlan();
    const float blurClamped = std::max(0.0f, blur);
    float ux = footprint.derivatives[0];
    float vx = footprint.derivatives[1];
    float uy = footprint.derivatives[2];
    float vy = footprint.derivatives[3];
    ApplyMissing(missing, &ux, &vx, &uy, &vy);
    // Derivatives that are not finite measure nothing: as a zero footprint.
    if (!Finite(ux) || !Finite(vx) || !Finite(uy) || !Finite(vy)) return SingleTapPlan(u, v);

    // The cross term in normalised units. Orthogonal u- and v-gradients (zero derivatives, a
    // plain scale, a rotation) take one tap on level 0, whatever the minification.
    const float cross = -2.0f * (ux * vx + uy * vy);
    // Example: ux 0.01, vx 0, uy 0 and vy 0.01 give cross 0 and so one level-0 tap, although on a
    // 512-wide image that footprint spans about five texels.
    if (static_cast<double>(cross) > -1e-7 && static_cast<double>(cross) < 1e-7) return SingleTapPlan(u, v);

    float lod;
    float shift = 0.0f;
    float major = 1.0f;
    float minor = 1.0f;
    bool large = false;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    // No footprint is measured on this path, so the position is wrapped here and the lod is
    // whatever the last footprint sample left in the state.
    if (missing == DerivativesMissing || state.forceIsotropic == 1) {
        const int32_t flags = ResolveWrap(&u, &v, &shift, image->wrapMode, image);
        if (flags & WrapOutsideTransparent) return TransparentPlan();
        lod = state.lod;
    } else {
        FootprintFold fold = MakeFold(image, ux, vx, uy, vy);
        FoldFootprintForWrap(&fold);
        large = fold.large;
        // The ellipse's radii from the footprint in level-0 pixels (the cross term stays in
        // normalised units).
        const float sumA = fold.vx * fold.vx + fold.vy * fold.vy;
        const float sumC = fold.ux * fold.ux + fold.uy * fold.uy;
        const float det = std::max(sumC * sumA - cross * cross * 0.25f, 1e-6f);
        a = sumA / det;
        c = sumC / det;
        b = cross / det;
        // root is never negative, so l1 >= l2; the smaller value l2 gives the major radius.
        // narrowing is 1 for blur 0 and 0.5 for blur 1.
        const float root = std::sqrt((a - c) * (a - c) + b * b);
        const float l2 = std::max(a + c - root, 1e-6f);
        const float l1 = std::max(a + c + root, 1e-6f);
        const float narrowing = 1.0f - blurClamped / 2.0f;
        major = std::sqrt(2.0f / l2) * narrowing;
        // Holding the minor radius at 0.5 or more keeps lod at -1 or above; a minor radius of 4
        // gives lod 2.
        minor = std::max(std::sqrt(2.0f / l1) * narrowing, 0.5f);
        lod = static_cast<float>(std::log2(static_cast<double>(minor)));
        if (!Finite(major) || !Finite(lod)) return SingleTapPlan(u, v);
    }

    AnisotropicPlan plan{};
    // Set on every plan from here on and on none of the early returns above; it lets
    // SampleAnisotropic store the lod for later isotropic samples.
    plan.keepsLod = true;
    plan.lod = lod;
    float level = lod + shift;
    // Clamped to the last level, then below at 0; a NaN fails the >= test and reads level 0.
    if (level > static_cast<float>(image->lastLevel)) level = static_cast<float>(image->lastLevel);
    // Tests blur itself, not blurClamped, so only blur exactly -1 selects the nearest-texel tap.
    plan.tapMode = blur == -1.0f ? -1.0f : 0.0f;
    if (!(level >= 0.0f)) level = 0.0f;
    plan.level = TruncateToInt(level);
    plan.fraction = level - static_cast<float>(plan.level);
    plan.u = u;
    plan.v = v;
    plan.taps = 1;

    const float ratio = major / minor;
    // Stays at one tap for a near-round ellipse (ratio under 1.25), a large footprint, or one no
    // wider than a level-0 pixel in either radius.
    if (ratio < 1.25f || large || (minor <= 1.0f && major <= 1.0f)) return plan;

    // Rounds the ratio: 3.4 gives trunc(3.9) = 3.
    int32_t taps = TruncateToInt(static_cast<float>(static_cast<double>(ratio) + 0.5));
    float span = 1.0f;
    // Example: ratio 1.3 gives two taps with span 0.2. A ratio of exactly 1.25 instead gives
    // trunc(1.75) = 1, which is raised to 2 below with span 1.
    if (ratio > 1.25f && ratio < 1.5f) {
        // Just past the threshold the two taps start together and part gradually.
        taps = 2;
        span = (ratio - 1.25f) * 4.0f;
    } else if (taps >= 2) {
        taps = std::min(taps, state.maxTaps);
    }
    taps = std::max(taps, 2);

    // The major axis from a polynomial approximation of the unit vector along (2, t). A
    // footprint without a - c has no direction: as a zero footprint.
    const float t = b / (a - c);
    const float t2 = t * t;
    const float q = 1.0f - 0.12404906f * t2 + 0.018476253f * (t2 * t2);
    const float p = static_cast<float>(static_cast<double>(126.91107f - 12.871603f * t2) *
                                       (static_cast<double>(t) * 0.003921568627451));
    // The larger of a and c decides which component runs along u.
    float du = c > a ? q : -p;
    float dv = c > a ? p : q;
    const float gaps = static_cast<float>(taps - 1);
    // du and dv are the step between taps in normalised units: span * major level-0 pixels divided
    // by taps - 1 gaps. Example: major 6, taps 3, span 1 and q = 1 with c > a give a 3-pixel step,
    // 3/512 on a 512-wide level 0.
    du = du * span * major / gaps * image->invLevelWidth[0];
    dv = dv * span * major / gaps * image->invLevelHeight[0];
    if (!Finite(du) || !Finite(dv)) return SingleTapPlan(u, v);
    // The taps span the major radius once, centred on the position.
    plan.taps = taps;
    // Starting half the spread back centres the row, so three taps land at u - du, u and u + du.
    plan.u = u - gaps * du / 2.0f;
    plan.v = v - gaps * dv / 2.0f;
    plan.du = du;
    plan.dv = dv;
    return plan;
}

void SampleAnisotropic(const SampleFootprint& footprint, const ImagePyramid* image, float colour[4], float blur,
                       SamplerState* state) {
    const AnisotropicPlan plan = PlanAnisotropicSample(footprint, image, blur, *state);
    // Stored so the next sample with missing derivatives or forceIsotropic set reuses this lod;
    // both PlanAnisotropicSample and SampleBox read state.lod.
    if (plan.keepsLod) state->lod = plan.lod;
    if (plan.transparent) {
        Clear(colour);
        return;
    }
    if (plan.taps == 1) {
        SampleTap(image, plan.level, plan.fraction, plan.u, plan.v, plan.tapMode, colour);
        return;
    }
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < plan.taps; ++i) {
        float tap[4];
        SampleTap(image, plan.level, plan.fraction, plan.u + static_cast<float>(i) * plan.du,
                  plan.v + static_cast<float>(i) * plan.dv, plan.tapMode, tap);
        for (int32_t ch = 0; ch < 4; ++ch) sum[ch] += tap[ch];
    }
    // Equal-weight mean of all taps, alpha included.
    for (int32_t ch = 0; ch < 4; ++ch) colour[ch] = sum[ch] / static_cast<float>(plan.taps);
}

namespace {

// The footprint at (u, v) from three corner sources: a lies one pixel before c along x, b one
// before c along y. A corner without a source (u = -1) borrows the other's difference.
SampleFootprint CornerFootprint(const CornerSources& s, float u, float v) {
    SampleFootprint footprint{u, v, {s.cU - s.aU, s.cV - s.aV, s.cU - s.bU, s.cV - s.bV}, 0};
    float* d = footprint.derivatives;
    // Each corner whose u is -1 adds its flag. For a single missing corner, ApplyMissing then
    // replaces the difference taken against -1 with the other axis's difference.
    footprint.missing = (s.aU == -1.0f ? DerivativeXMissing : 0) + (s.bU == -1.0f ? DerivativeYMissing : 0);
    ApplyMissing(footprint.missing, &d[0], &d[1], &d[2], &d[3]);
    return footprint;
}

}  // namespace

void SampleWithCornerFootprint(const CornerSources& corners, float u, float v, const ImagePyramid* image,
                               float colour[4], float blur, SamplerState* state) {
    SampleAnisotropic(CornerFootprint(corners, u, v), image, colour, blur, state);
}

void SampleBox(const SampleFootprint& footprint, const ImagePyramid* image, float colour[4], float /*blur*/,
               SamplerState* state) {
    float u = footprint.u;
    float v = footprint.v;
    const float* derivatives = footprint.derivatives;
    if (!Finite(u) || !Finite(v)) {
        Clear(colour);
        return;
    }
    float shift = 0.0f;
    // The position is wrapped first, and a transparent result gives zero colour whatever the
    // footprint.
    if (ResolveWrap(&u, &v, &shift, image->wrapMode, image) & WrapOutsideTransparent) {
        Clear(colour);
        return;
    }
    const float lastLevel = static_cast<float>(image->lastLevel);
    float level = 0.0f;
    if (footprint.missing == DerivativesMissing || state->forceIsotropic == 1) {
        level = state->lod;
    } else {
        FootprintFold fold = MakeFold(image, derivatives[0], derivatives[1], derivatives[2], derivatives[3]);
        FoldFootprintForWrap(&fold);
        const float stepX = std::max(std::fabs(fold.ux), std::fabs(fold.vx));
        const float stepY = std::max(std::fabs(fold.uy), std::fabs(fold.vy));
        // m is the mean of the two step extents. For example, stepX 4 and stepY 8 give 6, so level
        // log2 6 ≈ 2.58, read as level 2 after truncation.
        const float m = stepX + (stepY - stepX) * 0.5f;
        // A footprint that measures nothing (not finite) reads level 0.
        if (Finite(m) && m > 1.0f) {
            level = std::min(static_cast<float>(std::log2(static_cast<double>(m))), lastLevel);
        }
    }
    // The state's lod can be negative or NaN, and both become level 0; anything above the last
    // level is clamped.
    if (!(level >= 0.0f)) level = 0.0f;
    level = std::min(level, lastLevel);
    NearestTexel(image, TruncateToInt(level), u, v, colour);
}

void SampleBoxWithCornerFootprint(const CornerSources& corners, float u, float v, const ImagePyramid* image,
                                  float colour[4], float blur, SamplerState* state) {
    SampleBox(CornerFootprint(corners, u, v), image, colour, blur, state);
}
