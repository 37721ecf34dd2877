// One-dimensional filters along the rows or columns of one level of an image: a box filter
// with separate radii before and after the centre (gray 8-bit, gray 16-bit, RGBA 8-bit,
// RGBA 16-bit, gray float) and a recursive Gaussian (gray float). They run as jobs of the job
// runner: each job copies a line out of the tiled storage into its line buffer, filters it
// there and copies it back, so the filters themselves work on plain arrays.
//
// Threads: every job has a state and a line buffer of its own; the jobs of a batch write
// disjoint lines of the level. Row jobs need plans whose tiles span the region's full width,
// column jobs plans that span its full height, and a row pass and a column pass over one
// level are separate batches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/pyramid/PixelType.h"

struct ImagePyramid;
struct JobParams;

constexpr int32_t LineFilterNoTable = -999;
constexpr int32_t BoxDivisorTableSize = 511;

// A segment [start, end) of row `line` (column false) or column `line` of a level: what a line
// filter reads and writes and what LineIO moves, clipped to the level where it is used.
struct LineSegment {
    ImagePyramid* image;
    int32_t level;
    int32_t line;
    int32_t start;
    int32_t end;
    bool column;
};

// The part of the segment that lies in the level, as its first pixel and length; false when
// there is nothing there: no image or storage, no such level or line, an empty segment.
bool ClipSegment(const LineSegment& segment, int32_t* first, int32_t* count);

// Bytes of one line-buffer entry: a pixel in its storage layout; 0 for the types the filters
// do not handle (16-bit raw gray, signed 16-bit RGB, float RGBA).
size_t LineEntryBytes(PixelType pixelType);

// One per running job, from AllocLineBuffer to FreeLineBuffer.
struct LineFilterState {
    int32_t tableWindow;  // window size the reciprocal tables were built for; LineFilterNoTable: none
    int32_t shift1;       // shifts of the reciprocal tables (shift2 is -1 after an 8-bit build)
    int32_t shift2;
    uint32_t table1[BoxDivisorTableSize];
    uint32_t table2[BoxDivisorTableSize];
    void* lineBuffer;         // two lines of the longest level-0 side, plus one pixel each
    int64_t lineBufferSize;   // bytes
    int32_t lineMode;         // set from the job; nothing reads it
};

// The line buffer for `image` (null when it cannot be had, or for a null image), and no table.
void AllocLineBuffer(ImagePyramid* image, LineFilterState* state);
void FreeLineBuffer(LineFilterState* state);

// Box-filters the segment [x0, x1) of row y of a level; nothing when both radii are below 1.
void FilterRow(ImagePyramid* image, int32_t y, LineFilterState* state, int32_t x0, int32_t x1, int32_t level,
               int32_t radiusBefore, int32_t radiusAfter);
// The same for the segment [y0, y1) of column x.
void FilterColumn(ImagePyramid* image, int32_t x, LineFilterState* state, int32_t y0, int32_t y1, int32_t level,
                  int32_t radiusBefore, int32_t radiusAfter);
// Box-filters the segment, clipped to the level. Nothing is read or written without a line
// buffer, for a line, level or image that does not exist, for a pixel type the filters do not
// handle, or when the radii give no output (a negative radius, or both 0).
void FilterLine(const LineSegment& segment, LineFilterState* state, int32_t radiusBefore, int32_t radiusAfter);

// Copies the segment between the level and a packed buffer, one pixel in its storage layout
// per entry, entry 0 being the first pixel inside the level. The segment is bounded by the
// level; nothing moves for a line or level outside the image, an image without storage, or a
// pixel type the filters do not handle.
void LineIO(const LineSegment& segment, void* buffer, bool write);

// One line of count pixels from `in` to `out`: each output pixel is the mean of the pixels
// from radiusBefore before it to radiusAfter after it, the window clamped to the line's ends.
// They return false, having written nothing, for a negative radius or radii (0, 0).
bool BoxFilterLineGray8(const uint8_t* in, uint8_t* out, LineFilterState* state, int32_t count,
                        int32_t radiusBefore, int32_t radiusAfter);
bool BoxFilterLineGray16(const uint16_t* in, uint16_t* out, LineFilterState* state, int32_t count,
                         int32_t radiusBefore, int32_t radiusAfter);
// Red, green and blue are filtered; every output pixel has alpha 255.
bool BoxFilterLineRgba8(const uint32_t* in, uint32_t* out, LineFilterState* state, int32_t count,
                        int32_t radiusBefore, int32_t radiusAfter);
// Four uint16 per pixel. Red, green and blue come out as the mean or one less (the two-table
// quotient), samples above full scale counting as full scale; each pixel keeps its alpha.
bool BoxFilterLineRgba16(const uint16_t* in, uint16_t* out, LineFilterState* state, int32_t count,
                         int32_t radiusBefore, int32_t radiusAfter);
bool BoxFilterLineFloat(const float* in, float* out, LineFilterState* state, int32_t count, int32_t radiusBefore,
                        int32_t radiusAfter);

// Reciprocal tables for window size n (n >= 1), so that the 8-bit and RGBA16 quotients need
// no division per pixel.
void BoxDivisorTable8(LineFilterState* state, int64_t n);
void BoxDivisorTable16(LineFilterState* state, int64_t n);

// One line of a Gaussian job: the region's whole row (column false) or column of the job's
// image and level. Gray float lines are filtered; other types pass through unchanged.
void GaussianLine(const JobParams& params, int32_t line, bool column, LineFilterState* state);
// The recursive Gaussian of width sigma over count floats, forward then backward, in place.
// A sigma below 0.5 or not finite, or an empty line, leaves the line as it is.
void RecursiveGaussianLine(float* buffer, int32_t count, float sigma);

// The recursion's coefficients for a sigma (Young and van Vliet): each pass computes
// w[n] = (b1 w[n-1] + b2 w[n-2] + b3 w[n-3]) c + B x[n], with c = 1 / b0.
struct GaussianCoefficients {
    float q;
    float b0;
    float b1;
    float b2;
    float b3;
    float c;
    float B;
};
GaussianCoefficients RecursiveGaussianCoefficients(float sigma);
