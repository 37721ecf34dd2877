#include "extras/ColourSobelField.h"

#include <cstdint>

#include "editions/e/FillAnalysis.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

void ClearLevel0(ImagePyramid* image) {
    if (image->tileTable) FillLevel(image, 0, 0.0f);
}

}  // namespace

void ColourSobelField(const ImagePyramid* source, ImagePyramid* m, ImagePyramid* gx, ImagePyramid* gy) {
    if (!source || !m || !gx || !gy) return;
    ClearLevel0(gx);
    ClearLevel0(gy);
    ClearLevel0(m);
    if (!source->tileTable) return;
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    for (int32_t y = 2; y < h; ++y) {
        for (int32_t x = 2; x < w; ++x) {
            // p[j][i]: window pixel (x - 2 + i, y - 2 + j); the centre is never read.
            float p[3][3][4] = {};
            bool opaque = true;
            for (int32_t j = 0; j < 3 && opaque; ++j) {
                for (int32_t i = 0; i < 3; ++i) {
                    if (i == 1 && j == 1) continue;
                    GetPixelRGBA(x - 2 + i, y - 2 + j, source, 0, p[j][i]);
                    if (!(static_cast<double>(p[j][i][3]) >= AlphaThresholdOpaque)) {
                        opaque = false;
                        break;
                    }
                }
            }
            if (!opaque) continue;
            float sx[3];
            float sy[3];
            for (int32_t c = 0; c < 3; ++c) {
                sx[c] = -p[0][0][c] + p[0][2][c] - 2.0f * p[1][0][c] + 2.0f * p[1][2][c] - p[2][0][c] + p[2][2][c];
                sy[c] = -p[0][0][c] - 2.0f * p[0][1][c] - p[0][2][c] + p[2][0][c] + 2.0f * p[2][1][c] + p[2][2][c];
            }
            // Green, red, blue.
            SetFloat(x, y, m, 0, 1.0f);
            SetFloat(x, y, gx, 0, sx[1] + sx[0] + sx[2]);
            SetFloat(x, y, gy, 0, sy[1] + sy[0] + sy[2]);
        }
    }
}
