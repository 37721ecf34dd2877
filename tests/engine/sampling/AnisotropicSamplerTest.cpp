// The footprint sampler: from derivatives to taps, carrying the level of detail, the box
// sampler and the corner wrappers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/sampling/AnisotropicSampler.h"
#include "engine/sampling/LanczosTable.h"
#include "tests/engine/sampling/SamplingFixtures.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

struct PlanCase {
    const char* name;
    int32_t size;          // square image
    float d[4];            // ux, vx, uy, vy
    // 0 when both derivatives are given, 1 when the x derivative is missing and y's is taken for
    // both, 3 when both are missing and the state's kept lod is used instead.
    int32_t missing;
    // Passed straight to the planner; -1 gives nearest-texel taps (tapMode -1), except on a zero
    // footprint, which stays filtered.
    float blur;
    // The lod the sampler state holds before the call: the one used when both derivatives are
    // missing or isotropy is forced.
    float stateLod;
    // Nonzero gives one tap at the state's lod; the "forced isotropic" case turns 2.25 into level
    // 2, fraction 0.25.
    uint8_t forceIsotropic;
    // A NaN or infinite position makes the plan transparent, with nothing else checked.
    float u, v;
    // Expected plan.
    bool transparent;
    // Number of taps along the major axis, never more than the state's maxTaps of 20.
    int32_t taps;
    // The lod split into a whole level and a fraction: 5.906891 gives level 5, fraction 0.906891.
    // A negative lod gives level 0, fraction 0, and a kept lod of 9.5 on a 100-pixel image gives
    // the coarsest level, 7, fraction 0.
    int32_t level;
    float fraction;
    float du, dv;          // the step between taps
    // Whether the sample writes the plan's lod back into the sampler state, as
    // SampleIsTheMeanOfThePlannedTaps checks.
    bool keepsLod;
    float lod;
    // Handed to SampleTap: 0 is plain filtering, -1 the nearest texel on level 0, and a positive
    // value sharpens by that weight against the next coarser level.
    float tapMode;
};

