// What the engine needs from the run it works for, handed in as arguments: the run's
// settings (read by render jobs on the workers, unchanged while a batch runs) and the host's
// side of the job runner. The shell fills both in from the host's record and its kept
// blocks; the engine reads nothing else of the run.
#pragma once

#include <cstdint>

#include "pluginapi/PluginApi.h"

struct ImagePyramid;
struct JobRecord;

struct RunSettings {
    ImagePyramid* source;   // the run's source image; null outside a run
    void* rowBuffer;        // handed to every render context
    int32_t samplingFactor; // divisor of the requested regions and sampling rates; 1 outside a run
    int32_t regionOffsetX;  // added (divided by the sampling factor) to every requested region
    int32_t regionOffsetY;
    VRect workingRect;      // the region a render batch covers
};

// The host's side of a batch. The runner makes every call on the host's thread, between the
// jobs it starts; `context` is the shell's own.
struct JobHost {
    void* context;
    // A batch begins: the progress clock starts so that the first report is due at once.
    void (*batchStarting)(void* context);
    // Asked after every finished job: whether the batch stops (the user cancelled, or the
    // result word says a cancel).
    bool (*cancelRequested)(void* context);
    // Asks the host for the region of a finished render job's tile and has it delivered;
    // false when the host could not deliver it (the batch then ends).
    bool (*importTile)(void* context, const VRect& tile);
    // Composes a finished render job's tile into the host's output.
    void (*writeBack)(void* context, JobRecord* record);
    // After every finished job: jobs finished and jobs in the batch.
    void (*reportProgress)(void* context, int32_t finished, int32_t total);
    // A job could not be allocated, signalled, started or waited for: the run must not pass
    // for a success.
    void (*reportFailure)(void* context);
};
