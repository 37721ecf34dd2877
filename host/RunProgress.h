// What the command line shows of a run: the stage it is in and one fraction of the whole that
// never goes back. The host sees every call a module makes, so it tells the stages apart
// itself: input regions asked for alone are the layer being loaded, calls between the load
// and the first output region are the module's analysis, output regions are the rendered
// result coming back. Loading and rendering are measured by the area handed over; the
// analysis by the module's own reports, whose count restarts with every batch of work.
// Reading and writing the files are the tool's own stages, measured in rows.
//
// Fed on the run's thread, read from the display's thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "host/FilterHost.h"

enum class RunStage { Reading, Loading, Analysing, Rendering, Writing, Done };

// "reading", "loading", ...
const char* RunStageName(RunStage stage);

struct ProgressSnapshot {
    RunStage stage = RunStage::Reading;
    double fraction = 0;  // of the whole run, 0..1
};

class RunProgress {
public:
    // The pixels the module works on (the filter rectangle's area).
    void SetWorkArea(int64_t pixels);
    // Moves on to a later stage; an earlier one is ignored.
    void Enter(RunStage stage);
    // The share of the current stage that is done, 0..1 (reading and writing).
    void StageDone(double fraction);
    // The module's calls.
    void OnModuleProgress(int32_t done, int32_t total);
    void OnAbortTest();
    void OnAdvance(const AdvanceRequest& request);

    ProgressSnapshot Snapshot() const;

private:
    void EnterLocked(RunStage stage);
    void SetStageFractionLocked(double fraction);

    mutable std::mutex mutex_;
    RunStage stage_ = RunStage::Reading;
    double stageFraction_ = 0;
    double fraction_ = 0;
    int64_t workArea_ = 0;
    int64_t areaDone_ = 0;
    double lastReport_ = 0;  // the module's last report in this batch
    int32_t batches_ = 0;    // batches of reports seen in the analysis
};
