// The built modules, loaded as an editor loads them: a start loads the layer into the source
// pyramid with every level built before the fill begins (read from the host's side at the
// pass's first progress report), and a cancel during the build ends the start with -128 and
// nothing of the run left.
#include <gtest/gtest.h>

#include <string>

#include "host/FilterHost.h"
#include "host/HostModule.h"
#include "tests/import/SourceLevelsCheck.h"

namespace {

class ModuleSource : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.Load(std::string(TW_MODULE_DIR) + "/tarnwell-" + GetParam() + ".so", error)) << error;
    }
    HostModule module;
};

TEST_P(ModuleSource, StartBuildsEveryLevelBeforeTheFill) {
    for (int32_t depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        HostDocument layer = PatternLayer(530, 140, depth != 16, depth);
        FilterHost host(layer);
        host.SetEntry(module.Entry());
        std::string found = "no progress report";
        host.onProgress = [&](int32_t, int32_t) {
            if (found != "no progress report") return;
            const PluginData* data = ModuleData(host.DataSlot());
            found = data ? SourceMismatch(data->sourceImage, layer) : "no data block";
        };
        EXPECT_EQ(host.RunFilter(), noErr);
        EXPECT_EQ(found, "");
        EXPECT_EQ(ModuleData(host.DataSlot())->sourceImage.tileTable, nullptr);  // freed at finish
    }
}

TEST_P(ModuleSource, CancelDuringTheBuildEndsTheStart) {
    HostDocument layer = PatternLayer(530, 140, true, 8);
    for (int32_t at : {1, 4}) {
        SCOPED_TRACE(at);
        FilterHost host(layer);
        host.SetEntry(module.Entry());
        host.faults.abortFromCall = at;
        EXPECT_EQ(host.RunFilter(), userCanceledErr);
        EXPECT_TRUE(host.log.progress.empty());  // the pass never began
        EXPECT_EQ(host.log.selectors.back().selector, filterSelectorStart);
        const PluginData* data = ModuleData(host.DataSlot());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->sourceImage.tileTable, nullptr);
        EXPECT_EQ(data->rowBuffer, nullptr);
        EXPECT_EQ(host.LiveHandleCount(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ModuleSource, ::testing::Values("d", "e", "f"));

}  // namespace