// Footprints in level-0 pixels of a 100 x 100 image: u-gradient (ux, uy) and v-gradient
// (vx, vy) are 100 times the normalised derivatives. Where the two gradients are nearly
// orthogonal, major and minor are their lengths.
const PlanCase Plans[] = {
    {"zero footprint", 100, {0, 0, 0, 0}, 0, 0.0f, 3.0f, 0, 0.5f, 0.5f, false, 1, 0, 0.0f, 0, 0, false, 0, 0},
    {"uniform scale: one level-0 tap", 100, {0.001f, 0, 0, 0.001f}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"strong uniform minification: still level 0", 100, {0.3f, 0, 0, 0.3f}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"rotation with uniform scale", 100, {0.03f, 0.04f, -0.04f, 0.03f}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"stretched along u, blur 0.3", 100, {0.05f, 0.01f, 0, 0.01f}, 0, 0.3f, 0, 0, 0.5f, 0.5f,
     false, 4, 0, 0.265535f, 0.0141667f, 3.0655e-7f, true, 0.265535f, 0},
    {"ratio exactly 1.25: two taps a major radius apart", 100, {0.03f, 0.04f, 0.04f, 0}, 0, 0.0f, 0, 0, 0.5f, 0.5f,
     false, 2, 2, 0, 0.05f, 6.636e-6f, true, 2.0f, 0},
    {"ratio 1.3: two taps at a fifth of the span", 100, {0.0312f, 0.04f, 0.0416f, 0}, 0, 0.0f, 0, 0, 0.5f, 0.5f,
     false, 2, 2, 0, 0.0104f, 1.1702e-6f, true, 2.0f, 0},
    {"ratio 1.24: one tap", 100, {0.02976f, 0.04f, 0.03968f, 0}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 2, 0, 0, 0, true, 2.0f, 0},
    {"ratio 30: capped at 20 taps", 1000, {0.03f, 0.0001f, 0, 0.001f}, 0, 0.0f, 0, 0, 0.5f, 0.5f,
     false, 20, 0, 0.007178f, 0.00157896f, 5.2e-12f, true, 0.007178f, 0},
    {"major and minor within a pixel: one level-0 tap", 100, {0.0045f, 0.006f, 0.006f, 0}, 0, 0.0f, 0, 0, 0.5f, 0.5f,
     false, 1, 0, 0, 0, 0, true, -0.736966f, 0},
    {"blur -1: nearest-texel taps", 100, {0.05f, 0.01f, 0, 0.01f}, 0, -1.0f, 0, 0, 0.5f, 0.5f,
     false, 4, 0, 0.5f, 0.0166667f, 3.6e-7f, true, 0.5f, -1.0f},
    {"blur -1 on a zero footprint: filtered", 100, {0, 0, 0, 0}, 0, -1.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"both missing: the kept lod", 100, {0.05f, 0.01f, 0, 0.01f}, 3, 0.0f, 1.5f, 0, 0.5f, 0.5f, false, 1, 1, 0.5f, 0, 0, true, 1.5f, 0},
    {"both missing, zero derivatives: level 0", 100, {0, 0, 0, 0}, 3, 0.0f, 1.5f, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"forced isotropic", 100, {0.05f, 0.01f, 0, 0.01f}, 0, 0.0f, 2.25f, 1, 0.5f, 0.5f, false, 1, 2, 0.25f, 0, 0, true, 2.25f, 0},
    {"kept lod beyond the coarsest level", 100, {0.05f, 0.01f, 0, 0.01f}, 3, 0.0f, 9.5f, 0, 0.5f, 0.5f, false, 1, 7, 0, 0, 0, true, 9.5f, 0},
    {"more than half the image: one tap", 100, {0.6f, 0.01f, 0, 0.6f}, 0, 0.0f, 0, 0, 0.5f, 0.5f,
     false, 1, 5, 0.906891f, 0, 0, true, 5.906891f, 0},
    {"x derivative missing: y's taken for both", 100, {7.0f, -3.0f, 0.01f, 0.05f}, 1, 0.3f, 0, 0, 0.5f, 0.5f,
     false, 5, 0, 0.265535f, 3.116e-7f, 0.0150260f, true, 0.265535f, 0},
    {"NaN position", 100, {0.05f, 0.01f, 0, 0.01f}, 0, 0.0f, 0, 0, NaN, 0.5f, true, 0, 0, 0, 0, 0, false, 0, 0},
    {"infinite position", 100, {0.05f, 0.01f, 0, 0.01f}, 0, 0.0f, 0, 0, 0.5f, -Inf, true, 0, 0, 0, 0, 0, false, 0, 0},
    {"NaN derivative: as a zero footprint", 100, {0.05f, NaN, 0, 0.01f}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"infinite derivative", 100, {Inf, 0.01f, 0, 0.01f}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
    {"huge derivatives overflow the footprint", 100, {1e20f, 1e20f, 1e20f, -3e20f}, 0, 0.0f, 0, 0, 0.5f, 0.5f,
     false, 1, 0, 0, 0, 0, false, 0, 0},
    {"equal axes, no direction", 2, {0.4f, 0.4f, 0.4f, 0.4f}, 0, 0.0f, 0, 0, 0.5f, 0.5f, false, 1, 0, 0, 0, 0, false, 0, 0},
};

// A fresh sampler state with the case's level of detail and isotropy.
SamplerState StateOf(const PlanCase& c) {
    SamplerState state;
    InitSamplerState(&state);
    // InitSamplerState sets lod 0 and maxTaps 20, so only these two fields differ between cases.
    state.lod = c.stateLod;
    state.forceIsotropic = c.forceIsotropic;
    return state;
}

TEST(AnisotropicSampler, PlansFromDerivatives) {
    for (const PlanCase& c : Plans) {
        SCOPED_TRACE(c.name);
        // The pixels are never read here; only the size matters, since it scales the normalised
        // derivatives into pixels and bounds the levels.
        ImagePtr image = MakeImage(c.size, c.size, PixelType::PixelTypeRgba8);
        ASSERT_TRUE(image);
        SamplerState state = StateOf(c);
        const AnisotropicPlan plan =
            PlanAnisotropicSample(MakeSampleFootprint(c.d, c.u, c.v, c.missing), image.get(), c.blur, state);
        EXPECT_EQ(plan.transparent, c.transparent);
        if (c.transparent) continue;
        EXPECT_EQ(plan.taps, c.taps);
        EXPECT_EQ(plan.level, c.level);
        EXPECT_NEAR(plan.fraction, c.fraction, 1e-5f);
        EXPECT_EQ(plan.tapMode, c.tapMode);
        EXPECT_EQ(plan.keepsLod, c.keepsLod);
        if (c.keepsLod) {
            EXPECT_NEAR(plan.lod, c.lod, 1e-5f);
        }
        // Steps are compared by magnitude only, so either direction along the major axis passes.
        // dv's looser relative bound allows for steps as small as 3e-7, where float rounding
        // dominates.
        if (c.taps > 1) {
            EXPECT_NEAR(std::fabs(plan.du), c.du, std::fabs(c.du) * 1e-3f + 1e-9f);
            EXPECT_NEAR(std::fabs(plan.dv), c.dv, std::fabs(c.dv) * 1e-2f + 1e-12f);
            // Centred on the position.
            EXPECT_NEAR(plan.u + (c.taps - 1) * plan.du / 2.0f, c.u, 1e-6f);
            EXPECT_NEAR(plan.v + (c.taps - 1) * plan.dv / 2.0f, c.v, 1e-6f);
        } else {
            // A single tap must sit exactly at the requested position, with no offset.
            EXPECT_EQ(plan.u, c.u);
            EXPECT_EQ(plan.v, c.v);
        }
    }
}

// An image whose colour changes across it in every channel and level, so that taps at other
// positions or levels give other colours.
ImagePtr Landscape(int32_t size) {
    // Float pixels, so tap colours are not quantised. Green and blue follow x and y, red varies
    // with the level, and alpha is 0.25 + level/10, so a tap at another position or level changes
    // at least one channel.
    ImagePtr image = MakeImage(size, size, PixelType::PixelTypeRgbaFloat);
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
            PutTexel(image.get(), level, x, y, Noise(x, y, level, 1000) / 1000.0, x / 100.0, y / 100.0,
                     0.25 + level / 10.0);
        });
    }
    return image;
}

