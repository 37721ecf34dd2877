// The inverse source maps: every triangle of the layer's pixel grid that touches the opaque
// region is moved by the displacement field, and every integer point it covers is given the
// undisplaced position it came from. Points no triangle covers take a neighbour's values.
#include <algorithm>
#include <cmath>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/FrameOperators.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

// The two triangles of the grid square whose top-left corner is a layer pixel, in the
// order they are rasterised; a later triangle overwrites an earlier one.
constexpr int32_t kLowerRightTriangle[3][2] = {{1, 0}, {1, 1}, {0, 1}};
constexpr int32_t kUpperLeftTriangle[3][2] = {{0, 0}, {1, 0}, {0, 1}};

}  // namespace

void RasteriseTriangle(int32_t x, int32_t y, const int32_t offsets[3][2], const ImagePyramid* source, int32_t level,
                       const ImagePyramid* displacementX, const ImagePyramid* displacementY, ImagePyramid* mapX,
                       ImagePyramid* mapY) {
    Vec2 corner[3];
    Vec2 moved[3];
    bool anyOpaque = false;
    for (int i = 0; i < 3; ++i) {
        const int32_t cx = x + offsets[i][0];
        const int32_t cy = y + offsets[i][1];
        corner[i] = Vec2{static_cast<double>(cx), static_cast<double>(cy)};
        const float mx = static_cast<float>(cx) + GetFloat(cx + 1, cy + 1, displacementX, 0);
        const float my = static_cast<float>(cy) + GetFloat(cx + 1, cy + 1, displacementY, 0);
        // A displacement that is not a number moves the triangle nowhere.
        if (!std::isfinite(mx) || !std::isfinite(my)) return;
        moved[i] = Vec2{mx, my};
        anyOpaque = anyOpaque || IsOpaquePixel(source, cx, cy, level);
    }
    if (!anyOpaque) return;
    const Vec2& a = moved[0];
    const Vec2& b = moved[1];
    const Vec2& c = moved[2];
    if ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x) == 0.0) return;  // no area

    // The integer points of the displaced bounding box; points beyond the map's level would
    // be dropped anyway.
    const float minX = static_cast<float>(std::min({a.x, b.x, c.x}));
    const float maxX = static_cast<float>(std::max({a.x, b.x, c.x}));
    const float minY = static_cast<float>(std::min({a.y, b.y, c.y}));
    const float maxY = static_cast<float>(std::max({a.y, b.y, c.y}));
    const float lastX = static_cast<float>(mapX->levelWidth[0] - 2);
    const float lastY = static_cast<float>(mapX->levelHeight[0] - 2);
    const float x0 = std::max(std::ceil(minX), -1.0f);
    const float x1 = std::min(std::floor(maxX), lastX);
    const float y0 = std::max(std::ceil(minY), -1.0f);
    const float y1 = std::min(std::floor(maxY), lastY);
    if (y0 > y1 || x0 > x1) return;

    for (int32_t qy = static_cast<int32_t>(y0); qy <= static_cast<int32_t>(y1); ++qy) {
        for (int32_t qx = static_cast<int32_t>(x0); qx <= static_cast<int32_t>(x1); ++qx) {
            double weights[3];
            if (!BarycentricWeights(Vec2{static_cast<double>(qx), static_cast<double>(qy)}, a, b, c, weights, true))
                continue;
            Vec2 from;
            InterpolateTriangle(&from, weights[1], weights[2], corner[0], corner[1], corner[2]);
            SetFloat(qx + 1, qy + 1, mapX, 0, static_cast<float>(from.x));
            SetFloat(qx + 1, qy + 1, mapY, 0, static_cast<float>(from.y));
        }
    }
}

HoleFillCount FillMapHoles(ImagePyramid* mapX, ImagePyramid* mapY) {
    HoleFillCount count{0, 0};
    const int32_t w = mapX->levelWidth[0];
    const int32_t h = mapX->levelHeight[0];
    const int32_t neighbours[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // up, right, down, left
    for (int32_t half = 0; half < 2; ++half) {
        for (int32_t y = 1; y < h - 1; ++y) {
            for (int32_t x = 1 + ((y & 1) ^ half); x < w - 1; x += 2) {
                if (GetFloatUnchecked(x, y, mapX, 0) != DistanceUnset) continue;
                ++count.met;
                for (const auto& n : neighbours) {
                    const float vx = GetFloatUnchecked(x + n[0], y + n[1], mapX, 0);
                    if (vx == DistanceUnset) continue;
                    SetFloatUnchecked(x, y, mapX, 0, vx);
                    SetFloatUnchecked(x, y, mapY, 0, GetFloatUnchecked(x + n[0], y + n[1], mapY, 0));
                    ++count.filled;
                    break;
                }
            }
        }
    }
    return count;
}

void RasteriseInverseMap(const ImagePyramid* source, const ImagePyramid* displacementX,
                         const ImagePyramid* displacementY, ImagePyramid* mapX, ImagePyramid* mapY) {
    FillLevel(mapX, 0, DistanceUnset);
    FillLevel(mapY, 0, DistanceUnset);
    const int32_t w = source->levelWidth[0];
    const int32_t h = source->levelHeight[0];
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            RasteriseTriangle(x, y, kLowerRightTriangle, source, 0, displacementX, displacementY, mapX, mapY);
            RasteriseTriangle(x, y, kUpperLeftTriangle, source, 0, displacementX, displacementY, mapX, mapY);
        }
    }
    while (FillMapHoles(mapX, mapY).filled > 0) {
    }
    FillFrameAtLevel(BorderModeReplicate, mapX, 0);
    FillFrameAtLevel(BorderModeReplicate, mapY, 0);
}
