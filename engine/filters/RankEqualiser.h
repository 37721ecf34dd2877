// The local rank equaliser: every pixel of a gray level is replaced, in a destination image,
// by its rank among the pixels of the square window around it, scaled to the full range of
// the pixel type. Flat areas become black; detail is stretched to the full range locally.
//
// It runs as rank jobs of the job runner, one row at a time. Rows are independent: each
// keeps its window histograms on its own stack (about 132 KB on the 16-bit path), so the
// jobs of a batch share the source for reading and write disjoint rows of the destination.
#pragma once

#include <cstdint>

struct ImagePyramid;

constexpr int32_t RankRadiusMin = 2;
constexpr int32_t RankRadiusMax = 200;
constexpr int32_t RankHistogramCounters = 65793;

// Per-job working memory, from AllocRankState to FreeRankState. The rows keep histograms of
// their own and do not use these blocks.
struct RankState {
    int32_t* histogram;  // RankHistogramCounters counters
    int64_t histogramId;
    int32_t width;       // of the level
    void* windowBuffers[2];  // windowSize^2 pixels each
    int64_t windowBufferIds[2];
    int32_t windowSize;
    int32_t bytesPerPixel;
};

// No blocks: a later FreeRankState is harmless.
void ClearRankState(RankState* state);
// Blocks that cannot be had stay null; nothing is reported.
void AllocRankState(RankState* state, int32_t width, int32_t radius, int32_t bytesPerPixel);
void FreeRankState(RankState* state);

// Equalises the pixels x0 <= x < x1 of row y of a level of `source` into the same pixels of
// `destination`, with the radius clamped to [2, 200]. Gray 8-bit images take the 8-bit path,
// gray 16-bit ones (scaled or raw) the 16-bit path; nothing is written for any other type,
// for a source that is its own destination, for a level or row missing from the source or
// a level missing from the destination. The window's rows and columns are clamped to the
// level, so edge pixels count as often as they repeat.
void RankEqualiseRow(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                     int32_t x0, int32_t x1, RankState* state);
// Out of 255: the share of window samples below the centre, counted from the nearer end.
void RankEqualiseRow8(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                      int32_t x0, int32_t x1, RankState* state);
// Out of 32767: the share of window samples below the centre; samples above 32768 count as
// 32768.
void RankEqualiseRow16(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                       int32_t x0, int32_t x1, RankState* state);
