// The 32-bit module's render context: the engine's RenderContext followed by the fields its
// Hilbert-order corner mapping and its filter-aspect conversions use. The engine's record is
// shared by every module and stays as it is; routines of this module that take the extended
// record hand `base` to the engine.
#pragma once

#include <cstdint>

#include "engine/render/RenderCells.h"

struct JobRecord;

// Side of the blocks the Hilbert-order mapping covers a tile with.
constexpr int32_t HilbertBlockSize = 32;
constexpr int32_t HilbertBlockCorners = HilbertBlockSize * HilbertBlockSize;

struct ExtendedRenderContext {
    RenderContext base;
    int32_t cornerOrder[HilbertBlockCorners][2];  // (bx, by) of a block's corners in visiting order
    uint8_t mirrorX;       // set: bx becomes 31 - bx
    uint8_t mirrorY;       // set: by becomes 31 - by
    double blockPhase;     // a per-block value in (-1, 1) for the mapping hook
    uint8_t mappingBusy;   // 1 while the grid is being mapped
    uint32_t positionHash; // X * 7607 XOR Y * 661 of the corner being mapped
    // The proportions of the filter rectangle stored at prepare.
    float filterWidth;
    float filterHeight;
    float filterAspect;    // height / width; 1.0 for an empty rectangle
    float invFilterWidth;  // 0 for an empty rectangle
    float invFilterHeight;
};

// The engine's set-up of the context for the job, then this module's fields: no mirroring, no
// phase, not mapping, and the filter proportions (ComputeRenderScales).
void InitRenderContext(ExtendedRenderContext* context, JobRecord* job);
// A second entry of the same set-up.
void InitRenderContextEntry(ExtendedRenderContext* context, JobRecord* job);
// The filter rectangle's proportions into the context; an empty side gives aspect 1.0 and
// reciprocals 0, never a division by zero.
void ComputeRenderScales(ExtendedRenderContext* context);
// Copies the whole record.
void CopyRenderContext(const ExtendedRenderContext* source, ExtendedRenderContext* destination);
// A fresh sampler state for the context, as its set-up gives it.
void ResetRenderSampling(RenderContext* context);
