// What the command line shows of a run, from the calls a module makes: the stage, and a
// fraction of the whole that never goes back although the module's own reports restart with
// every batch of work.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/RunProgress.h"

namespace {

AdvanceRequest Request(VRect in, VRect out) {
    AdvanceRequest q{};
    q.inRect = in;
    q.outRect = out;
    return q;
}

struct Step {
    std::function<void(RunProgress&)> call;
    RunStage stage;  // the stage shown afterwards
};

// Runs the steps, checking the stage after each and that the fraction never falls.
std::vector<double> Play(RunProgress& p, const std::vector<Step>& steps) {
    std::vector<double> fractions;
    double last = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].call(p);
        const ProgressSnapshot s = p.Snapshot();
        EXPECT_EQ(RunStageName(s.stage), std::string(RunStageName(steps[i].stage))) << "step " << i;
        EXPECT_GE(s.fraction, last) << "step " << i << " went back";
        EXPECT_LE(s.fraction, 1.0);
        last = s.fraction;
        fractions.push_back(s.fraction);
    }
    return fractions;
}

// A run as a module makes it: the layer loaded in four tiles, an analysis whose reports start
// again with each batch, the result written back in two halves, then the file written.
TEST(RunProgress, StagesOfAWholeRunAndABarThatNeverGoesBack) {
    RunProgress p;
    p.SetWorkArea(100 * 100);
    const VRect none{};
    std::vector<Step> steps = {
        {[](RunProgress& r) { r.StageDone(0.5); }, RunStage::Reading},
        {[](RunProgress& r) { r.StageDone(1.0); }, RunStage::Reading},
        {[](RunProgress& r) { r.Enter(RunStage::Loading); }, RunStage::Loading},
    };
    for (int tile = 0; tile < 4; ++tile)
        steps.push_back({[tile, none](RunProgress& r) {
                             r.OnAdvance(Request(VRect{tile * 25, 0, tile * 25 + 25, 100}, none));
                         },
                         RunStage::Loading});
    steps.push_back({[](RunProgress& r) { r.OnModuleProgress(2, 100); }, RunStage::Analysing});
    for (int batch = 0; batch < 3; ++batch)
        for (int done : {1, 400, 999})
            steps.push_back({[done](RunProgress& r) { r.OnModuleProgress(done, 1000); }, RunStage::Analysing});
    steps.push_back({[](RunProgress& r) { r.OnAbortTest(); }, RunStage::Analysing});
    steps.push_back({[none](RunProgress& r) { r.OnAdvance(Request(none, VRect{0, 0, 50, 100})); },
                     RunStage::Rendering});
    // Reports and input requests during the render do not move the bar back.
    steps.push_back({[](RunProgress& r) { r.OnModuleProgress(1, 1000); }, RunStage::Rendering});
    steps.push_back({[none](RunProgress& r) { r.OnAdvance(Request(VRect{0, 0, 10, 10}, none)); },
                     RunStage::Rendering});
    steps.push_back({[none](RunProgress& r) { r.OnAdvance(Request(VRect{50, 0, 100, 100}, VRect{50, 0, 100, 100})); },
                     RunStage::Rendering});
    steps.push_back({[](RunProgress& r) { r.Enter(RunStage::Writing); }, RunStage::Writing});
    steps.push_back({[](RunProgress& r) { r.Enter(RunStage::Loading); }, RunStage::Writing});
    steps.push_back({[](RunProgress& r) { r.StageDone(0.5); }, RunStage::Writing});
    steps.push_back({[](RunProgress& r) { r.StageDone(1.0); }, RunStage::Writing});
    steps.push_back({[](RunProgress& r) { r.Enter(RunStage::Done); }, RunStage::Done});
    const std::vector<double> f = Play(p, steps);

    EXPECT_GT(f[0], 0.0);                            // reading moves the bar
    EXPECT_GT(f[6], f[3]);                           // so does loading
    EXPECT_GT(f[6 + 1 + 9], f[6 + 1]);               // and the analysis, over its batches
    const size_t render = 6 + 1 + 9 + 1;
    EXPECT_GT(f[render + 1], f[render]);             // half the result back
    EXPECT_GT(f[render + 4], f[render + 3]);         // the rest
    EXPECT_DOUBLE_EQ(f.back(), 1.0);
}

// A module that hands its result back at once: the render follows loading directly.
TEST(RunProgress, ARunWithoutLoadOrAnalysis) {
    RunProgress p;
    p.SetWorkArea(10);
    p.Enter(RunStage::Loading);
    p.OnAdvance(Request(VRect{0, 0, 1, 10}, VRect{0, 0, 1, 10}));
    const ProgressSnapshot s = p.Snapshot();
    EXPECT_EQ(s.stage, RunStage::Rendering);
    EXPECT_NEAR(s.fraction, 0.95, 1e-9);
    EXPECT_STREQ(RunStageName(RunStage::Analysing), "analysing");
}

}  // namespace
