// A smooth layer for whole runs through our host: three waves of colour under an opacity the
// test chooses; transparent pixels carry colour too, as layers do.
#pragma once

#include <cmath>
#include <cstdint>

#include "host/HostDocument.h"

namespace host_test {

// The waves' lengths in pixels (over 2 pi): red across, green down, blue along the diagonal.
struct Waves {
    double red, green, blue;
};

// Gray layers take 0.3 of the red wave and 0.7 of the green one.
inline HostDocument MakeSmoothLayer(int32_t w, int32_t h, bool rgb, int32_t depth, const Waves& waves,
                                    double (*opacity)(int32_t w, int32_t h, int32_t x, int32_t y)) {
    HostDocument doc = MakeHostDocument(w, h, rgb, depth);
    const double full = doc.FullScale();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double r = 0.5 + 0.4 * std::sin(x / waves.red), g = 0.5 + 0.4 * std::cos(y / waves.green);
            const double b = 0.5 + 0.3 * std::sin((x + y) / waves.blue);
            if (rgb) {
                doc.SetSample(x, y, 0, r * full);
                doc.SetSample(x, y, 1, g * full);
                doc.SetSample(x, y, 2, b * full);
            } else {
                doc.SetSample(x, y, 0, (0.3 * r + 0.7 * g) * full);
            }
            doc.SetSample(x, y, doc.AlphaPlane(), opacity(w, h, x, y) * full);
        }
    return doc;
}

// An opaque object with a hole, a soft rim and a scratch, transparent around it: the opacity of the
// whole-run tests of every edition.
inline double ObjectWithHoles(int32_t w, int32_t h, int32_t x, int32_t y) {
    const double px = x + 0.5, py = y + 0.5;
    const double e = std::hypot((px - w * 0.45) / (w * 0.38), (py - h * 0.5) / (h * 0.36));
    double a = std::fmin(1.0, std::fmax(0.0, (1.0 - e) * 10.0));
    if (std::hypot(px - w * 0.6, py - h * 0.43) < std::fmin(w, h) * 0.11) a = 0.0;
    if (std::fabs(px - 0.7 * py - w * 0.2) < 1.2) a = 0.0;
    return a;
}

}  // namespace host_test
