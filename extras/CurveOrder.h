// Cells of an n x n grid (n a power of two) in Hilbert-curve order, and a coarse-to-fine
// order table that visits every cell once, coarse blocks first. Intermediate coordinates go
// negative while a quadrant is reflected, so everything here is signed.
#pragma once

#include <cstdint>

// One entry of the coarse-to-fine order table.
struct RefinementEntry {
    int32_t blockSize;
    int32_t x;
    int32_t y;
};

// Turns a quadrant of side n: when ry is 0, reflects it (when rx is 1) and swaps x and y.
void HilbertRotate(int32_t n, int32_t* x, int32_t* y, int32_t rx, int32_t ry);
// The cell at index d of the curve over an n x n grid; (0, 0) when n < 2.
void HilbertIndexToXY(int32_t n, int32_t d, int32_t* x, int32_t* y);
// The index of cell (x, y) on that curve; 0 when n < 2.
int32_t HilbertXYToIndex(int32_t n, int32_t x, int32_t y);
// Fills the n * n entries of the table. The positions are added to the entries, so the
// caller zeroes the table first; only the block sizes are cleared here.
void BuildRefinementOrder(RefinementEntry* table, int32_t n);
