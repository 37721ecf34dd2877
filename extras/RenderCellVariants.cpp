#include "extras/RenderCellVariants.h"

#include "engine/jobs/TilePlan.h"
#include "engine/render/RenderCells.h"
#include "extras/PreviewReaders.h"
#include "shell/OutputComposition.h"

namespace {

// Every pixel of the job's tile with a cell, rows outer; 32-bit counters, so tiles beyond row
// 32,767 end.
template <typename ColourOf>
void FillTileCells(JobRecord* job, ColourOf colourOf) {
    if (!job || !job->contexts) return;
    RenderContext* context = &job->contexts[0];
    const VRect& tile = job->jobTemplate.plan.jobTile;
    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        for (int32_t x = tile.left; x < tile.right; ++x) {
            RenderCell* cell = CellAt(context, x, y);
            if (!cell) continue;
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            colourOf(x, y, colour);
            for (int i = 0; i < 4; ++i) cell->colour[i] = colour[i];
        }
    }
}

}  // namespace

void InitRenderCellAt(float x, float y, const RegionMapping& mapping, const void* /*ignored*/, RenderCell* cell) {
    float u = 0.0f, v = 0.0f;
    MapPixelToTexture(x, y, mapping, &u, &v);
    InitRenderCell(cell, u, v);
    cell->kind = CellKindMarker;
    cell->outside = 1;
}

void InitCellGridRect(int32_t top, int32_t left, int32_t bottom, int32_t right, JobRecord* job,
                      RenderContext* context) {
    const RegionMapping mapping = RegionMappingOf(*context, job->source);
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            RenderCell* cell = CellAt(context, x, y);
            if (!cell) continue;
            InitRenderCellAt(static_cast<float>(x), static_cast<float>(y), mapping, nullptr, cell);
        }
    }
}

void FillCellColoursFromSource(JobRecord* job) {
    if (!job) return;
    FillPixelFormat(&job->jobTemplate.pixelFormat);
    const JobTemplate* jobTemplate = &job->jobTemplate;
    FillTileCells(job, [jobTemplate](int32_t x, int32_t y, float* colour) { ReadSourcePixel(x, y, colour, jobTemplate); });
}

void FillCellColoursFromPreview(JobRecord* job, const PreviewBuffer* buffer) {
    FillTileCells(job, [buffer](int32_t x, int32_t y, float* colour) { ReadPreviewPixel(x, y, colour, buffer); });
}

void GetRenderCellCopy(RenderCell* out, int32_t x, int32_t y, const RenderContext* context) {
    const RenderCell* cell = CellAt(context, x, y);
    if (!cell) {
        InitRenderCell(out, 0.0f, 0.0f);
        return;
    }
    float colour[4];
    for (int i = 0; i < 4; ++i) colour[i] = out->colour[i];
    *out = *cell;
    for (int i = 0; i < 4; ++i) out->colour[i] = colour[i];
}

void ClearCellGridPointers(RenderContext* contexts, int32_t n) {
    if (!contexts) return;
    for (int32_t i = 0; i < n; ++i) contexts[i].cells = nullptr;
}
