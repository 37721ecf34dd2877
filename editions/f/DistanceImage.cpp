// Edition F's fill preparation: the opacity mask and the blurred signed distance image.
#include <algorithm>
#include <cmath>

#include "editions/f/MirrorFill.h"
#include "engine/fields/DistanceTransform.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/render/EditionHooks.h"
#include "shell/EditionAccess.h"

// Builds a gray mask of the layer's level 0 with 1 where a pixel's alpha, widened to double,
// reaches OpaqueAlphaThreshold and 0 elsewhere; returns null when the image cannot be made, and
// the caller owns the result.
ImagePyramid* BuildOpacityMask(ImagePyramid* source) {
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    ImagePyramid* mask = CreateImagePyramid(w, h, PixelType::PixelTypeGray8, TapEdgeMode::TapEdgeClamp, false);
    if (!mask) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            float colour[4];
            GetPixelRGBA(x, y, source, 0, colour);
            SetPixelValue(x, y, mask, 0, static_cast<double>(colour[3]) >= OpaqueAlphaThreshold ? 1.0f : 0.0f);
        }
    }
    return mask;
}

void SeedDistanceField(const ImagePyramid* source, ImagePyramid* distance, int32_t level) {
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    // The loops run over the distance level's own size, frame included, while the reads are
    // clamped into the layer: distance pixel (0, 0) and (9, 9) both read layer pixel (0, 0), so
    // the frame repeats the nearest edge pixel.
    for (int32_t y = 0; y < distance->levelHeight[level]; ++y) {
        const int32_t sy = std::clamp(y - DistanceMargin, 0, h - 1);
        for (int32_t x = 0; x < distance->levelWidth[level]; ++x) {
            const int32_t sx = std::clamp(x - DistanceMargin, 0, w - 1);
            float colour[4];
            GetPixelRGBA(sx, sy, source, 0, colour);
            const float a = colour[3];
            // Below 1, so every pixel that is not opaque seeds the first sweep with its alpha.
            SetFloat(x, y, distance, level, static_cast<double>(a) < OpaqueAlphaThreshold ? a : DistanceFar);
        }
    }
}

// Only level 0 is flipped, so this runs after the first sweep has filled in the level.
void FlipDistanceField(ImagePyramid* distance) {
    for (int32_t y = 0; y < distance->levelHeight[0]; ++y) {
        for (int32_t x = 0; x < distance->levelWidth[0]; ++x) {
            const float v = GetFloat(x, y, distance, 0);
            SetFloat(x, y, distance, 0, v != 0.0f ? -v : DistanceFar);
        }
    }
}

void BoxBlur3(ImagePyramid* image, int32_t level, const VRect& rect, float size) {
    // With FillFieldBlurSize 6, r is 2.6, so rLo is 2 and rHi is 3: each window is 6 pixels wide,
    // reaching 2 before and 3 after, then 3 and 2, then 2 and 3 again.
    const double r = static_cast<double>(size) * 13.0 / 30.0;
    const int32_t rLo = static_cast<int32_t>(std::floor(r));
    const int32_t rHi = static_cast<int32_t>(std::floor(r + 0.5));
    struct Pass {
        JobKind kind;
        TilePlanMode planMode;
        int32_t before;
        int32_t after;
    };
    // Windows of width rLo + rHi + 1, shifted half a pixel one way, then the other, then the
    // first way again.
    const Pass passes[6] = {
        {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, rLo, rHi},
        {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, rLo, rHi},
        {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, rHi, rLo},
        {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, rHi, rLo},
        {JobKind::JobKindBoxRows, TilePlanMode::TilePlanRowBands, rHi - 1, rHi},
        {JobKind::JobKindBoxColumns, TilePlanMode::TilePlanColumnBands, rHi - 1, rHi},
    };
    // The last pair of passes needs rHi - 1 to be at least 0; when r is below 0.5, rHi is 0 and
    // only the first four passes run.
    const int32_t count = rHi - 1 >= 0 ? 6 : 4;
    for (int32_t i = 0; i < count; ++i) {
        JobParams params;
        InitJobParams(&params, nullptr);
        params.region = rect;
        params.filterImage = image;
        params.filterLevel = level;
        params.radiusBefore = passes[i].before;
        params.radiusAfter = passes[i].after;
        // RunJob returns when every job of the pass has finished.
        RunJob(passes[i].kind, passes[i].planMode, params, ShellJobHost());
    }
}

void BuildFillField(ImagePyramid* source) {
    // fillFieldY is never set by this fill, so it stays null.
    parameterBlock->fillFieldX = nullptr;
    parameterBlock->fillFieldY = nullptr;
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    ImagePyramid* distance = CreateImagePyramid(w + 2 * DistanceMargin, h + 2 * DistanceMargin, PixelType::PixelTypeGrayFloat,
                                                TapEdgeMode::TapEdgeClamp, true);
    // The distance image is stored before the mask is built so that the failure path can destroy
    // whichever of the two was made.
    parameterBlock->fillFieldX = distance;
    parameterBlock->opacityMask = BuildOpacityMask(source);
    if (!distance || !parameterBlock->opacityMask) {
        DestroyImagePyramid(&parameterBlock->fillFieldX);
        DestroyImagePyramid(&parameterBlock->opacityMask);
        parameterBlock->fillFieldX = nullptr;
        parameterBlock->opacityMask = nullptr;
        // A failed allocation ends the run as the missing row buffer does.
        SetResult(userCanceledErr);
        return;
    }
    // The order matters. The first sweep runs from the non-opaque seeds. The flip then makes those
    // values negative and resets the fully transparent pixels to DistanceFar. The second sweep
    // fills those pixels from the rest. The blur smooths the final signed values.
    SeedDistanceField(source, distance, 0);
    SweepDistance(distance);
    FlipDistanceField(distance);
    SweepDistance(distance);
    BoxBlur3(distance, 0, GetLevelRect(distance, 0), FillFieldBlurSize);
}

// Does nothing without a parameter block. Both pointers are cleared after destruction, so a later
// FindNearestOpaque sees no image and returns the corner unchanged.
void ReleaseFillImages(PluginData* /*data*/) {
    if (!parameterBlock) return;
    DestroyImagePyramid(&parameterBlock->fillFieldX);
    parameterBlock->fillFieldX = nullptr;
    DestroyImagePyramid(&parameterBlock->opacityMask);
    parameterBlock->opacityMask = nullptr;
}
