// Walks from the boundary pixels of the opaque region up the level function to the ridges
// of the transparent areas; their displacements are what the fill stretches the layer by.
#include <algorithm>
#include <cmath>

#include "editions/e/FillAnalysis.h"
#include "engine/fields/FrameOperators.h"
#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PixelAccess.h"
#include "engine/pyramid/PyramidBuild.h"
#include "platform/MemoryRoutines.h"

namespace {

// floor(v) as a pixel index for a clamped read; positions far outside (or not numbers)
// read the edge like any other position beyond it.
int32_t FloorIndex(float v) {
    constexpr float limit = 1073741824.0f;
    const float f = std::floor(v);
    if (!(f == f)) return 0;
    if (f >= limit) return static_cast<int32_t>(limit);
    if (f <= -limit) return -static_cast<int32_t>(limit);
    return static_cast<int32_t>(f);
}

bool OnRidge(const ImagePyramid* ridges, float x, float y) {
    return GetFloat(FloorIndex(x), FloorIndex(y), ridges, 0) > 0.5f;
}

}  // namespace

Vec2 LevelGradientDirection(const ImagePyramid* levelFunction, float x, float y, int32_t level) {
    const float right = static_cast<float>(static_cast<double>(x) + 1.0);
    const float left = static_cast<float>(static_cast<double>(x) - 1.0);
    const float below = static_cast<float>(static_cast<double>(y) + 1.0);
    const float above = static_cast<float>(static_cast<double>(y) - 1.0);
    const float gx = SampleFloatBilinear(right, y, levelFunction, level) - SampleFloatBilinear(left, y, levelFunction, level);
    const float gy = SampleFloatBilinear(x, below, levelFunction, level) - SampleFloatBilinear(x, above, levelFunction, level);
    return UnitVectorBetween(Vec2{0.0, 0.0}, Vec2{gx, gy});
}

void WalkToRidge(float x, float y, float* endX, float* endY, const ImagePyramid* levelFunction,
                 const ImagePyramid* ridges) {
    *endX = x;
    *endY = y;
    if (OnRidge(ridges, x, y)) return;
    const int32_t steps = std::max(levelFunction->levelWidth[0], levelFunction->levelHeight[0]) / 2;
    float value = SampleFloatBilinear(x, y, levelFunction, 0);
    for (int32_t i = 0; i < steps; ++i) {
        const Vec2 g = LevelGradientDirection(levelFunction, x, y, 0);
        const float nextX = static_cast<float>(static_cast<double>(x) + g.x);
        const float nextY = static_cast<float>(static_cast<double>(y) + g.y);
        if (OnRidge(ridges, nextX, nextY)) {
            *endX = nextX;
            *endY = nextY;
            return;
        }
        const float next = SampleFloatBilinear(nextX, nextY, levelFunction, 0);
        if (value >= next) {
            // The function stopped rising: end where this step began.
            *endX = static_cast<float>(static_cast<double>(nextX) - g.x);
            *endY = static_cast<float>(static_cast<double>(nextY) - g.y);
            return;
        }
        value = next;
        x = nextX;
        y = nextY;
    }
    *endX = x;
    *endY = y;
}

void ComputeRidgeDisplacements(ImagePyramid* shiftX, ImagePyramid* shiftY, const ImagePyramid* levelFunction,
                               const ImagePyramid* ridges, ImagePyramid* seeds, const LayerOpacity& opacity,
                               bool shiftsZero) {
    if (!shiftsZero) {
        FillLevel(shiftX, 0, 0.0f);
        FillLevel(shiftY, 0, 0.0f);
    }
    const int32_t w = shiftX->levelWidth[0] - 2;
    const int32_t h = shiftX->levelHeight[0] - 2;
    // The walks only read the level function and the ridges; each row writes its own pixels.
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            for (int32_t x = 1; x <= w; ++x) {
                if (GetFloat(x, y, seeds, 0) == 1.0f) {
                    float endX, endY;
                    WalkToRidge(static_cast<float>(x), static_cast<float>(y), &endX, &endY, levelFunction, ridges);
                    SetFloat(x, y, shiftX, 0, endX - static_cast<float>(x));
                    SetFloat(x, y, shiftY, 0, endY - static_cast<float>(y));
                } else if ((x == 1 || y == 1 || x == w || y == h) && IsOpaqueAt(opacity, x - 1, y - 1)) {
                    // The opaque part of the layer's edge stays in place.
                    SetFloat(x, y, seeds, 0, 1.0f);
                    SetFloat(x, y, shiftX, 0, 0.0f);
                    SetFloat(x, y, shiftY, 0, 0.0f);
                }
            }
        }
    };
    // A walk costs up to half the plane's side in steps: rows are worth cutting early.
    RunRowBandsOnce(1, h + 1, 64 * static_cast<int64_t>(w), rows);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, shiftX, 0);
    FillFrameAtLevel(BorderMode::BorderModeReplicate, shiftY, 0);
}

