// Whole runs through our host with the identity edition: the render jobs go through the job
// runner and the renderer, and every finished tile is requested from the host and written
// back into the layer at the host's depth.
//
// Every sample the renderer takes is replaced by a known colour of its pixel, so what reaches
// the layer is fixed by the write-back alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editions/identity/IdentityTestSeams.h"
#include "host/FilterHost.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

// The colour of pixel (x, y) of the working rectangle: binary fractions, so the stored samples
// are known exactly; one pixel in seven half transparent.
void TestColour(int32_t x, int32_t y, float colour[4]) {
    colour[0] = static_cast<float>((x * 5 + y * 3) % 256) / 256.0f;
    colour[1] = static_cast<float>((x * 2 + y * 7 + 50) % 256) / 256.0f;
    colour[2] = static_cast<float>((x + y * 11 + 100) % 256) / 256.0f;
    colour[3] = (x + 2 * y) % 7 == 0 ? 0.5f : 1.0f;
}

struct WriteBackRun : ::testing::Test {
    void SetUp() override { SetSampleColourOverride(&TestColour); }
    void TearDown() override { SetSampleColourOverride(nullptr); }
};

PluginData* Data(FilterHost& host) {
    Handle h = reinterpret_cast<Handle>(host.DataSlot());
    return h ? reinterpret_cast<PluginData*>(*h) : nullptr;
}

ParameterBlock* Parameters(FilterHost& host) {
    Handle h = host.Record().parameters;
    return h ? reinterpret_cast<ParameterBlock*>(*h) : nullptr;
}

// A layer whose every sample differs from its neighbours', with some transparent pixels.
HostDocument MakeLayer(int32_t width, int32_t height, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(width, height, rgb, depth);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t p = 0; p < doc.ColourPlanes(); ++p) {
                doc.SetSample(x, y, p, ((x * 3 + y * 5 + p * 40) % 256) / 255.0 * doc.FullScale());
            }
            doc.SetSample(x, y, doc.AlphaPlane(), (x + y) % 3 == 0 ? 0.0 : doc.FullScale());
        }
    }
    return doc;
}

// Selected in blocks of 4 x 4 pixels, unselected between them.
void AddBlockSelection(HostDocument& doc) {
    doc.mask.assign(static_cast<size_t>(doc.width) * doc.height, 0);
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            doc.mask[static_cast<size_t>(y) * doc.width + x] = ((x / 4 + y / 4) % 2) ? 255 : 0;
        }
    }
}

// What the write-back stores for the stand-in colour of working pixel (x, y).
double ExpectedSample(const HostDocument& doc, int32_t x, int32_t y, int32_t plane) {
    float c[4];
    TestColour(x, y, c);
    const float scale = static_cast<float>(doc.FullScale());
    if (plane == doc.AlphaPlane()) {
        if (doc.depth == 32) return c[3];  // float output: no boost
        const float a = std::min(c[3] * 1.007f, 1.0f);
        return static_cast<int32_t>(scale * a);
    }
    const float v = doc.rgb ? c[plane] : 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
    return doc.depth == 32 ? v : static_cast<int32_t>(scale * v);
}

struct Region {
    VRect rect;  // document coordinates
    bool Contains(int32_t x, int32_t y) const {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    }
};

