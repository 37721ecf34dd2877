// Steps of a run whose components are not in the module yet. Each entry leaves this file
// when its component lands; until then it does nothing but tell the observer it ran.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct JobParams;
struct JobRecord;
struct PluginData;

// Line filters (on workers).
struct LineFilterState {
    int32_t tableWindow;
    int32_t shift1;
    int32_t shift2;
    uint32_t table1[511];
    uint32_t table2[511];
    void* lineBuffer;
    int64_t lineBufferSize;
    int32_t lineMode;
};
void AllocLineBuffer(ImagePyramid* image, LineFilterState* state);
void FreeLineBuffer(LineFilterState* state);
void FilterRow(ImagePyramid* image, int32_t y, LineFilterState* state, int32_t x0, int32_t x1, int32_t level,
               int32_t radiusBefore, int32_t radiusAfter);
void FilterColumn(ImagePyramid* image, int32_t x, LineFilterState* state, int32_t y0, int32_t y1, int32_t level,
                  int32_t radiusBefore, int32_t radiusAfter);
void GaussianLine(const JobParams& params, int32_t line, bool column, LineFilterState* state);

// Local rank equaliser (on workers).
struct RankState {
    int32_t* histogram;
    int64_t histogramId;
    int32_t width;
    void* windowBuffers[2];
    int64_t windowBufferIds[2];
    int32_t windowSize;
    int32_t bytesPerPixel;
};
void ClearRankState(RankState* state);
void AllocRankState(RankState* state, int32_t width, int32_t radius, int32_t bytesPerPixel);
void RankEqualiseRow(ImagePyramid* source, ImagePyramid* destination, int32_t level, int32_t y, int32_t radius,
                     int32_t x0, int32_t x1, RankState* state);
void FreeRankState(RankState* state);

// Test seam: the observer hears the name of every placeholder step that runs.
using PendingStepObserver = void (*)(const char* step);
void SetPendingStepObserver(PendingStepObserver observer);
void NotePendingStep(const char* step);