void ComputeRidgeDisplacements(ImagePyramid* shiftX, ImagePyramid* shiftY, const ImagePyramid* levelFunction,
                               const ImagePyramid* ridges, ImagePyramid* seeds, int32_t level,
                               const ImagePyramid* source) {
    LayerOpacity opacity = ReadLayerOpacity(source, level);
    ComputeRidgeDisplacements(shiftX, shiftY, levelFunction, ridges, seeds, opacity, false);
    FreeLayerOpacity(&opacity);
}

bool CollectRidgeShifts(const ImagePyramid* levelFunction, const ImagePyramid* ridges, ImagePyramid* seeds,
                        const LayerOpacity& opacity, RidgeShifts* walks) {
    *walks = RidgeShifts{nullptr, nullptr, 0};
    const int32_t planeH = seeds->levelHeight[0];
    const int32_t w = seeds->levelWidth[0] - 2;
    const int32_t h = planeH - 2;
    auto* rowStart = static_cast<int64_t*>(AllocPlain((static_cast<size_t>(planeH) + 1) * sizeof(int64_t)));
    if (!rowStart) return false;
    // Where each row's walks go: the seeds counted row by row.
    auto count = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            int64_t n = 0;
            for (int32_t x = 1; x <= w; ++x) n += GetFloat(x, y, seeds, 0) == 1.0f ? 1 : 0;
            rowStart[y + 1] = n;
        }
    };
    rowStart[0] = rowStart[1] = 0;
    rowStart[planeH] = 0;
    RunRowBandsOnce(1, h + 1, w, count);
    for (int32_t y = 1; y < planeH; ++y) rowStart[y + 1] += rowStart[y];
    const int64_t total = rowStart[planeH];
    RidgeShift* shifts = nullptr;
    if (total > 0) {
        shifts = static_cast<RidgeShift*>(AllocPlain(static_cast<size_t>(total) * sizeof(RidgeShift)));
        if (!shifts) {
            FreeAndClear(&rowStart);
            return false;
        }
    }
    // The walks only read the level function and the ridges; each row writes its own seeds
    // and its own shifts.
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            RidgeShift* out = shifts ? shifts + rowStart[y] : nullptr;
            for (int32_t x = 1; x <= w; ++x) {
                if (GetFloat(x, y, seeds, 0) == 1.0f) {
                    float endX, endY;
                    WalkToRidge(static_cast<float>(x), static_cast<float>(y), &endX, &endY, levelFunction, ridges);
                    *out++ = RidgeShift{x, endX - static_cast<float>(x), endY - static_cast<float>(y)};
                } else if ((x == 1 || y == 1 || x == w || y == h) && IsOpaqueAt(opacity, x - 1, y - 1)) {
                    // The opaque part of the layer's edge stays in place: held at 0.
                    SetFloat(x, y, seeds, 0, 1.0f);
                }
            }
        }
    };
    RunRowBandsOnce(1, h + 1, 64 * static_cast<int64_t>(w), rows);
    *walks = RidgeShifts{shifts, rowStart, planeH};
    return true;
}

void PlaceRidgeShifts(const RidgeShifts& walks, int32_t component, ImagePyramid* shift) {
    if (walks.shifts) {
        auto rows = [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y)
                for (int64_t i = walks.rowStart[y]; i < walks.rowStart[y + 1]; ++i) {
                    const RidgeShift& s = walks.shifts[i];
                    SetFloat(s.x, y, shift, 0, component == 0 ? s.dx : s.dy);
                }
        };
        RunRowBandsOnce(0, walks.rows, 64, rows);
    }
    FillFrameAtLevel(BorderMode::BorderModeReplicate, shift, 0);
}

void FreeRidgeShifts(RidgeShifts* walks) {
    FreeAndClear(&walks->shifts);
    FreeAndClear(&walks->rowStart);
    walks->rows = 0;
}
