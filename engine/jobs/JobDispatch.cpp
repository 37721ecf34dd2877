// The job kinds the engine runs itself: level reductions, line filters and the rank
// equaliser. Render jobs go to the renderer. An edition that knows fewer kinds links its own
// copy of these three routines in place of this file.
#include "engine/filters/LineFilters.h"
#include "engine/filters/RankEqualiser.h"
#include "engine/jobs/JobHost.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PyramidBuild.h"

namespace {

// The line buffer of a line-filter job. Without it the job does nothing; when the image is
// there but the buffer is not, the record says so and the host's thread ends the batch.
bool StartLineJob(JobRecord* record, LineFilterState* state) {
    ImagePyramid* image = record->params.filterImage;
    AllocLineBuffer(image, state);
    if (state->lineBuffer) return true;
    if (image) record->status = JobStatusNoMemory;
    return false;
}

}  // namespace

bool IsSpecialJobKind(JobKind kind) {
    switch (kind) {
        case JobKind::JobKindPyramidReduce:
        case JobKind::JobKindPyramidReduceFloat:
        case JobKind::JobKindBoxRows:
        case JobKind::JobKindBoxColumns:
        case JobKind::JobKindBoxColumnsAlt:
        case JobKind::JobKindGaussianRows:
        case JobKind::JobKindGaussianColumns:
        case JobKind::JobKindRankEqualise:
            return true;
        default:
            return false;
    }
}

VRect SelectJobRegion(JobKind kind, const JobParams& params) {
    if (IsSpecialJobKind(kind)) return params.region;
    return params.run ? params.run->workingRect : VRect{0, 0, 0, 0};
}

bool DispatchJob(JobRecord* record, JobKind kind) {
    const VRect rect = JobTileInImage(record->jobTemplate.plan);
    const JobParams& p = record->params;
    if (RunReductionJobKind(kind, p, rect)) return true;

    switch (kind) {
        case JobKind::JobKindBoxRows: {
            LineFilterState state{};
            if (!StartLineJob(record, &state)) return true;
            state.lineMode = p.lineMode;
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                FilterRow(p.filterImage, y, &state, rect.left, rect.right, p.filterLevel, p.radiusBefore, p.radiusAfter);
            FreeLineBuffer(&state);
            return true;
        }
        case JobKind::JobKindBoxColumns:
        case JobKind::JobKindBoxColumnsAlt: {
            LineFilterState state{};
            if (!StartLineJob(record, &state)) return true;
            state.lineMode = p.lineMode;
            for (int32_t x = rect.left; x < rect.right; ++x)
                FilterColumn(p.filterImage, x, &state, rect.top, rect.bottom, p.filterLevel, p.radiusBefore,
                             p.radiusAfter);
            FreeLineBuffer(&state);
            return true;
        }
        case JobKind::JobKindGaussianRows:
        case JobKind::JobKindGaussianColumns: {
            const bool column = kind == JobKind::JobKindGaussianColumns;
            LineFilterState state{};
            if (!StartLineJob(record, &state)) return true;
            const int32_t first = column ? rect.left : rect.top;
            const int32_t end = column ? rect.right : rect.bottom;
            for (int32_t line = first; line < end; ++line) GaussianLine(p, line, column, &state);
            FreeLineBuffer(&state);
            return true;
        }
        case JobKind::JobKindRankEqualise: {
            // The level is tested before its width is read.
            const ImagePyramid* image = p.filterImage;
            if (!image || p.filterLevel < 0 || p.filterLevel > image->lastLevel) return true;
            RankState state{};
            ClearRankState(&state);
            AllocRankState(&state, image->levelWidth[p.filterLevel], p.rankRadius, image->bytesPerPixel);
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                RankEqualiseRow(p.filterImage, p.destImage, p.filterLevel, y, p.rankRadius, rect.left, rect.right,
                                &state);
            FreeRankState(&state);
            return true;
        }
        default:
            return false;
    }
}
