// Steps of a run whose components are not in the module yet. Each entry leaves this file
// when its component lands; until then it does nothing but tell the observer it ran.
#pragma once

#include <cstdint>

struct ImagePyramid;
struct LanczosTable;
struct PluginData;

void LoadSource(PluginData* data);                             // source import: tiles and levels
void BleedPyramidColour(ImagePyramid* image, int32_t rounds);  // colour bleed
void RunRenderPass(void* callerArgument);                      // tile renderer
void BuildLanczosTable(LanczosTable* table);                   // Lanczos sampler
// Lanczos sampler: resolves a normalised position outside the image by the wrap mode.
int32_t ResolveWrap(float* u, float* v, float* lod, int32_t wrapMode, const ImagePyramid* image);

// Test seam: the observer hears the name of every placeholder step that runs.
using PendingStepObserver = void (*)(const char* step);
void SetPendingStepObserver(PendingStepObserver observer);
void NotePendingStep(const char* step);
