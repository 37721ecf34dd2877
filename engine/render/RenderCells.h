// Render cells and render contexts: the records a render job works in, the corner grid of a
// job's tile, and the services the editions' corner hooks build their cells with.
//
// Coordinates: a render job works in the working rectangle's pixel grid, (0, 0) at its
// top-left pixel. Pixel (x, y) covers the unit square between the grid corners (x - 1, y - 1)
// and (x, y); a corner is named after the pixel whose lower-right corner it is. A tile's grid
// holds one RenderCell for every corner of its pixels, so each pixel's rendered colour can be
// kept in the cell at its lower-right corner, where the write-back takes it from.
#pragma once

#include <cstdint>

#include "engine/sampling/AnisotropicSampler.h"

struct ImagePyramid;
enum class TapEdgeMode : int32_t;  // engine/pyramid/ImagePyramid.h
struct JobRecord;
struct PixelEvaluation;

enum CellKind : int32_t {
    CellKindMarker = -5,   // drawn in CellBackgroundColour; no edition sets it
    CellKindDefault = -7,
};

enum CellState : int32_t {
    CellStateUnmapped = 0,
    CellStateMapped = 2,   // the edition's corner mapping has set the source position
};

// One corner of a render tile's pixel grid. An edition may keep fields of its own between
// srcV and ownU; the renderer neither reads nor clears them.
struct RenderCell {
    float srcU;              // source position in normalised texture coordinates; -1: none
    float srcV;
    uint32_t cellReservedA;  // cleared when the cell is set up; copied into the sampler state
    uint32_t cellReservedB;
    float ownU;              // the corner's own position in normalised texture coordinates
    float ownV;
    int32_t kind;            // CellKindDefault or CellKindMarker
    int32_t state;           // CellStateUnmapped or CellStateMapped
    int32_t outside;         // 1 when the source position lies outside [0, 1]
    uint8_t marker;          // set by IsMarkerCell
    float colour[4];         // red, green, blue, alpha of the pixel whose lower-right corner this is
};

// One per render job. The job reads the run's values only through these copies.
struct RenderContext {
    SamplerState samplerState;
    ImagePyramid* source;    // the run's source image
    void* rowBuffer;         // the run's row buffer; not read
    JobRecord* job;
    RenderCell* cells;       // the job's corner grid, cellStride x cellRows cells
    int32_t cellsUncleared;  // 1: the grid came uncleared, and the job clears it when it starts
    int32_t samplingFactor;  // copies of the run's values, taken when the job starts
    int32_t regionOffsetX;
    int32_t regionOffsetY;
};

// Corners whose keys are equal belong to the same region of the edition's mapping. In
// practice the key separates corners whose source lies inside [0, 1] from those outside.
int32_t CornerKey(const RenderCell& cell);
// Kind, state and outside all equal: the test that classifies corners and probes.
inline bool SameCornerRegion(const RenderCell& a, const RenderCell& b) {
    return a.kind == b.kind && a.state == b.state && a.outside == b.outside;
}

// ---- The cell grid of a job.

// Number of render contexts of a job: always 1.
int32_t RenderContextCount();
// Gives each of the job's contexts a zero-filled cell grid for the job's tile and sets the
// job's grid size. False when a grid cannot be allocated (the job must not run then).
bool AllocRenderCells(JobRecord* job, int32_t contextCount);
// The same, the grids left uncleared and marked so: the job runner allocates them on the
// host's thread and the job clears them on its worker (ClearHandedOverCells) before any use.
bool AllocRenderCellsUncleared(JobRecord* job, int32_t contextCount);
// Zero-fills every grid of the job's contexts that came uncleared, once.
void ClearHandedOverCells(JobRecord* job);
// Releases every grid that exists and clears its pointer.
void FreeRenderCells(RenderContext* contexts, int32_t contextCount);
// The cell of corner (x, y) in the context's grid; null when the corner lies outside it.
RenderCell* CellAt(const RenderContext* context, int32_t x, int32_t y);

// ---- Renderer services for the editions' corner hooks.

// Where the working rectangle's corners lie in an image: the run's sampling factor and region
// offsets, and the image whose texture coordinates they map to. A job builds it once from its
// first render context (RegionMappingOf) and hands it to every corner it maps.
struct RegionMapping {
    int32_t samplingFactor;
    int32_t offsetX;
    int32_t offsetY;
    const ImagePyramid* image;
};

// The context's sampling factor and region offsets onto the image.
RegionMapping RegionMappingOf(const RenderContext& context, const ImagePyramid* image);

// A position in corner coordinates to normalised texture coordinates of the mapping's image:
// corner x maps to the right-hand edge of image column x * samplingFactor + offsetX.
void MapPixelToTexture(float x, float y, const RegionMapping& mapping, float* u, float* v);
// A fresh cell at its own position (u, v): no source, default kind, not mapped. The colour
// is left as it is.
void InitRenderCell(RenderCell* cell, float u, float v);
// outside := 1 when the source position lies outside the closed interval [0, 1].
void MarkCellOutside(RenderCell* cell);
// True, and marker := 1, for a marker cell; otherwise false and marker := 0.
bool IsMarkerCell(RenderCell* cell);
// Opaque magenta for a marker cell, else transparent black.
void CellBackgroundColour(const RenderCell* cell, const RenderContext* context, float colour[4]);
// The midpoint of two coordinates, -1 standing for a missing one; under any tap-edge mode but
// clamping, a pair more than half the image apart meets across the edge (folded back into [0, 1)).
float WrapMidpoint(float a, float b, TapEdgeMode wrap);
// As WrapMidpoint, wrapping only when taps wrap both ways, and without the fold.
float WrapMidpointSimple(float a, float b, TapEdgeMode wrap);

// The part of an edition's corner sampling that every edition shares: copies the pixel's
// lower-right cell into the scratch cell and its reserved words (crosswise) into the sampler
// state, sets the state's corner flag and clears forceIsotropic. For a marker cell it writes
// the background colour into the evaluation and returns false: no sample is to be taken.
bool BeginCornerSample(int32_t x, int32_t y, RenderContext* context, PixelEvaluation* evaluation,
                       RenderCell* scratch, int32_t flag);
