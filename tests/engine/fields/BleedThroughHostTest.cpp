// A real layer through our host: after the start, the source image that the fill preparation
// left behind is opaque on every level, keeps the layer's opaque pixels, and carries smoothly
// bled colour in its transparent regions. The level-0 result of the 8-bit run is saved next
// to the test program as bled-level0.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/EditionSettings.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "host/FilterHost.h"
#include "host/ImageFiles.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

PluginData* Data(FilterHost& host) {
    Handle h = reinterpret_cast<Handle>(host.DataSlot());
    return h ? reinterpret_cast<PluginData*>(*h) : nullptr;
}

// The layer's alpha in 1.0 units.
double LayerAlpha(const HostDocument& d, int32_t x, int32_t y) { return d.Sample(x, y, d.AlphaPlane()) / d.FullScale(); }

// Transparent pixels that lie at least `margin` pixels from every pixel the bleed keeps.
std::vector<uint8_t> DeepTransparent(const HostDocument& d, int32_t margin) {
    std::vector<uint8_t> kept(static_cast<size_t>(d.width) * d.height, 0);
    for (int32_t y = 0; y < d.height; ++y) {
        for (int32_t x = 0; x < d.width; ++x) {
            kept[static_cast<size_t>(y) * d.width + x] = LayerAlpha(d, x, y) >= AlphaThresholdBleed ? 1 : 0;
        }
    }
    std::vector<uint8_t> deep(kept.size(), 0);
    for (int32_t y = 0; y < d.height; ++y) {
        for (int32_t x = 0; x < d.width; ++x) {
            bool near = false;
            for (int32_t j = std::max(0, y - margin); j <= std::min(d.height - 1, y + margin) && !near; ++j) {
                for (int32_t i = std::max(0, x - margin); i <= std::min(d.width - 1, x + margin) && !near; ++i) {
                    near = kept[static_cast<size_t>(j) * d.width + i] != 0;
                }
            }
            deep[static_cast<size_t>(y) * d.width + x] = near ? 0 : 1;
        }
    }
    return deep;
}

void SaveLevel0(const ImagePyramid& source, int32_t width, int32_t height, const std::string& path) {
    HostDocument out = MakeHostDocument(width, height, true, 8);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            float c[4];
            GetPixelRGBA(x, y, &source, 0, c);
            for (int32_t p = 0; p < 4; ++p) out.SetSample(x, y, p, std::min(std::max(c[p], 0.0f), 1.0f) * 255.0);
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::string error;
    EXPECT_TRUE(WriteLayerImage(file, PngSupported() ? ImageFormat::Png : ImageFormat::Pam, out, error)) << error;
    std::fclose(file);
}

