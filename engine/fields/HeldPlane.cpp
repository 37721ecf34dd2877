#include "engine/fields/HeldPlane.h"

#include <algorithm>
#include <cstring>

#include "engine/jobs/BandWorkers.h"
#include "engine/pyramid/PixelAccess.h"
#include "platform/MemoryRoutines.h"

namespace {

// Every frame pixel of the level free.
void FreeFrame(HeldPlane* plane, int32_t level) {
    const int32_t width = plane->levelWidth[level];
    const int32_t height = plane->levelHeight[level];
    std::memset(HeldRow(plane, level, 0), 0, static_cast<size_t>(width));
    std::memset(HeldRow(plane, level, height - 1), 0, static_cast<size_t>(width));
    for (int32_t y = 1; y < height - 1; ++y) {
        uint8_t* row = HeldRow(plane, level, y);
        row[0] = 0;
        row[width - 1] = 0;
    }
}

}  // namespace

HeldPlane* CreateHeldPlane(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > INT32_MAX - 2 || height > INT32_MAX - 2) return nullptr;
    // The geometry of a framed plane of that size, without its pixels.
    ImagePyramid geometry{};
    geometry.framed = 1;
    ComputeLevelGeometry(&geometry, width, height, 4);
    auto* plane = static_cast<HeldPlane*>(AllocPlain(sizeof(HeldPlane)));
    if (!plane) return nullptr;
    std::memset(plane, 0, sizeof(HeldPlane));
    plane->lastLevel = geometry.lastLevel;
    for (int32_t k = 0; k <= geometry.lastLevel; ++k) {
        plane->levelWidth[k] = geometry.levelWidth[k];
        plane->levelHeight[k] = geometry.levelHeight[k];
        const size_t bytes = static_cast<size_t>(plane->levelWidth[k]) * static_cast<size_t>(plane->levelHeight[k]);
        plane->levels[k] = static_cast<uint8_t*>(AllocPlain(bytes));
        if (!plane->levels[k]) {
            DestroyHeldPlane(&plane);
            return nullptr;
        }
        std::memset(plane->levels[k], 0, bytes);
    }
    return plane;
}

void DestroyHeldPlane(HeldPlane** plane) {
    if (!plane || !*plane) return;
    for (uint8_t*& level : (*plane)->levels) FreeAndClear(&level);
    FreeAndClear(plane);
}

uint8_t HeldAtClamped(const HeldPlane* plane, int32_t x, int32_t y, int32_t level) {
    x = std::clamp(x, 0, plane->levelWidth[level] - 1);
    y = std::clamp(y, 0, plane->levelHeight[level] - 1);
    return HeldRow(plane, level, y)[x];
}

HeldPlane* HeldPlaneFrom(const ImagePyramid* mask) {
    if (!mask || !mask->tileTable || !mask->framed) return nullptr;
    const int32_t width = mask->levelWidth[0];
    const int32_t height = mask->levelHeight[0];
    HeldPlane* plane = CreateHeldPlane(width - 2, height - 2);
    if (!plane) return nullptr;
    auto rows = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* out = HeldRow(plane, 0, y);
            for (int32_t x = 0; x < width; ++x) out[x] = GetFloatUnchecked(x, y, mask, 0) != 0.0f ? 1 : 0;
        }
    };
    RunRowBandsOnce(0, height, width, rows);
    return plane;
}

void BuildHeldLevels(HeldPlane* held, ImagePyramid* values, bool weighted, BorderMode valueBorderMode) {
    if (!HeldPlaneHasLevel(held, 0)) return;
    if (weighted && (!values || !values->tileTable)) return;  // nothing to hold: nothing built
    if (!weighted) BuildScaledLevels(values, 0, ReduceKind::ReduceKindMean, valueBorderMode);
    const bool withValues = weighted;
    for (int32_t level = 0; level < held->lastLevel; ++level) {
        if (withValues) FillFrameAtLevel(valueBorderMode, values, level);
        FreeFrame(held, level);
        VRect rect{0, 0, held->levelHeight[level + 1], held->levelWidth[level + 1]};
        ReduceHeldLevel(held, withValues ? values : nullptr, level, &rect);
        if (withValues) FillFrameAtLevel(valueBorderMode, values, level + 1);
        FreeFrame(held, level + 1);
    }
}
