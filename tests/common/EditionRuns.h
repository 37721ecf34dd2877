// Whole runs of an edition's module through our host, and the checks every edition's run
// must pass: selected pixels opaque and in range, the rest untouched; an all-transparent
// layer opaque black; a layer without transparency close to itself.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "host/FilterHost.h"
#include "shell/RunState.h"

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

}  // namespace host_test
