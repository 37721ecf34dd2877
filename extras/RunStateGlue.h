// Further run-state glue beside the bridge's own: a host region for one row of the working
// rectangle, a restore of the host rectangles that knows the preview mode, a throttled
// progress report, the ParameterBlock made on demand, the memory alert, two shell openers,
// the host-signature test and a row of one-line predicates and constants.
#pragma once

#include <cstddef>
#include <cstdint>

struct PluginData;
struct SavedHostState;

constexpr int16_t StepCodeParameterHandleAlloc = 220;

// Asks the host for row bandRow (clamped into the working rectangle) of the working
// rectangle, with the selection mask as the run wants it, and sets the band limits.
void ConfigureHostRow(PluginData* data);
// Gives the host its saved rectangles back; in a preview the band limits cover the working
// rows, otherwise they follow the restored rectangles.
void RestoreHostRectsForMode(const SavedHostState& state, PluginData* data);
// The host's input, output and mask rectangles from the saved state.
void RestoreHostRects(const SavedHostState& state);
void BandLimitsToWorkingRows(PluginData* data);
void SetWorkingRectToFilterRect();

// In a host run, reports on every sixteenth call, on done 0, and whenever done has moved on
// by 5 or more since the previous call; the counters live in the run's work block.
void ReportProgressThrottled(void* unused, int32_t done, int32_t total);
void ReportProgressOf(void* unused, int32_t done, int32_t total);

// With create non-zero and no parameters handle yet, makes the ParameterBlock through the
// host's newProc (result word memFullErr, failed step StepCodeParameterHandleAlloc when the
// host makes none). The block starts clean at its first lock: at once when the data block is
// locked in this call, then prepared as at prepare.
void EnsureParameterBlock(int32_t create);
intptr_t ShowMemoryAlert();
// Opens the address that starts at the text's ninth byte; returns the shell's result. A null
// text, or one that ends within its first 8 bytes, opens nothing and gives 2 (file not found).
intptr_t OpenAddress(const char* text);
void OpenMakerSecondPage();

bool IsAffpHost();
bool HasAdvanceStateAlt();
bool HostSupportsSampling();
bool CanDisplayPixels();
bool IsNonZero(int32_t value);
bool IsInfinite(double x);
bool IsNaNFloat(float x);
void ZeroBytes(void* pointer, int32_t count);
bool ReturnFalse();
bool ReturnTrue();
int32_t ReturnZero();
