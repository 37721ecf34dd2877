// Edition D's job dispatch: the module posts only render jobs and pyramid reductions, so it
// runs the two reduction kinds itself and hands every other kind to the renderer. It carries
// none of the engine's line filters or rank equaliser.
#include "engine/jobs/JobHost.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/ImagePyramid.h"
#include "engine/pyramid/PyramidBuild.h"

bool IsSpecialJobKind(JobKind kind) {
    return kind == JobKind::JobKindPyramidReduce || kind == JobKind::JobKindPyramidReduceFloat;
}

VRect SelectJobRegion(JobKind kind, const JobParams& params) {
    if (IsSpecialJobKind(kind)) return params.region;
    return params.run ? params.run->workingRect : VRect{0, 0, 0, 0};
}

bool DispatchJob(JobRecord* record, JobKind kind) {
    // The plan keeps tiles relative to the region's top-left corner.
    const TilePlan& plan = record->jobTemplate.plan;
    const VRect rect{plan.jobTile.top + plan.region.top, plan.jobTile.left + plan.region.left,
                     plan.jobTile.bottom + plan.region.top, plan.jobTile.right + plan.region.left};
    const JobParams& p = record->params;
    switch (kind) {
        case JobKind::JobKindPyramidReduce:
            PyramidReduce(p.image, p.level, rect);
            return true;
        case JobKind::JobKindPyramidReduceFloat:
            PyramidReduceFloat(p.image, p.level, rect);
            return true;
        default:
            return false;
    }
}
