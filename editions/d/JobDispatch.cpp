// Edition D's job dispatch: the module posts only render jobs and pyramid reductions, so it
// runs the two reduction kinds itself and hands every other kind to the renderer. It carries
// none of the engine's line filters or rank equaliser.
#include "engine/ImagePyramid.h"
#include "engine/JobRunner.h"
#include "engine/PyramidBuild.h"
#include "shell/HostRecordAccess.h"
#include "shell/RunState.h"

bool IsSpecialJobKind(int32_t kind) { return kind == JobKindPyramidReduce || kind == JobKindPyramidReduceFloat; }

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
        default:
            return false;
    }
}
