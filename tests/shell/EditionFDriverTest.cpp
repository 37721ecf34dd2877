// Edition F's fill preparation: its fill-field step builds the opacity mask itself, so the
// preparation neither empties the mask slot nor asks for a mask of its own. The two steps are
// watched by wrapping them at link time.
#include <gtest/gtest.h>

#include "host/FilterHost.h"
#include "shell/ModuleGlobals.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {
int fillFieldCalls = 0;
int separateMaskCalls = 0;
ImagePyramid* maskAtFillField = nullptr;
ImagePyramid* maskBuilt = nullptr;
}  // namespace

extern "C" {
void __real__Z14BuildFillFieldP12ImagePyramid(ImagePyramid* source);
void __wrap__Z14BuildFillFieldP12ImagePyramid(ImagePyramid* source) {
    ++fillFieldCalls;
    maskAtFillField = parameterBlock->opacityMask;
    __real__Z14BuildFillFieldP12ImagePyramid(source);
    maskBuilt = parameterBlock->opacityMask;
}
ImagePyramid* __real__Z16BuildOpacityMaskP12ImagePyramid(ImagePyramid* source);
ImagePyramid* __wrap__Z16BuildOpacityMaskP12ImagePyramid(ImagePyramid* source) {
    ++separateMaskCalls;
    return __real__Z16BuildOpacityMaskP12ImagePyramid(source);
}
}

namespace {

TEST(EditionFDriver, FillFieldStepOwnsTheMask) {
    static_assert(sizeof(ParameterBlock) == (sizeof(void*) == 8 ? 56 : 44), "three fill-image slots");
    HostDocument document = MakeHostDocument(16, 8, true, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) document.SetSample(x, y, 3, x < 8 ? 255 : 0);
    FilterHost host(document);
    host.SetEntry(&PluginMain);
    ASSERT_EQ(host.CallSelector(filterSelectorParameters), noErr);
    ASSERT_EQ(host.CallSelector(filterSelectorPrepare), noErr);
    ImagePyramid* earlier = reinterpret_cast<ImagePyramid*>(&host);  // left by an earlier step
    reinterpret_cast<ParameterBlock*>(*host.Record().parameters)->opacityMask = earlier;

    EXPECT_EQ(host.CallSelector(filterSelectorStart), noErr);
    EXPECT_EQ(fillFieldCalls, 1);
    EXPECT_EQ(separateMaskCalls, 0);
    // The mask slot as the preparation left it when the fill-field step began, then its own mask.
    EXPECT_EQ(maskAtFillField, earlier);
    EXPECT_NE(maskBuilt, nullptr);
    EXPECT_NE(maskBuilt, earlier);
    EXPECT_EQ(reinterpret_cast<ParameterBlock*>(*host.Record().parameters)->opacityMask, nullptr);
    EXPECT_EQ(host.CallSelector(filterSelectorFinish), noErr);
}

}  // namespace
