#include "shell/PendingSteps.h"

namespace {
PendingStepObserver observer = nullptr;
}

void SetPendingStepObserver(PendingStepObserver value) { observer = value; }

void NotePendingStep(const char* step) {
    if (observer) observer(step);
}

// Supplied by the line filters.
void AllocLineBuffer(ImagePyramid* /*image*/, LineFilterState* /*state*/) {}
void FreeLineBuffer(LineFilterState* /*state*/) {}
void FilterRow(ImagePyramid* /*image*/, int32_t /*y*/, LineFilterState* /*state*/, int32_t /*x0*/, int32_t /*x1*/,
               int32_t /*level*/, int32_t /*radiusBefore*/, int32_t /*radiusAfter*/) {}
void FilterColumn(ImagePyramid* /*image*/, int32_t /*x*/, LineFilterState* /*state*/, int32_t /*y0*/, int32_t /*y1*/,
                  int32_t /*level*/, int32_t /*radiusBefore*/, int32_t /*radiusAfter*/) {}
void GaussianLine(const JobParams& /*params*/, int32_t /*line*/, bool /*column*/, LineFilterState* /*state*/) {}

// Supplied by the local rank equaliser.
void ClearRankState(RankState* /*state*/) {}
void AllocRankState(RankState* /*state*/, int32_t /*width*/, int32_t /*radius*/, int32_t /*bytesPerPixel*/) {}
void RankEqualiseRow(ImagePyramid* /*source*/, ImagePyramid* /*destination*/, int32_t /*level*/, int32_t /*y*/,
                     int32_t /*radius*/, int32_t /*x0*/, int32_t /*x1*/, RankState* /*state*/) {}
void FreeRankState(RankState* /*state*/) {}
