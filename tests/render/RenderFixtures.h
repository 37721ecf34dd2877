// Shared pieces of the render tests: images, render jobs built by hand for one tile of a
// region, and a reshapeable corner mapping of the identity edition.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "editions/identity/IdentityTestSeams.h"
#include "engine/ImagePyramid.h"
#include "engine/PixelAccess.h"
#include "engine/RenderCells.h"
#include "engine/TilePlan.h"
#include "shell/MemoryRoutines.h"

namespace render_test {

// A float RGBA image whose pixel (x, y) is colour(x, y).
inline ImagePyramid* MakeImage(int32_t w, int32_t h, const std::function<void(int, int, float*)>& colour,
                               int32_t pixelType = PixelTypeRgbaFloat) {
    ImagePyramid* image = CreateImagePyramid(w, h, pixelType, TapEdgeClamp, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c[4];
            colour(x, y, c);
            SetPixelRGBA(x, y, image, 0, c);
        }
    return image;
}

// A render job for job `index` of `region` cut into 128 x 128 tiles, with its cell grid.
struct TileJob {
    JobRecord* record = nullptr;

    TileJob(const VRect& region, int32_t index, ImagePyramid* source) {
        record = static_cast<JobRecord*>(AllocPlain(sizeof(JobRecord)));
        std::memset(record, 0, sizeof(JobRecord));
        InitTilePlan(&record->jobTemplate.plan, region, TilePlanTiles);
        record->jobTemplate.plan.jobIndex = index;
        ComputeJobTile(&record->jobTemplate.plan);
        record->kind = 2;
        record->source = source;
        record->contexts = static_cast<RenderContext*>(AllocPlain(sizeof(RenderContext)));
        std::memset(record->contexts, 0, sizeof(RenderContext));
        record->contextCount = 1;
        EXPECT_TRUE(AllocRenderCells(record, 1));
    }
    ~TileJob() { FreeJob(record); }
    TileJob(const TileJob&) = delete;
    TileJob& operator=(const TileJob&) = delete;

    RenderContext* Context() { return &record->contexts[0]; }
    const VRect& Tile() const { return record->jobTemplate.plan.jobTile; }
    RenderCell* Cell(int32_t x, int32_t y) { return CellAt(Context(), x, y); }
};

// The identity mapping, reshaped cell by cell by `reshape` while an instance lives.
struct MappingOverride {
    static std::function<void(float, float, RenderCell*)>& Reshape() {
        static std::function<void(float, float, RenderCell*)> reshape;
        return reshape;
    }
    static void Call(float x, float y, RenderCell* cell) {
        if (Reshape()) Reshape()(x, y, cell);
    }
    explicit MappingOverride(std::function<void(float, float, RenderCell*)> reshape) {
        Reshape() = std::move(reshape);
        SetCornerMappingOverride(&Call);
    }
    ~MappingOverride() {
        SetCornerMappingOverride(nullptr);
        Reshape() = nullptr;
    }
};

// Every sample's colour, seen (and possibly changed) by `adjust` while an instance lives.
struct ColourOverride {
    static std::function<void(int32_t, int32_t, float*)>& Adjust() {
        static std::function<void(int32_t, int32_t, float*)> adjust;
        return adjust;
    }
    static void Call(int32_t x, int32_t y, float* colour) {
        if (Adjust()) Adjust()(x, y, colour);
    }
    explicit ColourOverride(std::function<void(int32_t, int32_t, float*)> adjust) {
        Adjust() = std::move(adjust);
        SetSampleColourOverride(&Call);
    }
    ~ColourOverride() {
        SetSampleColourOverride(nullptr);
        Adjust() = nullptr;
    }
};

}  // namespace render_test
