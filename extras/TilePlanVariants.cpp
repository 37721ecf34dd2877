#include "extras/TilePlanVariants.h"

#include "engine/jobs/TilePlan.h"

void InitTilePlanSized(TilePlan* plan, const VRect& region, TilePlanMode planMode, int32_t tileSize) {
    if (!plan) return;
    plan->tileSize = tileSize;
    BuildTilePlan(plan, region, planMode);
}

int32_t PlanBandSize() { return TilePlanBandSize; }

void CopyJobTemplate(const JobTemplate* source, JobTemplate* destination) { *destination = *source; }
