// Output composition and write-back: turns the rendered colour of every pixel of a finished
// render tile into an output pixel (alpha boost, clamps, overflow spreading, gray, blend with
// the layer's own pixel, selection mask) and stores it in the host's output buffer at the
// host's depth, or in the 8-bit preview buffer over a grey checkerboard.
#pragma once

#include <cstdint>

#include "engine/jobs/TilePlan.h"
#include "pluginapi/PluginApi.h"

// The 8-bit planar target of a preview pass: plane p of pixel (x, y) is the byte at
// data + p * planeStride + y * rowStride + x.
struct PreviewBuffer {
    uint8_t* data;
    int32_t rowStride;   // pixels per row
    int32_t height;
    int32_t planeStride; // rowStride * height
    int32_t byteCount;
    int32_t planes;
};

// Composes and stores every pixel of a finished render job's tile.
void WriteBackTile(JobRecord* record);
// Test seam: the observer hears of every tile, on the host's thread, before it is written.
using WriteBackObserver = void (*)(const JobRecord* record);
void SetWriteBackObserver(WriteBackObserver observer);
// Fills a tile's PixelFormat from the current host record.
void FillPixelFormat(PixelFormat* pixelFormat);

// One pixel of the tile, (x, y) in the working rectangle's coordinates: composes the rendered
// colour (modified in place) and stores it.
void ComposeOutputPixel(int32_t x, int32_t y, float colour[4], const JobTemplate* jobTemplate,
                        PreviewBuffer* previewBuffer);
// Carries the part of red, green or blue above full scale over into the other channels.
void SpreadColourOverflow(float colour[4], const PixelFormat* pixelFormat);
// The selection at (x, y), 0.0 to 1.0; 1.0 where the selection is not used.
float ReadMaskValue(int32_t x, int32_t y, const JobTemplate* jobTemplate);
// The layer's own pixel at (x, y) from the host's input buffer; (0, 0, 0, 0) where there is none.
void ReadSourcePixel(int32_t x, int32_t y, float out[4], const JobTemplate* jobTemplate);
// Lays src over dst; the result is left in dst.
void CompositeOver(const float src[4], float dst[4]);
// Stores a composed pixel at the host's depth, or into the preview buffer in a preview pass.
void StoreOutputPixel(int32_t x, int32_t y, const float colour[4], const JobTemplate* jobTemplate,
                      PreviewBuffer* previewBuffer);
