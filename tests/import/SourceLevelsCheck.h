// The source pyramid that a module holds in its PluginData block, read from the host's side
// (natively and in the Windows test programs): level 0 against the layer, every coarser level
// against the reduction of the level before it.
#pragma once

#include <cstdint>
#include <string>

#include "host/HostDocument.h"
#include "shell/RunState.h"
#include "tests/engine/pyramid/ReferenceReduction.h"

// A layer whose samples tell their pixel and plane apart; 32-bit samples run past 1.0.
inline double PatternSample(int32_t x, int32_t y, int32_t p, int32_t depth) {
    const int32_t v = (x * 7 + y * 13 + p * 61) % 251;
    return depth == 32 ? v / 100.0 : depth == 16 ? v * 130 : v;
}

inline HostDocument PatternLayer(int32_t w, int32_t h, bool rgb, int32_t depth) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < doc.Planes(); ++p) doc.SetSample(x, y, p, PatternSample(x, y, p, depth));
    return doc;
}

// The module's PluginData block, kept in the host's data slot (null before the first call).
inline PluginData* ModuleData(intptr_t dataSlot) {
    Handle h = reinterpret_cast<Handle>(dataSlot);
    return h ? reinterpret_cast<PluginData*>(*h) : nullptr;
}

// Empty when the image holds the whole layer (which has editable transparency) with every
// level built; else what differs.
inline std::string SourceMismatch(const ImagePyramid& image, const HostDocument& doc) {
    if (!image.tileTable) return "the source image has no pixels";
    if (image.buildState != PyramidState::PyramidStateBuilt) {
        return "build state " + std::to_string(static_cast<int32_t>(image.buildState));
    }
    if (image.levelWidth[0] != doc.width || image.levelHeight[0] != doc.height) return "level 0 is not the layer's size";
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            const double r = doc.Sample(x, y, 0);
            const double expected[4] = {r, doc.rgb ? doc.Sample(x, y, 1) : r, doc.rgb ? doc.Sample(x, y, 2) : r,
                                        doc.Sample(x, y, doc.AlphaPlane())};
            const std::vector<double> got = Channels(&image, x, y, 0);
            for (int c = 0; c < 4; ++c)
                if (static_cast<float>(got[c]) != static_cast<float>(expected[c]))
                    return "level 0 pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    for (int32_t level = 0; level < image.lastLevel; ++level) {
        const std::string mismatch = LevelReductionMismatch(&image, level);
        if (!mismatch.empty()) return mismatch;
    }
    return "";
}
