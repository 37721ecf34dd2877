// The two records the host keeps for the module between calls, with the run modes, the
// module's result codes and the step codes every routine reports through. Editions read them
// through shell/EditionAccess.h.
#pragma once

#include <cstdint>

#include "engine/pyramid/ImagePyramid.h"
#include "pluginapi/PluginApi.h"
#include "shell/RunServices.h"

#if defined(TW_EDITION_E) || defined(TW_EDITION_IDENTITY)
#define TW_HAS_FILL_FIELD_SPARE 1
#elif defined(TW_EDITION_D) || defined(TW_EDITION_F)
#define TW_HAS_FILL_FIELD_SPARE 0
#else
#error "the module's edition is not set"
#endif

// Run modes.
enum : uint32_t {
    RunModeHost = 0,        // the host's filter rectangle, written back tile by tile
    RunModePreview = 1,     // the preview rectangle, into the preview buffer
    RunModeRenderOnly = 2,  // the filter rectangle, nothing requested or stored
};

// Result codes of the module's own (the host's codes are in PluginApi.h).
enum : int16_t {
    ResultRefusalShown = 1,         // the run was refused (alert shown, or a multichannel image)
    ResultRunBuffersFailed = 3,     // the run buffers could not be allocated
    ResultSourceImageFailed = 999,  // the source image could not be allocated
};

// The step that failed, kept in failedStep for inspection.
enum StepCode : int16_t {
    StepCodeParameterBlockAlloc = 198,
    StepCodeRefusedTransparency = 201,
    StepCodeRefusedOldHost = 202,
    StepCodeRefusedMultichannel = 203,
    StepCodeDataBlockAlloc = 205,
    StepCodeHandleMissing = 206,
    StepCodeLockFailed = 207,
    StepCodeRowBufferAlloc = 225,
    StepCodeSourceAlloc = 226,
    StepCodeRunBuffersAlloc = 227,
    StepCodeCancelled = 228,
    StepCodeJobRunnerFailed = 229,  // a job could not be allocated, signalled, started or waited for
    StepCodeHostReadFailed = 231,
};

// Kept in the host's parameters handle.
struct ParameterBlock {
    uint32_t blendMode;          // blend compositor mode of the write-back; 1 (copy) after prepare
    int32_t samplingFactor;      // divisor of every requested region and sampling rate
    uint32_t runMode;            // RunModeHost, RunModePreview or RunModeRenderOnly
    int32_t progressPhaseCount;  // at least 1
    int32_t progressPhase;       // 1-based; -1 once the phases are over
    int32_t regionOffsetX;       // added (divided by the sampling factor) to every requested region
    int32_t regionOffsetY;
    uint8_t sourceLoaded;        // the layer is imported and its levels built
    // The edition's fill images, owned by the run.
    ImagePyramid* opacityMask;
    ImagePyramid* fillFieldX;
    ImagePyramid* fillFieldY;
#if TW_HAS_FILL_FIELD_SPARE
    ImagePyramid* fillFieldSpare;
#endif
};

#if TW_HAS_FILL_FIELD_SPARE
static_assert(sizeof(ParameterBlock) == (sizeof(void*) == 8 ? 64 : 48), "four fill-image slots");
#else
static_assert(sizeof(ParameterBlock) == (sizeof(void*) == 8 ? 56 : 44), "three fill-image slots");
#endif

constexpr int ScratchBufferCount = 3;
constexpr int32_t ScratchBufferSize = 16;
constexpr int32_t WorkBlockSize = 64;

// Rows and columns of the working rectangle, relative to its top-left corner.
struct WorkingBox {
    int32_t firstRow;
    int32_t lastRow;
    int32_t firstColumn;
    int32_t lastColumn;
};

// Kept in the host's data slot.
struct PluginData {
    float previewScale;       // filter rectangle to preview rectangle; 1.0 after parameters
    VRect previewRect;        // working rectangle of a preview run
    void* workBlock;          // allocated zero-filled at start, freed at the end of the run
    uint8_t maskWanted;       // while set, the host's selection mask is requested over the working rectangle
    VRect storedFilterRect;   // the filter rectangle at prepare: the size of the run's source image
    int32_t rowBufferSize;    // bytes of rowBuffer
    void* rowBuffer;          // handed to every render context
    void* scratchBuffers[ScratchBufferCount];
    ImagePyramid sourceImage;  // the layer, as a tiled pyramid
    Rule30Tables rule30Tables;
    int32_t workingWidth;
    int32_t workingHeight;
    WorkingBox workingBox;
    int32_t bandRow;          // row of a one-row pass
    int32_t maskBandFirst;    // first and last row of the host's mask and input rectangles,
    int32_t maskBandLast;     // relative to the top of the working rectangle
    int32_t inBandFirst;
    int32_t inBandLast;
};
