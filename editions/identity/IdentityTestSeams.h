// Test seams of the identity edition, the engine's own test edition: a test may reshape the
// identity mapping (to lay out regions, seams and islands of its own) and watch or change
// every sample. Set them only while no render job runs.
#pragma once

#include <cstdint>

struct RenderCell;

// Called with every cell the identity mapping has just set, at corner position (x, y).
using CornerMappingOverride = void (*)(float x, float y, RenderCell* cell);
void SetCornerMappingOverride(CornerMappingOverride mapping);

// Called with the colour of every sample of pixel (x, y) before it is weighted.
using SampleColourOverride = void (*)(int32_t x, int32_t y, float colour[4]);
void SetSampleColourOverride(SampleColourOverride adjust);
