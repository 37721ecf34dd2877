// Edition F's fill preparation: its fill-field step builds the opacity mask itself, so the
// preparation neither empties the mask slot nor asks for a mask of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/FilterHost.h"
#include "shell/ModuleGlobals.h"
#include "shell/PendingSteps.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

std::vector<std::string> steps;
ImagePyramid* maskAtFillField = nullptr;
void NoteStep(const char* step) {
    std::string s = step;
    steps.push_back(s);
    if (s == "BuildFillField") maskAtFillField = parameterBlock->opacityMask;
}

TEST(EditionFDriver, FillFieldStepOwnsTheMask) {
    static_assert(sizeof(ParameterBlock) == (sizeof(void*) == 8 ? 56 : 44), "three fill-image slots");
    HostDocument document = MakeHostDocument(16, 8, true, 8);
    FilterHost host(document);
    host.SetEntry(&PluginMain);
    ASSERT_EQ(host.CallSelector(filterSelectorParameters), noErr);
    ASSERT_EQ(host.CallSelector(filterSelectorPrepare), noErr);
    ImagePyramid* earlier = reinterpret_cast<ImagePyramid*>(&host);  // left by the edition's own step
    reinterpret_cast<ParameterBlock*>(*host.Record().parameters)->opacityMask = earlier;

    SetPendingStepObserver(&NoteStep);
    EXPECT_EQ(host.CallSelector(filterSelectorStart), noErr);
    SetPendingStepObserver(nullptr);
    // Steps already built run without telling.
    const std::vector<std::string> order = {"BuildFillField", "BleedPyramidColour", "RunRenderPass",
                                            "ReleaseFillImages"};
    std::vector<std::string> told;
    for (const std::string& s : steps) {
        EXPECT_NE(s, "BuildOpacityMask");
        if (std::find(order.begin(), order.end(), s) != order.end()) told.push_back(s);
    }
    std::vector<std::string> expected;
    for (const std::string& s : order)
        if (std::find(steps.begin(), steps.end(), s) != steps.end()) expected.push_back(s);
    EXPECT_EQ(told, expected);
    if (std::find(steps.begin(), steps.end(), "BuildFillField") != steps.end()) {
        EXPECT_EQ(maskAtFillField, earlier);
    }
    reinterpret_cast<ParameterBlock*>(*host.Record().parameters)->opacityMask = nullptr;
    EXPECT_EQ(host.CallSelector(filterSelectorFinish), noErr);
}

}  // namespace
