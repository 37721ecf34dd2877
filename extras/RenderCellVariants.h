// Cell initialisers, cell-colour fillers and cell-grid utilities beside the tile renderer.
// Each touches only one render job's context and cell grid, and skips corners without a cell.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct JobRecord;
struct PreviewBuffer;
struct RenderCell;
struct RenderContext;
struct RegionMapping;

// A cell at its own position (MapPixelToTexture of (x, y) through the mapping) marked as a marker cell lying
// outside: no source, kind CellKindMarker, outside 1, not mapped. The colour is left.
void InitRenderCellAt(float x, float y, const RegionMapping& mapping, const void* ignored, RenderCell* cell);
// InitRenderCellAt for every corner of rows top .. bottom - 1 and columns left .. right - 1
// that has a cell, with the context's sampling factor and offsets and the job's source image.
void InitCellGridRect(int32_t top, int32_t left, int32_t bottom, int32_t right, JobRecord* job,
                      RenderContext* context);
// The colour of every pixel of the job's tile from the host's input pixel (the job's pixel
// format filled first), or from the preview buffer, into the pixel's cell.
void FillCellColoursFromSource(JobRecord* job);
void FillCellColoursFromPreview(JobRecord* job, const PreviewBuffer* buffer);
// A copy of the cell of corner (x, y) without its colour (the copy's colour is left); a cell
// initialised at own position (0, 0) where the corner has none.
void GetRenderCellCopy(RenderCell* out, int32_t x, int32_t y, const RenderContext* context);
// Forgets the cell grids of n contexts without freeing them.
void ClearCellGridPointers(RenderContext* contexts, int32_t n);
