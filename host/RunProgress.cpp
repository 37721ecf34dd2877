/*
 * Keeps a run's stage and a fraction of the whole run that never decreases, mapping each stage's
 * own progress into its span of StageStart. Every public method takes mutex_ and works through
 * EnterLocked, which only moves forward and resets the per-stage counters, and
 * SetStageFractionLocked, which keeps both the stage fraction and the whole from going down. The
 * module's calls decide the stage from what they carry: OnAdvance from whether an output or only
 * an input rectangle is asked for, OnModuleProgress and OnAbortTest by moving on to the analysis.
 */
#include "host/RunProgress.h"

#include <algorithm>

namespace {

// Where each stage begins in the whole; the next stage's start is its end. The analysis and
// the render take most of a run.
constexpr double StageStart[] = {0.0, 0.04, 0.12, 0.45, 0.95, 1.0};

int64_t Area(const VRect& r) {
    // An empty or inverted rectangle has no area; the 64-bit product keeps large areas from
    // overflowing.
    if (r.left >= r.right || r.top >= r.bottom) return 0;
    return (int64_t{r.right} - r.left) * (int64_t{r.bottom} - r.top);
}

}  // namespace

const char* RunStageName(RunStage stage) {
    switch (stage) {
        case RunStage::Reading:
            return "reading";
        case RunStage::Loading:
            return "loading";
        case RunStage::Analysing:
            return "analysing";
        case RunStage::Rendering:
            return "rendering";
        case RunStage::Writing:
            return "writing";
        case RunStage::Done:
            break;
    }
    return "done";
}

void RunProgress::SetWorkArea(int64_t pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    workArea_ = pixels;
}

void RunProgress::EnterLocked(RunStage stage) {
    // An earlier or equal stage changes nothing, so counters are reset only on a real move
    // forward.
    if (stage <= stage_) return;
    stage_ = stage;
    stageFraction_ = 0;
    areaDone_ = 0;
    lastReport_ = 0;
    batches_ = 0;
    // The whole jumps to the new stage's start, so a skipped stage counts as done.
    fraction_ = std::max(fraction_, StageStart[static_cast<int>(stage)]);
}

void RunProgress::SetStageFractionLocked(double fraction) {
    stageFraction_ = std::max(stageFraction_, std::clamp(fraction, 0.0, 1.0));
    const int s = static_cast<int>(stage_);
    // Done has no following span in StageStart to scale into.
    if (stage_ == RunStage::Done) return;
    // Rendering half done gives 0.45 + (0.95 - 0.45) × 0.5 = 0.7.
    const double whole = StageStart[s] + (StageStart[s + 1] - StageStart[s]) * stageFraction_;
    fraction_ = std::max(fraction_, whole);
}

void RunProgress::Enter(RunStage stage) {
    std::lock_guard<std::mutex> lock(mutex_);
    EnterLocked(stage);
}

void RunProgress::StageDone(double fraction) {
    std::lock_guard<std::mutex> lock(mutex_);
    SetStageFractionLocked(fraction);
}

void RunProgress::OnModuleProgress(int32_t done, int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stage_ < RunStage::Analysing) EnterLocked(RunStage::Analysing);
    if (stage_ != RunStage::Analysing || total <= 0) return;
    const double f = std::clamp(static_cast<double>(done) / total, 0.0, 1.0);
    // A report below the last one starts another batch of work. How many batches an analysis
    // runs is not known ahead, so each one closes half the distance still left.
    if (f < lastReport_) ++batches_;
    lastReport_ = f;
    double left = 1.0;
    // Thirty halvings already leave nothing visible and keep the loop short.
    for (int32_t i = 0; i < batches_ && i < 30; ++i) left *= 0.5;
    SetStageFractionLocked(1.0 - left + left * 0.5 * f);
}

void RunProgress::OnAbortTest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stage_ < RunStage::Analysing) EnterLocked(RunStage::Analysing);
}

void RunProgress::OnAdvance(const AdvanceRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t out = Area(request.outRect);
    if (out > 0) {
        EnterLocked(RunStage::Rendering);
        // Once a later stage such as writing has begun, output requests are ignored.
        if (stage_ != RunStage::Rendering) return;
        areaDone_ += out;
    } else {
        const int64_t in = Area(request.inRect);
        if (in == 0) return;
        EnterLocked(RunStage::Loading);
        // Input requests that come after rendering has started are not loading and add nothing.
        if (stage_ != RunStage::Loading) return;
        areaDone_ += in;
    }
    // Without a work area the stage stays at its start.
    if (workArea_ > 0) SetStageFractionLocked(static_cast<double>(areaDone_) / static_cast<double>(workArea_));
}

ProgressSnapshot RunProgress::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ProgressSnapshot{stage_, fraction_};
}
