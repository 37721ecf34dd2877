// Serial line filters the 32-bit module carries beside the job-run ones: box blurs of a whole
// rectangle on the calling thread, forwarders to the engine's line filter, a weighted-kernel
// filter with its kernel set-up, older forms of the gray box filters and of the transfer
// between a tile and a packed line, and an 8-bit form of the recursive Gaussian. No entry
// point reaches them. One state per caller and thread.
#pragma once

#include <cstdint>

#include "engine/filters/LineFilters.h"
#include "pluginapi/PluginApi.h"

struct ImagePyramid;
struct JobParams;

constexpr int32_t KernelMaxRadius = 300;
constexpr int32_t KernelNotBuilt = -999;

// The module's line-filter state: the kernel of the weighted filter ahead of the engine's
// reciprocal tables and line buffer, and the buffer's allocation identifier after them.
struct KernelFilterState {
    int32_t kernelRadius;  // 1 to KernelMaxRadius once built; KernelNotBuilt after AllocLineBuffer
    int32_t weightSum;
    int32_t kernelWeights[2 * KernelMaxRadius + 1];
    LineFilterState line;
    int32_t lineBufferId;
};

// The engine's line buffer for image, with neither a kernel nor a reciprocal table built.
void AllocLineBuffer(ImagePyramid* image, KernelFilterState* state);
void FreeLineBufferOf(KernelFilterState* state);

// Box-blurs the part of rect inside a level with radius r along every row, then along every
// column; nothing for r < 1. The state's buffer is set up for the blur and freed after it.
void BoxBlurSerial(ImagePyramid* image, int32_t radius, VRect rect, int32_t level, KernelFilterState* state,
                   int32_t unused = 0);
// Two blurs, of radius r - r / 2 and of r / 2 (the second skipped when it is 0).
void BoxBlurSplit(ImagePyramid* image, int32_t radius, VRect rect, int32_t level, KernelFilterState* state,
                  int32_t unused = 0);

// The engine's box filter on a segment of a row or a column.
void FilterRowOf(ImagePyramid* image, int32_t y, KernelFilterState* state, int32_t x0, int32_t x1, int32_t level,
                 int32_t radiusBefore, int32_t radiusAfter);
void FilterColumnOf(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1, int32_t level,
                    int32_t radiusBefore, int32_t radiusAfter);
// The same with both radii the kernel's: nothing until a kernel is built.
void FilterRowByState(ImagePyramid* image, int32_t y, KernelFilterState* state, int32_t x0, int32_t x1,
                      int32_t level);
void FilterColumnByState(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                         int32_t level);

// Builds (when build is set) a bell of 2R + 1 integer weights, R the radius clamped to
// 1..KernelMaxRadius, peaking at 1000 (20000 / r for 16-bit images with r > 20), and gives the
// state a line buffer of 128 bytes per pixel of the longer level-0 side, freeing the one it
// held.
void InitKernelState(ImagePyramid* image, int32_t radius, KernelFilterState* state, uint8_t build,
                     int32_t unused = 0);
void InitKernelStateBuilt(ImagePyramid* image, int32_t radius, KernelFilterState* state, int32_t unused = 0);

// Each pixel of the segment [start, end) of a row (column) becomes the weighted mean of its
// integer channels over the kernel's window, the window's reads clamped into the level.
// Nothing without a built kernel or a line buffer.
void KernelFilterRow(ImagePyramid* image, int32_t y, KernelFilterState* state, int32_t x0, int32_t x1,
                     int32_t level);
void KernelFilterColumn(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                        int32_t level);

// The box means of in[0 .. end - start - 1] (the segment [start, end) of a 16-bit gray line,
// its window clamped to the segment) into the start of the line buffer.
void BoxFilterLineGray16Old(const uint16_t* in, const void* unused1, const void* unused2, KernelFilterState* state,
                            int32_t start, int32_t end, int32_t unused3, int32_t radiusBefore, int32_t radiusAfter);
// Box-filters rows [y0, y1) of column x of an 8-bit gray (float gray) level in place, each
// window clamped to the level's rows. The 8-bit form needs a built kernel.
void BoxFilterColumnGray8Direct(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                                int32_t level, int32_t radiusBefore, int32_t radiusAfter);
void BoxFilterColumnFloatDirect(ImagePyramid* image, int32_t x, KernelFilterState* state, int32_t y0, int32_t y1,
                                int32_t level, int32_t radiusBefore, int32_t radiusAfter);

// Copies end - start pixels between a place in a tile and a packed line (to the tile when
// toTile is non-zero), 1, 2, 4 or 8 bytes a pixel by the image's type (others: nothing);
// along a column the tile side steps by a tile row.
void CopyTileLine(void* tile, void* line, int32_t toTile, const ImagePyramid* image, int32_t unused1,
                  int32_t unused2, int32_t start, int32_t end, int32_t column);
void CopyTileRow(void* tile, void* line, int32_t toTile, const ImagePyramid* image, int32_t unused1, int32_t unused2,
                 int32_t start, int32_t end);
void CopyTileColumn(void* tile, void* line, int32_t toTile, const ImagePyramid* image, int32_t unused1,
                    int32_t unused2, int32_t start, int32_t end);

// The recursive Gaussian of width params.sigma over the red, green and blue of
// params.region's width of packed RGBA8 pixels, in place; every pixel comes out opaque.
void RecursiveGaussianLineRgba8(uint32_t* line, const JobParams& params);
