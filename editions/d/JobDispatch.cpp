// Edition D's job dispatch: the module posts only render jobs and pyramid reductions, so it
// runs the two reduction kinds itself and hands every other kind to the renderer. It carries
// none of the engine's line filters or rank equaliser.
#include "engine/jobs/JobHost.h"
#include "engine/jobs/JobRunner.h"
#include "engine/pyramid/PyramidBuild.h"

bool IsSpecialJobKind(JobKind kind) {
    return kind == JobKind::JobKindPyramidReduce || kind == JobKind::JobKindPyramidReduceFloat;
}

VRect SelectJobRegion(JobKind kind, const JobParams& params) {
    if (IsSpecialJobKind(kind)) return params.region;
    return params.run ? params.run->workingRect : VRect{0, 0, 0, 0};
}

bool DispatchJob(JobRecord* record, JobKind kind) {
    return RunReductionJobKind(kind, record->params, JobTileInImage(record->jobTemplate.plan));
}
