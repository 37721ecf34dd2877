// Readers around the 8-bit planar preview buffer and the host's colours: the buffer filled
// from the host plane by plane, a pixel of it as RGBA, the layer's own pixel by run mode,
// the preview's grey checkerboard, and the host's background and foreground colours. Colours
// are four floats, 1.0 full scale. Host's thread.
#pragma once

#include <cstdint>

struct JobTemplate;
struct PreviewBuffer;

// The step left in failedStep when the host fails a plane's delivery.
constexpr int16_t StepCodePlaneReadFailed = 260;

// Fills the buffer from the host, one plane per request, at 8 bits a sample (32-bit samples
// clamped to [0, 1] times 255, 16-bit ones v * 10 / 1285). A failed delivery leaves the host's
// code in the result word and StepCodePlaneReadFailed, and ends the read; the planes read so
// far stay. Nothing happens without data or without the host's advanceState, and no byte is
// written at or past the buffer's byteCount: planes that would not fit are not read.
void ReadPreviewPlanes(PreviewBuffer* buffer);
// In a preview run only: the buffer's pixel nearest to (x, y) (clamped into the buffer), gray
// from plane 0 or RGB from planes 0 to 2, alpha 1. A buffer without data or without pixels
// sets only alpha.
void ReadPreviewPixel(int32_t x, int32_t y, float colour[4], const PreviewBuffer* buffer);
// The layer's own pixel under (x, y) in a host or preview run; (0, 0, 0, 0) otherwise.
void ReadUnderlyingPixel(int32_t x, int32_t y, float colour[4], const JobTemplate* jobTemplate);
// The preview's 8 x 8 checkerboard: 1.0 where (x XOR y) AND 8 is 0, else 0.8, opaque.
// Returns (x XOR y) AND 8.
int32_t CheckerboardColour(int32_t x, int32_t y, float colour[4]);
// The host's background (foreground) colour from the high bytes of its 16-bit components, opaque.
void BackgroundColourRgba(float colour[4]);
void ForegroundColourRgba(float colour[4]);