TEST_F(WriteBackRun, EveryTileReachesTheLayerAtTheHostsDepth) {
    const VRect filter{37, 150, 237, 450};  // 300 x 200: 3 x 2 tiles, the last column 44 wide, the last row 72 high
    for (int32_t depth : {8, 16, 32}) {
        for (bool rgb : {true, false}) {
            for (bool selection : {false, true}) {
                SCOPED_TRACE(testing::Message() << depth << (rgb ? " rgb" : " gray")
                                                << (selection ? " selection" : ""));
                const HostDocument original = [&] {
                    HostDocument doc = MakeLayer(520, 260, rgb, depth);
                    if (selection) AddBlockSelection(doc);
                    return doc;
                }();
                HostDocument doc = original;
                HostSettings settings;
                settings.useFilterRect = true;
                settings.filterRect = filter;
                FilterHost host(doc, settings);
                host.SetEntry(&PluginMain);
                ASSERT_EQ(host.RunFilter(), noErr);

                int32_t wrong = 0;
                for (int32_t y = 0; y < doc.height && wrong < 10; ++y) {
                    for (int32_t x = 0; x < doc.width && wrong < 10; ++x) {
                        const bool inside = Region{filter}.Contains(x, y);
                        const bool selected = !selection || original.MaskAt(x, y) == 255;
                        for (int32_t p = 0; p < doc.Planes(); ++p) {
                            const double expected = inside && selected
                                                        ? ExpectedSample(doc, x - filter.left, y - filter.top, p)
                                                        : original.Sample(x, y, p);
                            if (doc.Sample(x, y, p) != expected) {
                                ADD_FAILURE() << "pixel " << x << ", " << y << " plane " << p << ": "
                                              << doc.Sample(x, y, p) << ", expected " << expected;
                                ++wrong;
                            }
                        }
                    }
                }
            }
        }
    }
}

// Cancelled when the third render job finishes: the two tiles finished before it are in the
// layer, nothing after it is written, and every image of the run is freed.
TEST_F(WriteBackRun, CancelPartWay) {
    const VRect filter{37, 150, 237, 450};
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = filter;
    settings.revertOnError = false;

    // Every finished job asks whether the user cancelled; the render jobs are the last six.
    int32_t abortCallsOfAWholeRun = 0;
    {
        HostDocument doc = MakeLayer(520, 260, true, 8);
        FilterHost host(doc, settings);
        host.SetEntry(&PluginMain);
        ASSERT_EQ(host.RunFilter(), noErr);
        abortCallsOfAWholeRun = host.log.abortCalls;
    }
    ASSERT_GE(abortCallsOfAWholeRun, 6);

    const HostDocument original = MakeLayer(520, 260, true, 8);
    HostDocument doc = original;
    FilterHost host(doc, settings);
    host.SetEntry(&PluginMain);
    host.faults.abortFromCall = abortCallsOfAWholeRun - 6 + 3;
    EXPECT_EQ(host.RunFilter(), userCanceledErr);

    // Which tiles of the 3 x 2 changed: each either completely or not at all.
    int32_t changedTiles = 0;
    for (int32_t row = 0; row < 2; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            const VRect tile{filter.top + row * 128, filter.left + column * 128,
                             std::min(filter.top + row * 128 + 128, filter.bottom),
                             std::min(filter.left + column * 128 + 128, filter.right)};
            int32_t composed = 0, kept = 0, pixels = 0;
            for (int32_t y = tile.top; y < tile.bottom; ++y) {
                for (int32_t x = tile.left; x < tile.right; ++x) {
                    ++pixels;
                    bool isComposed = true, isKept = true;
                    for (int32_t p = 0; p < doc.Planes(); ++p) {
                        isComposed &= doc.Sample(x, y, p) == ExpectedSample(doc, x - filter.left, y - filter.top, p);
                        isKept &= doc.Sample(x, y, p) == original.Sample(x, y, p);
                    }
                    composed += isComposed;
                    kept += isKept;
                }
            }
            SCOPED_TRACE(testing::Message() << "tile " << row << ", " << column);
            EXPECT_TRUE(composed == pixels || kept == pixels) << composed << " composed, " << kept << " kept";
            changedTiles += composed == pixels && kept != pixels;
        }
    }
    EXPECT_EQ(changedTiles, 2);
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            if (Region{filter}.Contains(x, y)) continue;
            for (int32_t p = 0; p < doc.Planes(); ++p) ASSERT_EQ(doc.Sample(x, y, p), original.Sample(x, y, p));
        }
    }

    // Nothing of the run is left behind.
    PluginData* data = Data(host);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->sourceImage.tileTable, nullptr);
    EXPECT_EQ(data->rowBuffer, nullptr);
    ParameterBlock* parameters = Parameters(host);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->opacityMask, nullptr);
    EXPECT_EQ(parameters->fillFieldX, nullptr);
    EXPECT_EQ(parameters->fillFieldY, nullptr);
}

}  // namespace
