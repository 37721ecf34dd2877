// Whole runs of an edition's module through our host, and the checks every edition's run
// must pass: selected pixels opaque and in range, the rest untouched, the fill images
// released; an all-transparent layer opaque black; a layer without transparency close to
// itself; a cancel during the render pass writes no further tile.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "host/FilterHost.h"
#include "shell/RunState.h"
#include "tests/common/SmoothLayer.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace host_test {

struct RunResult {
    HostDocument doc;
    int16_t result;
    ParameterBlock parameters{};  // as the host keeps it after the run
};

inline RunResult RunEdition(HostDocument doc, HostSettings settings = HostSettings{},
                            PluginEntryProc entry = &PluginMain) {
    RunResult run{std::move(doc), 0};
    FilterHost host(run.doc, settings);
    host.SetEntry(entry);
    run.result = host.RunFilter();
    if (Handle h = host.Record().parameters) run.parameters = *reinterpret_cast<ParameterBlock*>(*h);
    return run;
}

struct DepthCase {
    bool rgb;
    int32_t depth;
    bool masked = false;
};

inline std::string DepthName(const ::testing::TestParamInfo<DepthCase>& info) {
    return std::string(info.param.rgb ? "rgb" : "gray") + std::to_string(info.param.depth) +
           (info.param.masked ? "_masked" : "");
}

// RGB and gray layers at 8, 16 and 32 bits.
inline const DepthCase EveryDepth[] = {{true, 8}, {true, 16}, {true, 32}, {false, 8}, {false, 16}, {false, 32}};
// The same, and three of them with a selection.
inline const DepthCase EveryDepthAndSelections[] = {{true, 8},        {true, 16},        {true, 32},
                                                    {false, 8},       {false, 16},       {false, 32},
                                                    {true, 8, true},  {false, 16, true}, {true, 32, true}};

// A selection of 30 x 25 squares, every other one selected.
inline void SelectCheckerboard(HostDocument& doc) {
    doc.mask.assign(static_cast<size_t>(doc.width) * doc.height, 0);
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x)
            doc.mask[static_cast<size_t>(y) * doc.width + x] = (x / 30 + y / 25) % 2 == 0 ? 255 : 0;
}

// Every selected pixel opaque with its colour in range; with a selection, every other pixel
// exactly as it was.
inline void ExpectSelectedPixelsOpaque(const HostDocument& before, const HostDocument& doc, bool masked) {
    const double full = doc.FullScale();
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            if (masked && before.MaskAt(x, y) == 0) {
                for (int32_t p = 0; p < doc.Planes(); ++p)
                    ASSERT_EQ(doc.Sample(x, y, p), before.Sample(x, y, p)) << x << "," << y;
                continue;
            }
            // Float layers keep the resampling's last bit: 1 - 2^-24 is opaque too.
            ASSERT_NEAR(doc.Sample(x, y, doc.AlphaPlane()), full, doc.depth == 32 ? 1e-6 : 0.0) << x << "," << y;
            for (int32_t p = 0; p < doc.ColourPlanes(); ++p) {
                const double v = doc.Sample(x, y, p);
                ASSERT_TRUE(v >= 0.0 && v <= full) << x << "," << y;
            }
        }
}

inline void ExpectOpaqueBlack(const HostDocument& doc) {
    for (int32_t y = 0; y < doc.height; ++y)
        for (int32_t x = 0; x < doc.width; ++x) {
            ASSERT_EQ(doc.Sample(x, y, doc.AlphaPlane()), doc.FullScale()) << x << "," << y;
            for (int32_t p = 0; p < doc.ColourPlanes(); ++p) ASSERT_EQ(doc.Sample(x, y, p), 0.0) << x << "," << y;
        }
}

// The largest difference of any sample, as a fraction of full scale.
inline double WorstDeviation(const HostDocument& before, const HostDocument& after) {
    const double full = before.FullScale();
    double worst = 0.0;
    for (int32_t y = 0; y < before.height; ++y)
        for (int32_t x = 0; x < before.width; ++x)
            for (int32_t p = 0; p < before.Planes(); ++p)
                worst = std::fmax(worst, std::fabs(after.Sample(x, y, p) - before.Sample(x, y, p)) / full);
    return worst;
}


