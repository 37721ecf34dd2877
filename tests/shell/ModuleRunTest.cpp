// The built modules, loaded as an editor loads them: a normal run and refused starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/FilterHost.h"
#include "host/HostModule.h"

namespace {

std::vector<int16_t> Selectors(const HostLog& log) {
    std::vector<int16_t> s;
    for (const SelectorCall& c : log.selectors) s.push_back(c.selector);
    return s;
}

class ModuleRun : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        std::string path = std::string(TW_MODULE_DIR) + "/tarnwell-" + GetParam() + ".so";
        ASSERT_TRUE(module.Load(path, error)) << error;
    }
    HostModule module;
};

TEST_P(ModuleRun, NormalRun) {
    HostDocument document = MakeHostDocument(20, 10, true, 8);
    FilterHost host(document);
    host.SetEntry(module.Entry());
    EXPECT_EQ(host.RunFilter(), noErr);
    EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{1, 2, 3, 5}));
    EXPECT_EQ(host.LiveHandleCount(), 2u);  // both blocks stay with the host
    EXPECT_FALSE(host.IsLocked(host.Record().parameters));
    ASSERT_FALSE(host.log.progress.empty());
    EXPECT_EQ(host.log.progress.front().done, 2);
    EXPECT_EQ(host.log.progress.front().total, 100);
    // A second run reuses the blocks.
    host.log.Clear();
    EXPECT_EQ(host.RunFilter(), noErr);
    EXPECT_EQ(host.log.newCalls, 0);
}

struct Alert {
    const char* name;
    const char* title;
};
const Alert NeedsTransparency{"REFUSAL1", "Needs Transparency"};
const Alert OldStandard{"REFUSAL2", "Old standard"};

TEST_P(ModuleRun, RefusedStarts) {
    struct Case {
        int16_t filterCase;
        bool advanceState;
        int16_t imageMode;
        std::vector<Alert> alerts;
    } cases[] = {
        {filterCaseFlatImageNoSelection, true, -1, {NeedsTransparency}},
        {0, false, -1, {OldStandard}},
        {filterCaseFlatImageWithSelection, false, -1, {NeedsTransparency, OldStandard}},
        {0, true, plugInModeMultichannel, {}},
    };
    for (const Case& c : cases) {
        HostDocument document = MakeHostDocument(20, 10, true, 8);
        HostSettings settings;
        settings.filterCase = c.filterCase;
        settings.hasAdvanceState = c.advanceState;
        settings.imageMode = c.imageMode;
        FilterHost host(document, settings);
        host.SetEntry(module.Entry());
        testing::internal::CaptureStderr();
        int16_t result = host.RunFilter();
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1) << printed;
        EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{1, 2, 3}));
        EXPECT_FALSE(host.RegionsRequested());
        // The alerts are printed, in order (by title where the module carries its dialog texts).
        size_t at = 0;
        for (const Alert& alert : c.alerts) {
            size_t byName = printed.find(alert.name, at);
            size_t byTitle = printed.find(alert.title, at);
            size_t found = std::min(byName, byTitle);
            EXPECT_NE(found, std::string::npos) << alert.name << " in: " << printed;
            if (found != std::string::npos) at = found + 1;
        }
        if (c.alerts.empty()) {
            EXPECT_EQ(printed.find("REFUSAL"), std::string::npos) << printed;
            EXPECT_EQ(printed.find("Needs Transparency"), std::string::npos) << printed;
        }
    }
}

// A record whose mode and depth match none of the source pixel types (an editor's enable
// conditions admit only gray and RGB at 8, 16 and 32 bits): the layer is loaded as 8-bit RGBA,
// nothing is imported into it and nothing is stored, and the run ends as a normal one, with
// nothing left behind but the two blocks.
TEST_P(ModuleRun, ADepthNoSourceTypeMatchesImportsAndStoresNothing) {
    struct Case {
        int16_t imageMode;
        int32_t depth;
    } cases[] = {
        {plugInModeLabColor, 8}, {plugInModeRGBColor, 12}, {plugInModeGrayScale, 16}, {plugInModeCMYKColor, 8},
    };
    for (const Case& c : cases) {
        const HostDocument before = MakeHostDocument(20, 10, true, 8);
        HostDocument document = before;
        HostSettings settings;
        settings.imageMode = c.imageMode;
        settings.depth = c.depth;
        FilterHost host(document, settings);
        host.SetEntry(module.Entry());
        EXPECT_EQ(host.RunFilter(), noErr) << "mode " << c.imageMode << " depth " << c.depth;
        EXPECT_EQ(Selectors(host.log), (std::vector<int16_t>{1, 2, 3, 5}));
        EXPECT_EQ(document.pixels, before.pixels) << "mode " << c.imageMode << " depth " << c.depth;
        EXPECT_EQ(host.LiveHandleCount(), 2u);
        EXPECT_FALSE(host.IsLocked(host.Record().parameters));
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, ModuleRun, ::testing::Values("d", "e", "f"));

}  // namespace
