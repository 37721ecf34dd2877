// Shared pieces of the supersampling tests: a render job for one small tile whose corner
// mapping a test lays out region by region, and a record of every position mapped.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "RenderFixtures.h"
#include "engine/render/PixelEvaluation.h"
#include "engine/render/RenderCells.h"
#include "engine/render/SuperSampling.h"
#include "engine/render/TileRenderJob.h"

namespace supersampling_test {

using render_test::MakeImage;
using render_test::MappingOverride;
using render_test::TileJob;

using Position = std::pair<float, float>;

// Gives a mapped cell the source (sourceX, sourceY), in corner coordinates of the image, and
// the kind that tells its region apart.
inline void SetSource(RenderCell* cell, float sourceX, float sourceY, const ImagePyramid* image, int32_t kind) {
    MapPixelToTexture(sourceX, sourceY, RegionMapping{1, 0, 0, image}, &cell->srcU, &cell->srcV);
    cell->kind = kind;
    MarkCellOutside(cell);
}

// A job over one tile at the region's origin; `layout` reshapes every mapped cell, and every
// position the job maps is recorded.
struct MappedTile {
    ImagePyramid* image;
    std::function<void(float, float, RenderCell*)> layout = [](float, float, RenderCell*) {};
    std::vector<Position> mapped;
    MappingOverride mapping{[this](float x, float y, RenderCell* cell) {
        mapped.emplace_back(x, y);
        layout(x, y, cell);
    }};
    TileJob job;

    MappedTile(ImagePyramid* source, int32_t width, int32_t height)
        : image(source), job(VRect{0, 0, height, width}, 0, source) {}

    RenderContext* Context() { return job.Context(); }
    JobRecord* Record() { return job.record; }

    // Sets the context up and maps the tile's corner grid, then forgets those mappings.
    void MapGrid() {
        InitRenderContext(Context(), Record());
        MapCornerGrid(Context(), Record());
        mapped.clear();
    }
};

inline void ExpectColourNear(const float* got, const float* want, float tolerance) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

}  // namespace supersampling_test
