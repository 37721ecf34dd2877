// The two steps of the colour bleed that depend on the module's alpha thresholds.
#include <algorithm>
#include <cstdint>

#include "engine/EditionSettings.h"
#include "engine/fields/ColourBleed.h"
#include "engine/fields/ColourBleedPixels.h"
#include "engine/jobs/BandWorkers.h"

namespace {

using colour_bleed_detail::WithBleedRows;

// Every pass below writes only pixels of its own rows and reads, besides them, only pixels
// that no other row of the pass writes: the rows run in bands on worker threads.

template <typename Row>
struct Diffuse {
    static void Run(ImagePyramid* image, int32_t level, int32_t rounds) {
        const int32_t width = image->levelWidth[level];
        const int32_t height = image->levelHeight[level];
        BandWorkers crew;
        InitBandWorkers(&crew);

        // Nearly transparent pixels become fully transparent; their colour stays.
        auto threshold = [&](int32_t begin, int32_t end) {
            float colour[4];
            for (int32_t y = begin; y < end; ++y) {
                const Row row(image, level, y);
                for (int32_t x = 0; x < width; ++x) {
                    row.Read(x, colour);
                    if (static_cast<double>(colour[3]) < AlphaThresholdBleed && colour[3] != 0.0f) {
                        colour[3] = 0.0f;
                        row.Write(x, colour);
                    }
                }
            }
        };
        RunRowBands(&crew, 0, height, width, threshold);

        // In place, one parity of the checkerboard at a time: the neighbours of a pixel all
        // have the other parity, so the first half-sweep of a round sees the previous round and
        // the second already sees what the first filled. Neighbours beyond the edge read the
        // edge pixel, which for an edge pixel is itself.
        for (int32_t round = 0; round < rounds; ++round) {
            for (int32_t parity = 0; parity < 2; ++parity) {
                auto halfSweep = [&](int32_t begin, int32_t end) {
                    float colour[4];
                    for (int32_t y = begin; y < end; ++y) {
                        const Row above(image, level, std::max(y - 1, 0));
                        const Row row(image, level, y);
                        const Row below(image, level, std::min(y + 1, height - 1));
                        for (int32_t x = (parity ^ y) & 1; x < width; x += 2) {
                            row.Read(x, colour);
                            if (colour[3] != 0.0f) continue;
                            // Up, left, right, down.
                            float neighbour[4][4];
                            above.Read(x, neighbour[0]);
                            row.Read(std::max(x - 1, 0), neighbour[1]);
                            row.Read(std::min(x + 1, width - 1), neighbour[2]);
                            below.Read(x, neighbour[3]);
                            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                            for (const float* n : neighbour) {
                                sum[0] += n[0] * n[3];
                                sum[1] += n[1] * n[3];
                                sum[2] += n[2] * n[3];
                                sum[3] += n[3];
                            }
                            if (static_cast<double>(sum[3]) > AlphaBleedAcceptSum) {
                                const float filled[4] = {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], 1.0f};
                                row.Write(x, filled);
                            }
                        }
                    }
                };
                RunRowBands(&crew, 0, height, width / 2, halfSweep);
            }
        }

        // Whatever is not transparent now is opaque, partially transparent pixels (and a NaN
        // alpha) included, with their colour unchanged.
        auto binarise = [&](int32_t begin, int32_t end) {
            float colour[4];
            for (int32_t y = begin; y < end; ++y) {
                const Row row(image, level, y);
                for (int32_t x = 0; x < width; ++x) {
                    row.Read(x, colour);
                    const float alpha = colour[3] == 0.0f ? 0.0f : 1.0f;
                    if (alpha != colour[3]) {
                        colour[3] = alpha;
                        row.Write(x, colour);
                    }
                }
            }
        };
        RunRowBands(&crew, 0, height, width, binarise);
        EndBandWorkers(&crew);
    }
};

template <typename Row>
struct Reduce {
    static void Run(ImagePyramid* image, int32_t level) {
        const int32_t width = image->levelWidth[level + 1];
        const int32_t height = image->levelHeight[level + 1];
        const int32_t maxX = image->levelMaxX[level];
        const int32_t maxY = image->levelMaxY[level];
        auto rows = [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) {
                // The block's rows and columns repeat the fine level's edge beyond it.
                const Row fineRows[2] = {Row(image, level, std::min(2 * y, maxY)),
                                         Row(image, level, std::min(2 * y + 1, maxY))};
                const Row coarse(image, level + 1, y);
                for (int32_t x = 0; x < width; ++x) {
                    const int32_t columns[2] = {std::min(2 * x, maxX), std::min(2 * x + 1, maxX)};
                    // (2x, 2y), (2x + 1, 2y), (2x, 2y + 1), (2x + 1, 2y + 1).
                    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    for (int32_t i = 0; i < 4; ++i) {
                        float fine[4];
                        fineRows[i >> 1].Read(columns[i & 1], fine);
                        const float alpha = static_cast<double>(fine[3]) < AlphaThresholdBleed ? 0.0f : fine[3];
                        sum[0] += fine[0] * alpha;
                        sum[1] += fine[1] * alpha;
                        sum[2] += fine[2] * alpha;
                        sum[3] += alpha;
                    }
                    if (sum[3] > 0.0f) {
                        const float mean[4] = {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], 1.0f};
                        coarse.Write(x, mean);
                    } else {
                        // Transparent black: every pixel of the block was transparent.
                        const float none[4] = {sum[0], sum[1], sum[2], 0.0f};
                        coarse.Write(x, none);
                    }
                }
            }
        };
        RunRowBandsOnce(0, height, 4 * static_cast<int64_t>(width), rows);
    }
};

}  // namespace

void DiffuseColourCheckerboard(ImagePyramid* image, int32_t level, int32_t rounds) {
    if (rounds < 1) return;
    WithBleedRows<Diffuse>(image, level, rounds);
}

void ReducePremultiplied2x2(ImagePyramid* image, int32_t level) { WithBleedRows<Reduce>(image, level); }
