// Tile-plan and job-template utilities beside the job runner's own.
#pragma once

#include <cstdint>

#include "engine/jobs/TilePlan.h"
#include "pluginapi/PluginApi.h"

struct JobTemplate;
struct TilePlan;

// A plan with tiles of the given side instead of 128; nothing for a null plan.
void InitTilePlanSized(TilePlan* plan, const VRect& region, TilePlanMode planMode, int32_t tileSize);
// The height of a row band and the width of a column band: 64.
int32_t PlanBandSize();
// Every field of the template: its tile plan and the pixel format that follows it.
void CopyJobTemplate(const JobTemplate* source, JobTemplate* destination);
