#include "engine/fields/ColourBleed.h"

#include <algorithm>

#include "engine/fields/ColourBleedPixels.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/sampling/LanczosTable.h"

namespace {

using colour_bleed_detail::WithBleedRows;

template <typename Row>
struct Fill {
    static void Run(ImagePyramid* image, int32_t level) {
        // Integer pixel types hold colours in [0, 1]; float images may hold more.
        const bool integerType = image->pixelType == PixelType::PixelTypeGray8 || image->pixelType == PixelType::PixelTypeGray16 ||
                                 image->pixelType == PixelType::PixelTypeRgba8 || image->pixelType == PixelType::PixelTypeRgba16;
        const float top = integerType ? 1.0f : 65535.0f;
        const int32_t width = image->levelWidth[level];
        const int32_t height = image->levelHeight[level];
        auto rows = [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) {
                const Row row(image, level, y);
                // Two neighbouring pixels share their coarse pixel: its sample is taken once.
                int32_t sampledX = -1;
                float sample[4];
                for (int32_t x = 0; x < width; ++x) {
                    float colour[4];
                    row.Read(x, colour);
                    if (!(static_cast<double>(colour[3]) > AlphaFillThreshold)) {
                        // The filtered colour of the coarse pixel that holds this one.
                        if (x / 2 != sampledX) {
                            sampledX = x / 2;
                            LanczosSampleAtPixel(image, level + 1, 0.0f, x / 2, y / 2, sample);
                            for (int32_t ch = 0; ch < 3; ++ch) sample[ch] = std::min(std::max(sample[ch], 0.0f), top);
                        }
                        for (int32_t ch = 0; ch < 3; ++ch) colour[ch] = sample[ch];
                    }
                    colour[3] = 1.0f;
                    row.Write(x, colour);
                }
            }
        };
        // The rows read only the coarser level and run in bands, except below the coarsest
        // level: the sampler reads no level beyond the one below the coarsest, so there it
        // reads the level being filled, in the order of its rows.
        if (level + 1 < image->lastLevel) {
            RunRowBandsOnce(0, height, 16 * static_cast<int64_t>(width), rows);
        } else {
            rows(0, height);
        }
    }
};

}  // namespace

void BleedPyramidColour(ImagePyramid* image, int32_t rounds) {
    if (!image || !image->tileTable || image->lastLevel < 1) return;
    // Down: each coarser level is rewritten from the bled level below it.
    for (int32_t k = 0; k < image->lastLevel; ++k) {
        DiffuseColourCheckerboard(image, k, rounds);
        ReducePremultiplied2x2(image, k);
    }
    // Up: the coarsest level itself is left as the reduction made it.
    for (int32_t k = image->lastLevel - 1; k >= 0; --k) FillFromCoarserLevel(image, k);
}

void FillFromCoarserLevel(ImagePyramid* image, int32_t level) { WithBleedRows<Fill>(image, level); }