// The sample is the plain mean of its taps, all four channels, and the state keeps the lod of
// footprint samples only.
TEST(AnisotropicSampler, SampleIsTheMeanOfThePlannedTaps) {
    ImagePtr image = Landscape(100);
    for (const PlanCase& c : Plans) {
        // The 2-pixel "equal axes" case is skipped, because its derivatives only make sense for
        // that size.
        if (c.size != 100) continue;
        SCOPED_TRACE(c.name);
        SamplerState state = StateOf(c);
        const AnisotropicPlan plan =
            PlanAnisotropicSample(MakeSampleFootprint(c.d, c.u, c.v, c.missing), image.get(), c.blur, state);
        float expected[4] = {0, 0, 0, 0};
        // Rebuilds the sample tap by tap from the plan, in the same order and with the same
        // arguments as the sampler would use.
        for (int32_t i = 0; i < plan.taps; ++i) {
            float tap[4];
            SampleTap(image.get(), plan.level, plan.fraction, plan.u + i * plan.du, plan.v + i * plan.dv, plan.tapMode,
                      tap);
            for (int32_t ch = 0; ch < 4; ++ch) expected[ch] += tap[ch];
        }
        // Prefilled with -1, so any channel the sampler fails to write shows up as a mismatch.
        float colour[4] = {-1, -1, -1, -1};
        SampleAnisotropic(MakeSampleFootprint(c.d, c.u, c.v, c.missing), image.get(), colour, c.blur, &state);
        for (int32_t ch = 0; ch < 4; ++ch) {
            // Transparent plans have zero taps and must come out as all zeros.
            const float mean = plan.taps > 0 ? expected[ch] / plan.taps : 0.0f;
            EXPECT_FLOAT_EQ(colour[ch], mean) << ch;
        }
        // The state takes the plan's lod only when the plan keeps it; otherwise it stays at the
        // case's starting lod.
        EXPECT_EQ(state.lod, plan.keepsLod ? plan.lod : c.stateLod);
    }
}

// An isotropic sample reuses the lod of the previous footprint sample of the same context.
TEST(AnisotropicSampler, LodCarriesToTheNextIsotropicSample) {
    ImagePtr image = Landscape(100);
    SamplerState state;
    InitSamplerState(&state);
    EXPECT_EQ(state.lod, 0.0f);
    EXPECT_EQ(state.maxTaps, 20);
    const float stretched[4] = {0.05f, 0.01f, 0, 0.01f};
    float first[4];
    // The same footprint and blur as the "stretched along u, blur 0.3" plan case, so the kept lod
    // is 0.265535.
    SampleAnisotropic(MakeSampleFootprint(stretched, 0.3f, 0.3f, DerivativesGiven), image.get(), first, 0.3f, &state);
    EXPECT_NEAR(state.lod, 0.265535f, 1e-5f);
    float isotropic[4];
    // With both derivatives missing, the sample is one level-0 tap whose fraction is the lod the
    // previous sample left in the state.
    SampleAnisotropic(MakeSampleFootprint(stretched, 0.7f, 0.4f, DerivativesMissing), image.get(), isotropic, 0.3f,
                      &state);
    float expected[4];
    SampleTap(image.get(), 0, state.lod, 0.7f, 0.4f, 0.0f, expected);
    for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(isotropic[ch], expected[ch]);
    // A zero footprint leaves the state alone.
    const float zero[4] = {0, 0, 0, 0};
    // A zero footprint plans with keepsLod false, so the lod from the stretched sample survives.
    SampleAnisotropic(MakeSampleFootprint(zero, 0.7f, 0.4f, DerivativesGiven), image.get(), isotropic, 0.3f, &state);
    EXPECT_NEAR(state.lod, 0.265535f, 1e-5f);
}