// The edition's fill images are gone from the kept block once the run is over.
inline void ExpectFillImagesReleased(const RunResult& run) {
    EXPECT_EQ(run.parameters.opacityMask, nullptr);
    EXPECT_EQ(run.parameters.fillFieldX, nullptr);
    EXPECT_EQ(run.parameters.fillFieldY, nullptr);
}

// A smooth picture under an object with holes, with the case's selection: every selected pixel
// comes out opaque and in range, every other as it was, and the fill images are released.
inline void ExpectObjectWithHolesFilled(const DepthCase& c) {
    HostDocument before = MakeSmoothLayer(150, 110, c.rgb, c.depth, {11.0, 7.0, 13.0}, &ObjectWithHoles);
    if (c.masked) SelectCheckerboard(before);
    const RunResult run = RunEdition(before);
    ASSERT_EQ(run.result, noErr);
    ExpectSelectedPixelsOpaque(before, run.doc, c.masked);
    ExpectFillImagesReleased(run);
}

// A layer without any opaque pixel: there is no colour to carry in.
inline void ExpectAllTransparentLayerOpaqueBlack(const DepthCase& c) {
    const RunResult run = RunEdition(
        MakeSmoothLayer(70, 50, c.rgb, c.depth, {11.0, 7.0, 13.0}, [](int32_t, int32_t, int32_t, int32_t) { return 0.0; }));
    ASSERT_EQ(run.result, noErr);
    ExpectOpaqueBlack(run.doc);
}

// A layer without transparent pixels: every pixel is resampled at its own place, which softens a
// smooth picture only a little.
inline void ExpectOpaqueLayerCloseToItself(const DepthCase& c) {
    const HostDocument before =
        MakeSmoothLayer(90, 60, c.rgb, c.depth, {11.0, 7.0, 13.0}, [](int32_t, int32_t, int32_t, int32_t) { return 1.0; });
    const RunResult run = RunEdition(before);
    ASSERT_EQ(run.result, noErr);
    EXPECT_LT(WorstDeviation(before, run.doc), 0.03);
}

// How often a whole run of the layer asks whether the user cancelled before its render pass
// begins; the pass asks once for each of its `renderTiles` finished jobs, last. -1 when the
// run fails.
inline int32_t AbortCallsBeforeRenderPass(const HostDocument& layer, int32_t renderTiles) {
    HostDocument doc = layer;
    FilterHost host(doc);
    host.SetEntry(&PluginMain);
    if (host.RunFilter() != noErr) return -1;
    return host.log.abortCalls - renderTiles;
}

// The 128 x 128 render tiles (row by row over the layer) in which any sample differs from
// the layer's; a tile is written whole, so every pixel of a changed tile must be opaque.
inline int32_t RenderTilesWritten(const HostDocument& before, const HostDocument& after) {
    const int32_t columns = (before.width + 127) / 128, rows = (before.height + 127) / 128;
    int32_t written = 0;
    for (int32_t t = 0; t < columns * rows; ++t) {
        const int32_t top = (t / columns) * 128, left = (t % columns) * 128;
        const int32_t bottom = std::min(top + 128, before.height), right = std::min(left + 128, before.width);
        int32_t changed = 0, opaque = 0, pixels = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x, ++pixels) {
                bool same = true;
                for (int32_t p = 0; p < before.Planes(); ++p) same &= after.Sample(x, y, p) == before.Sample(x, y, p);
                changed += same ? 0 : 1;
                opaque += after.Sample(x, y, after.AlphaPlane()) == after.FullScale() ? 1 : 0;
            }
        if (changed > 0) {
            EXPECT_EQ(opaque, pixels) << "tile " << t << " written only in part";
            ++written;
        }
    }
    return written;
}

}  // namespace host_test
