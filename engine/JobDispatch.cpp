// The job kinds the engine runs itself: level reductions, line filters and the rank
// equaliser. Render jobs go to the renderer. An edition that knows fewer kinds links its own
// copy of these three routines in place of this file.
#include "engine/ImagePyramid.h"
#include "engine/JobRunner.h"
#include "engine/PyramidBuild.h"
#include "shell/HostRecordAccess.h"
#include "shell/PendingSteps.h"
#include "shell/RunState.h"

bool IsSpecialJobKind(int32_t kind) {
    switch (kind) {
        case JobKindPyramidReduce:
        case JobKindPyramidReduceFloat:
        case JobKindBoxRows:
        case JobKindBoxColumns:
        case JobKindBoxColumnsAlt:
        case JobKindGaussianRows:
        case JobKindGaussianColumns:
        case JobKindRankEqualise:
            return true;
        default:
            return false;
    }
}

VRect SelectJobRegion(int32_t kind, const JobParams& params) {
    return IsSpecialJobKind(kind) ? params.region : GetWorkingRect();
}

bool DispatchJob(JobRecord* record, int32_t kind) {
    // The plan keeps tiles relative to the region's top-left corner.
    const TilePlan& plan = record->jobTemplate.plan;
    VRect rect;
    OffsetVRect(&rect, plan.jobTile, plan.region.left, plan.region.top);
    const JobParams& p = record->params;

    switch (kind) {
        case JobKindPyramidReduce:
            PyramidReduce(p.image, p.level, rect);
            return true;
        case JobKindPyramidReduceFloat:
            PyramidReduceFloat(p.image, p.level, rect);
            return true;
        case JobKindBoxRows: {
            LineFilterState state{};
            AllocLineBuffer(p.filterImage, &state);
            state.lineMode = p.lineMode;
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                FilterRow(p.filterImage, y, &state, rect.left, rect.right, p.filterLevel, p.radiusBefore, p.radiusAfter);
            FreeLineBuffer(&state);
            return true;
        }
        case JobKindBoxColumns:
        case JobKindBoxColumnsAlt: {
            LineFilterState state{};
            AllocLineBuffer(p.filterImage, &state);
            state.lineMode = p.lineMode;
            for (int32_t x = rect.left; x < rect.right; ++x)
                FilterColumn(p.filterImage, x, &state, rect.top, rect.bottom, p.filterLevel, p.radiusBefore,
                             p.radiusAfter);
            FreeLineBuffer(&state);
            return true;
        }
        case JobKindGaussianRows:
        case JobKindGaussianColumns: {
            const bool column = kind == JobKindGaussianColumns;
            LineFilterState state{};
            AllocLineBuffer(p.filterImage, &state);
            const int32_t first = column ? rect.left : rect.top;
            const int32_t end = column ? rect.right : rect.bottom;
            for (int32_t line = first; line < end; ++line) GaussianLine(p, line, column, &state);
            FreeLineBuffer(&state);
            return true;
        }
        case JobKindRankEqualise: {
            if (!p.filterImage) return true;
            RankState state{};
            ClearRankState(&state);
            AllocRankState(&state, p.filterImage->levelWidth[p.filterLevel], p.rankRadius,
                           p.filterImage->bytesPerPixel);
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
