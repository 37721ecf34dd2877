// A started run through our host on a layer with transparent regions, with the steps a run
// takes before its render pass, and the host's output of a whole filter run to compare with.
#pragma once

#include <vector>

#include "engine/jobs/TilePlan.h"
#include "engine/render/EditionHooks.h"
#include "host/FilterHost.h"
#include "shell/HostRecordAccess.h"
#include "shell/OutputComposition.h"
#include "shell/RunDriver.h"
#include "shell/SourceImport.h"
#include "tests/common/SmoothLayer.h"
#include "tests/extras/StartedRunFixture.h"
#include "tests/shell/RecordFixture.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace extras_test {

inline HostDocument HolesLayer(int32_t w, int32_t h, bool rgb = true, int32_t depth = 8) {
    return host_test::MakeSmoothLayer(w, h, rgb, depth, {11.0, 7.0, 13.0}, &host_test::ObjectWithHoles);
}

// The layer as a whole filter run through our host leaves it.
inline HostDocument FilledByHostRun(const HostDocument& layer) {
    HostDocument doc = layer;
    FilterHost run(doc);
    run.SetEntry(&PluginMain);
    EXPECT_EQ(run.RunFilter(), noErr);
    return doc;
}

// Job indices of the tiles written back, in order.
inline std::vector<int32_t>& WrittenTiles() {
    static std::vector<int32_t> tiles;
    return tiles;
}
inline void NoteWrittenTile(const JobRecord* record) { WrittenTiles().push_back(record->jobTemplate.plan.jobIndex); }

struct RunPass : StartedRun {
    void SetUp() override {
        StartedRun::SetUp();
        WrittenTiles().clear();
        SetWriteBackObserver(&NoteWrittenTile);
    }
    void TearDown() override {
        SetWriteBackObserver(nullptr);
        if (parameterBlock) ReleaseFillImages(pluginData);
        StartedRun::TearDown();
    }
    // What a host run does before its render pass: the source loaded, the filter rectangle as
    // the working rectangle, the fill prepared. Returns the rectangle the pass replaced.
    VRect PrepareHostPass(SavedHostState* saved) {
        EnsureSourceLoaded(pluginData);
        EXPECT_EQ(result, noErr);
        parameterBlock->runMode = RunModeHost;
        SaveHostState(saved);
        VRect savedRect;
        SwapWorkingRect(&savedRect, HostFilterRect());
        UseFilterRect(pluginData);
        ResetPassRegion(pluginData);
        return savedRect;
    }
};

}  // namespace extras_test
