#include "extras/EdgeDetection.h"

#include <algorithm>

#include "engine/pyramid/PixelAccess.h"
#include "extras/Rectangles.h"
#include "extras/TexelAccess.h"

namespace {

int64_t Luma(int32_t x, int32_t y, const ImagePyramid* image, int32_t level) {
    int32_t r = 0, g = 0, b = 0, a = 0;
    GetTexelChannels(x, y, image, level, &r, &g, &b, &a);
    return (77 * int64_t{r} + 150 * int64_t{g} + 28 * int64_t{b}) >> 8;
}

// The rows and columns of rect inside the level.
VRect WithinLevel(const ImagePyramid* image, int32_t level, const VRect& rect) {
    VRect r;
    IntersectVRect(&r, rect, GetLevelRect(image, level));
    return r;
}

// |value| held to the cap; the Laplacian times the gain is formed in 64 bits, since the gain
// of a level doubles with every level.
int32_t Capped(int64_t value, int32_t cap) { return static_cast<int32_t>(std::min<int64_t>(value < 0 ? -value : value, cap)); }

}  // namespace

void EdgeToAlpha(ImagePyramid* image, int32_t level, bool levelGain, int32_t gain, const VRect& rect) {
    int32_t cap;
    if (image->pixelType == PixelType::PixelTypeRgba8) {
        cap = 255;
    } else if (image->pixelType == PixelType::PixelTypeRgba16) {
        cap = 32768;
    } else {
        return;
    }
    if (!image->tileTable || level < 0 || level > image->lastLevel) return;
    const int64_t g = levelGain ? int64_t{1} << level : gain;
    const VRect r = WithinLevel(image, level, rect);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const int64_t centre = Luma(x, y, image, level);
            const int64_t sum = Luma(x, y - 1, image, level) + Luma(x, y + 1, image, level) +
                                Luma(x - 1, y, image, level) + Luma(x + 1, y, image, level);
            int32_t c[4];
            GetTexelChannels(x, y, image, level, &c[0], &c[1], &c[2], &c[3]);
            SetTexelChannels(x, y, image, level, c[0], c[1], c[2], Capped((sum - 4 * centre) * g, cap));
        }
    }
}

void EdgeToAlphaLevel(ImagePyramid* image, int32_t level, bool levelGain) {
    if (level < 0 || level > image->lastLevel) return;
    EdgeToAlpha(image, level, levelGain, 1, GetLevelRect(image, level));
}

void LaplacianGray8ToAlpha(const void* /*unused*/, const ImagePyramid* source, int32_t level, int32_t gain,
                           const VRect& rect, ImagePyramid* destination) {
    if (level < 0 || level > source->lastLevel || level > destination->lastLevel) return;
    const VRect r = WithinLevel(source, level, rect);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x) {
            const int64_t centre = GetTexelU8(x, y, source, level);
            const int64_t sum = int64_t{GetTexelU8(x, y - 1, source, level)} + GetTexelU8(x, y + 1, source, level) +
                                GetTexelU8(x - 1, y, source, level) + GetTexelU8(x + 1, y, source, level);
            SetAlphaByte(x, y, destination, level, Capped((sum - 4 * centre) * gain, 255));
        }
    }
}
