// The corner mapping of a render tile in another order: the corners of the tile (left - 1 ..
// right by top - 1 .. bottom, as the renderer's own mapping covers them) are visited block by
// block, 32 x 32 corners a block, and within a block along the Hilbert curve, so consecutive
// corners of a block are always neighbours. The same corners are mapped as by MapCornerGrid,
// each once, into the same cells.
#pragma once

#include <cstdint>

struct ExtendedRenderContext;
struct JobRecord;

// Called for every corner visited, with the context's blockPhase and positionHash set for it.
using HilbertCornerVisitor = void (*)(void* user, ExtendedRenderContext* context, JobRecord* job, int32_t x,
                                      int32_t y);

// cornerOrder[i] := the point of index i on the Hilbert curve of a 32 x 32 grid.
void FillCornerOrder(ExtendedRenderContext* context);
// Walks the job's corners in block and curve order (cornerOrder must be filled; the mirror
// flags turn each block over) and hands each to the visitor.
void VisitCornersHilbert(ExtendedRenderContext* context, JobRecord* job, HilbertCornerVisitor visitor, void* user);
// Fills cornerOrder and maps every corner of the job's tile through the edition's MapCorner
// into its cell, mappingBusy set meanwhile. The first argument is not used.
void MapCornerGridHilbert(void* ignored, ExtendedRenderContext* context, JobRecord* job);

// The per-block value in (-1, 1) of the block whose first corner is (x, y): the signed
// remainder of (79 x + 119 y) by 1000, times 0.001.
double BlockPhase(int32_t x, int32_t y);
// The position hash of corner (x, y): x * 7607 XOR y * 661, in unsigned 32-bit arithmetic.
uint32_t CornerPositionHash(int32_t x, int32_t y);
