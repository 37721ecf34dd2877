#include "extras/FlowFields.h"

#include <algorithm>
#include <cmath>

#include "editions/f/MirrorFill.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "extras/ScalarRoutines.h"

namespace {

constexpr float Known = 1.0f;
constexpr float Reached = 0.75f;     // reached in this ring, known once the ring is done
constexpr float NoDirection = 0.25f; // known neighbours whose directions cancel
constexpr float NoSide = 0.125f;     // neither side across the direction is known

// The pixel under a position (floor), saturating: a position that is not a number reads
// pixel 0 and one far outside the nearest edge pixel.
int32_t PixelOf(float v) { return TruncSaturated(std::floor(v)); }

float MaskAt(const ImagePyramid* m, float x, float y) { return GetFloat(PixelOf(x), PixelOf(y), m, 0); }

float Bilinear(const ImagePyramid* image, float x, float y) {
    return image && image->tileTable ? SampleFloatBilinear(x, y, image, 0) : 0.0f;
}

int32_t WalkSteps(const ImagePyramid* m) { return std::max(m->levelWidth[0], m->levelHeight[0]) / 2; }

// Up to `steps` steps along (V, -U) from (*x, *y), stopping on the mask.
void Walk(float* x, float* y, int32_t steps, const ImagePyramid* m, const ImagePyramid* u, const ImagePyramid* v) {
    for (int32_t i = 0; i < steps; ++i) {
        const float a = Bilinear(u, *x, *y);
        const float b = Bilinear(v, *x, *y);
        *x = *x + b;
        *y = *y - a;
        if (MaskAt(m, *x, *y) > 0.5f) return;
    }
}

}  // namespace

void PropagateFlowFront(ImagePyramid* m, ImagePyramid* x, ImagePyramid* y, ImagePyramid* o) {
    if (!m || !m->tileTable || !x || !y) return;
    if (o && o->tileTable) FillLevel(o, 0, 0.0f);
    const int32_t w = m->levelWidth[0];
    const int32_t h = m->levelHeight[0];
    if (w > 4 && h > 4) {
        for (int32_t j = 2; j <= h - 3; ++j) {
            for (int32_t i = 2; i <= w - 3; ++i) {
                if (GetFloat(i, j, m, 0) == Known) continue;
                SetFloat(i, j, m, 0, Reached);
                float sx = 0.0f;
                float sy = 0.0f;
                const int32_t neighbours[4][2] = {{i, j - 1}, {i - 1, j}, {i + 1, j}, {i, j + 1}};
                for (const auto& n : neighbours) {
                    if (GetFloat(n[0], n[1], m, 0) != Known) continue;
                    sx += GetFloat(n[0], n[1], x, 0);
                    sy += GetFloat(n[0], n[1], y, 0);
                }
                if (sx == 0.0f && sy == 0.0f) {
                    SetFloat(i, j, m, 0, NoDirection);
                    continue;
                }
                if (o) SetFloat(i, j, o, 0, 1.0f);
                // Across the summed direction, to either side.
                const float length = std::sqrt(sx * sx + sy * sy);
                const float dx = sy / length;
                const float dy = -sx / length;
                const float cx = static_cast<float>(i) + 0.5f;
                const float cy = static_cast<float>(j) + 0.5f;
                if (MaskAt(m, cx + dx, cy + dy) == Known) {
                    SetFloat(i, j, x, 0, sx);
                    SetFloat(i, j, y, 0, sy);
                } else if (MaskAt(m, cx - dx, cy - dy) == Known) {
                    SetFloat(i, j, x, 0, -sx);
                    SetFloat(i, j, y, 0, -sy);
                } else {
                    SetFloat(i, j, x, 0, 0.0f);
                    SetFloat(i, j, y, 0, 0.0f);
                    SetFloat(i, j, m, 0, NoSide);
                }
            }
        }
    }
    // The ring just reached becomes the known front; everything else is forgotten.
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            if (GetFloat(i, j, m, 0) == Reached) {
                SetFloat(i, j, m, 0, Known);
            } else {
                SetFloat(i, j, m, 0, 0.0f);
                SetFloat(i, j, x, 0, 0.0f);
                SetFloat(i, j, y, 0, 0.0f);
            }
        }
    }
}

bool TraceFlowToMask(float x0, float y0, float* outX, float* outY, const ImagePyramid* m, const ImagePyramid* u,
                     const ImagePyramid* v) {
    float x = x0;
    float y = y0;
    bool walked = false;
    if (m && !(MaskAt(m, x0, y0) > 0.5f)) {
        Walk(&x, &y, WalkSteps(m), m, u, v);
        walked = true;
    }
    if (outX) *outX = x;
    if (outY) *outY = y;
    return walked;
}

void BuildFlowDirectionField(const ImagePyramid* m, const ImagePyramid* u, const ImagePyramid* v,
                             ImagePyramid* outX, ImagePyramid* outY) {
    if (!m || !outX || !outY) return;
    const int32_t steps = WalkSteps(m);
    for (int32_t j = 0; j < m->levelHeight[0]; ++j) {
        for (int32_t i = 0; i < m->levelWidth[0]; ++i) {
            float x = static_cast<float>(i);
            float y = static_cast<float>(j);
            if (!(GetFloat(i, j, m, 0) > 0.5f)) Walk(&x, &y, steps, m, u, v);
            double ux = 0.0;
            double uy = 0.0;
            Normalize2(Bilinear(u, x, y), Bilinear(v, x, y), &ux, &uy);
            // A walk that ends where the field has no direction (or none that is a number)
            // gets the same direction as a zero vector does in NormalizeVectorField.
            if (std::isnan(ux) || std::isnan(uy)) {
                ux = -1.0;
                uy = 0.0;
            }
            SetFloat(i, j, outX, 0, static_cast<float>(ux));
            SetFloat(i, j, outY, 0, static_cast<float>(uy));
        }
    }
}