TEST(AnisotropicSampler, TapModes) {
    ImagePtr image = Landscape(100);
    float colour[4];
    float expected[4];
    // -1 on level 0: the nearest texel, unfiltered.
    SampleTap(image.get(), 0, 0.0f, 0.4351f, 0.2f, -1.0f, colour);
    GetPixelRGBA(43, 19, image.get(), 0, expected);
    for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(colour[ch], expected[ch]);
    // -1 on another level: filtered as usual.
    SampleTap(image.get(), 1, 0.0f, 0.4351f, 0.2f, -1.0f, colour);
    LanczosSampleNormalized(image.get(), 1, 0.0f, 0.4351f, 0.2f, expected);
    for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(colour[ch], expected[ch]);
    // A positive weight sharpens the colour away from the next coarser level; alpha stays.
    float coarser[4];
    SampleTap(image.get(), 1, 0.0f, 0.4351f, 0.2f, 0.5f, colour);
    LanczosSampleNormalized(image.get(), 2, 0.0f, 0.4351f, 0.2f, coarser);
    // Sharpened colour = own level + weight × (own level - next coarser level), for the three
    // colour channels only.
    for (int32_t ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(colour[ch], expected[ch] + (expected[ch] - coarser[ch]) * 0.5f);
    EXPECT_EQ(colour[3], expected[3]);
    // Outside the image under the clamp: the edge.
    SampleTap(image.get(), 0, 0.0f, -3.0f, 1.5f, 0.0f, colour);
    LanczosSampleNormalized(image.get(), 0, 0.0f, 0.0f, 1.0f, expected);
    for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(colour[ch], expected[ch]);
}

TEST(AnisotropicSampler, TransparentWrapGivesTransparentBlack) {
    ImagePtr image = Landscape(100);
    image->wrapMode = WrapMode::WrapModeTransparent;
    const float stretched[4] = {0.05f, 0.01f, 0, 0.01f};
    SamplerState state;
    InitSamplerState(&state);
    float colour[4];
    // u 1.5 lies outside the image, so both the footprint path and the isotropic path must give
    // transparent black, and so must the box sampler below.
    for (int32_t missing : {DerivativesGiven, DerivativesMissing}) {
        SampleAnisotropic(MakeSampleFootprint(stretched, 1.5f, 0.5f, missing), image.get(), colour, 0.0f, &state);
        for (float c : colour) EXPECT_EQ(c, 0.0f);
    }
    SampleBox(MakeSampleFootprint(stretched, 1.5f, 0.5f, DerivativesGiven), image.get(), colour, 0.0f, &state);
    for (float c : colour) EXPECT_EQ(c, 0.0f);
}

// The box sampler reads the nearest texel of the level its footprint selects.
TEST(AnisotropicSampler, BoxSampler) {
    // 64 halves down to 1 over six steps, so the last level is 6.
    ImagePtr image = MakeImage(64, 64, PixelType::PixelTypeRgba8);  // lastLevel 6
    for (int32_t level = 0; level <= image->lastLevel; ++level) {
        ForEachPixel(image.get(), level, [&](int32_t x, int32_t y) {
            // Each texel stores its level × 30 in red and its own x and y in green and blue, so
            // the read colour tells which texel of which level was used.
            PutTexel(image.get(), level, x, y, level * 30, x, y, 255);
        });
    }
    struct BoxCase {
        const char* name;
        float d[4];
        int32_t missing;
        float stateLod;
        int32_t level;
    };
    // The level is the floor of log2 of the footprint in pixels. 4 pixels gives level 2. In the
    // second case the larger magnitudes are 6 and 3, whose mean of 4.5 also gives level 2. 25.6
    // pixels gives level 4. A kept lod of 3.7 floors to 3, and kept lods are clamped to 0..6.
    const BoxCase cases[] = {
        {"four pixels wide: level 2", {4.0f / 64, 0, 0, 4.0f / 64}, 0, 0, 2},
        {"mean of the larger components", {2.0f / 64, -6.0f / 64, 3.0f / 64, 0}, 0, 0, 2},
        {"a pixel or less: level 0", {1.0f / 64, 0, 0, 1.0f / 64}, 0, 0, 0},
        {"huge: the coarsest level", {0.4f, 0, 0, 0.4f}, 0, 0, 4},
        {"both missing: the kept lod", {0, 0, 0, 0}, 3, 3.7f, 3},
        {"kept lod below 0", {0, 0, 0, 0}, 3, -2.0f, 0},
        {"kept lod beyond the coarsest", {0, 0, 0, 0}, 3, 40.0f, 6},
        {"not finite: level 0", {NaN, 0, 0, Inf}, 0, 0, 0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        SamplerState state;
        InitSamplerState(&state);
        state.lod = c.stateLod;
        float colour[4];
        SampleBox(MakeSampleFootprint(c.d, 0.7f, 0.3f, c.missing), image.get(), colour, 0.0f, &state);
        // The box sampler reads the kept lod but never changes it.
        EXPECT_EQ(state.lod, c.stateLod);
        // On level 2 (16 wide), 0.7 × 16 - 0.5 truncates to 10 and 0.3 × 16 - 0.5 truncates to 4.
        // Multiplying by 255 and rounding recovers the stored 8-bit values.
        const int32_t size = image->levelWidth[c.level];
        EXPECT_EQ(std::lround(colour[0] * 255), c.level * 30);
        EXPECT_EQ(std::lround(colour[1] * 255), static_cast<int32_t>(0.7f * size - 0.5f));
        EXPECT_EQ(std::lround(colour[2] * 255), static_cast<int32_t>(0.3f * size - 0.5f));
    }
    // Prefilled with ones, so a NaN position must actively write zero to every channel.
    float colour[4] = {1, 1, 1, 1};
    SamplerState state;
    InitSamplerState(&state);
    SampleBox(MakeSampleFootprint(cases[0].d, NaN, 0.3f, 0), image.get(), colour, 0.0f, &state);
    for (float c : colour) EXPECT_EQ(c, 0.0f);
}

// The corner wrappers: derivatives c - a and c - b, a corner without a source borrowing the
// other's.
TEST(AnisotropicSampler, CornerFootprints) {
    ImagePtr image = Landscape(100);
    // c is the corner the derivatives are measured from; (u, v) is where the sample is taken.
    const float cU = 0.5f, cV = 0.4f, u = 0.49f, v = 0.39f;
    struct CornerCase {
        float aU, aV, bU, bV;
        float d[4];
        int32_t missing;
    };
    // A source with u of -1 counts as missing and borrows the other corner's difference. When both
    // are missing, the given derivatives are ignored and the kept lod of 1.25 decides the sample.
    const CornerCase cases[] = {
        {0.45f, 0.39f, 0.49f, 0.39f, {cU - 0.45f, cV - 0.39f, cU - 0.49f, cV - 0.39f}, 0},
        {-1.0f, 0.2f, 0.49f, 0.37f, {cU - 0.49f, cV - 0.37f, cU - 0.49f, cV - 0.37f}, 0},  // a missing: takes c - b
        {0.45f, 0.39f, -1.0f, 0.0f, {cU - 0.45f, cV - 0.39f, cU - 0.45f, cV - 0.39f}, 0},  // b missing: takes c - a
        {-1.0f, 0.2f, -1.0f, 0.3f, {cU + 1.0f, cV - 0.2f, cU + 1.0f, cV - 0.3f}, 3},      // both: the kept lod
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aU << " " << c.bU);
        for (bool box : {false, true}) {
            SamplerState viaCorners;
            InitSamplerState(&viaCorners);
            viaCorners.lod = 1.25f;
            // Copied, so both paths start from the same lod of 1.25, and must end with the same
            // lod too.
            SamplerState direct = viaCorners;
            float colour[4];
            float expected[4];
            if (box) {
                SampleBoxWithCornerFootprint(CornerSources{c.aU, c.aV, c.bU, c.bV, cU, cV}, u, v, image.get(), colour,
                                             0.3f, &viaCorners);
                SampleBox(MakeSampleFootprint(c.d, u, v, c.missing), image.get(), expected, 0.3f, &direct);
            } else {
                SampleWithCornerFootprint(CornerSources{c.aU, c.aV, c.bU, c.bV, cU, cV}, u, v, image.get(), colour,
                                          0.3f, &viaCorners);
                SampleAnisotropic(MakeSampleFootprint(c.d, u, v, c.missing), image.get(), expected, 0.3f, &direct);
            }
            // Exact equality: the wrapper has to build the very footprint listed in the case, not
            // just a close one.
            for (int32_t ch = 0; ch < 4; ++ch) EXPECT_EQ(colour[ch], expected[ch]) << box;
            EXPECT_EQ(viaCorners.lod, direct.lod);
        }
    }
}

}  // namespace