TEST(BleedThroughHost, RealLayerComesOutOpaqueWithSmoothlyBledColour) {
    HostDocument layer;
    ImageFormat format;
    std::string error;
    ASSERT_TRUE(ReadLayerImage(TW_SOURCE_DIR "/tests/engine/fields/data/bleed-layer.png", 2000000, layer, format, error))
        << error;
    ASSERT_EQ(layer.depth, 8);
    const std::vector<uint8_t> deep = DeepTransparent(layer, 3);

    for (int32_t depth : {8, 16, 32}) {
        SCOPED_TRACE(testing::Message() << depth << "-bit");
        // The start writes its result into the document; the checks read the layer as it was.
        const HostDocument original = ConvertHostDocumentDepth(layer, depth);
        HostDocument document = original;
        FilterHost host(document);
        host.SetEntry(&PluginMain);
        ASSERT_EQ(host.CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host.CallSelector(filterSelectorPrepare), noErr);
        ASSERT_EQ(host.CallSelector(filterSelectorStart), noErr);
        PluginData* data = Data(host);
        ASSERT_NE(data, nullptr);
        const ImagePyramid& source = data->sourceImage;
        ASSERT_NE(source.tileTable, nullptr) << "the source image lives until finish";
        ASSERT_EQ(source.levelWidth[0], layer.width);
        ASSERT_EQ(source.levelHeight[0], layer.height);

        // Every level opaque.
        for (int32_t level = 0; level <= source.lastLevel; ++level) {
            int64_t notOpaque = 0;
            for (int32_t y = 0; y < source.levelHeight[level]; ++y) {
                for (int32_t x = 0; x < source.levelWidth[level]; ++x) {
                    float c[4];
                    GetPixelRGBA(x, y, &source, level, c);
                    if (c[3] != 1.0f) ++notOpaque;
                }
            }
            EXPECT_EQ(notOpaque, 0) << "level " << level;
        }

        // The layer's opaque pixels keep their colour; the transparent ones change smoothly
        // from pixel to pixel away from the opaque edges (edges that the diffusion carries out
        // from the layer, such as the disc's stripes, stay a few clear steps).
        int64_t changed = 0;
        double stepSum = 0.0;
        int64_t steps = 0;
        int64_t bigSteps = 0;
        for (int32_t y = 0; y < layer.height; ++y) {
            for (int32_t x = 0; x < layer.width; ++x) {
                float c[4];
                GetPixelRGBA(x, y, &source, 0, c);
                if (LayerAlpha(original, x, y) >= AlphaThresholdBleed) {
                    for (int32_t p = 0; p < 3; ++p) {
                        if (std::fabs(c[p] - original.Sample(x, y, p) / original.FullScale()) > 1e-6) ++changed;
                    }
                    continue;
                }
                if (!deep[static_cast<size_t>(y) * layer.width + x]) continue;
                static constexpr int32_t Next[2][2] = {{1, 0}, {0, 1}};  // right and below
                for (const auto& d : Next) {
                    const int32_t nx = x + d[0];
                    const int32_t ny = y + d[1];
                    if (nx >= layer.width || ny >= layer.height || !deep[static_cast<size_t>(ny) * layer.width + nx]) continue;
                    float n[4];
                    GetPixelRGBA(nx, ny, &source, 0, n);
                    for (int32_t p = 0; p < 3; ++p) {
                        const double step = std::fabs(static_cast<double>(n[p]) - c[p]);
                        if (step > 0.25) ++bigSteps;
                        stepSum += step;
                        ++steps;
                    }
                }
            }
        }
        EXPECT_EQ(changed, 0);
        ASSERT_GT(steps, 100000);
        EXPECT_LT(stepSum / static_cast<double>(steps), 0.015) << "mean step between neighbouring bled pixels";
        EXPECT_LT(static_cast<double>(bigSteps) / static_cast<double>(steps), 0.015) << "jumps between bled pixels";

        // The colour comes from the nearest shapes: the corners take the dots' colours and the
        // space above the square its green.
        struct Spot {
            int32_t x, y;
            float minimum[3], maximum[3];
        };
        const Spot spots[] = {
            {4, 4, {0.7f, 0.7f, 0.0f}, {1.0f, 1.0f, 0.4f}},        // yellow dot
            {4, 236, {0.0f, 0.6f, 0.6f}, {0.4f, 1.0f, 1.0f}},      // cyan dot
            {316, 4, {0.6f, 0.0f, 0.3f}, {1.0f, 0.4f, 0.9f}},      // magenta dot
            {255, 140, {0.0f, 0.5f, 0.0f}, {0.5f, 1.0f, 0.5f}},    // above the green square
        };
        for (const Spot& spot : spots) {
            float c[4];
            GetPixelRGBA(spot.x, spot.y, &source, 0, c);
            for (int32_t p = 0; p < 3; ++p) {
                EXPECT_GE(c[p], spot.minimum[p]) << spot.x << "," << spot.y << " channel " << p;
                EXPECT_LE(c[p], spot.maximum[p]) << spot.x << "," << spot.y << " channel " << p;
            }
        }

        // The faint red haze counts as transparent: it is bled over, not kept.
        float haze[4];
        GetPixelRGBA(100, 215, &source, 0, haze);
        EXPECT_LT(haze[0], 0.9f);

        if (depth == 8) SaveLevel0(source, layer.width, layer.height, TW_TEST_OUTPUT_DIR "/bled-level0.png");
        EXPECT_EQ(host.CallSelector(filterSelectorFinish), noErr);
    }
}

}  // namespace
