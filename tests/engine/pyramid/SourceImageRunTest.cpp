// The source image through a whole run on our host: a start holds an image of the filter
// rectangle's size, of the pixel type of the layer's depth, from the import to the last
// step of the pass; finish releases its tiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pyramid/ImagePyramid.h"
#include "host/FilterHost.h"
#include "shell/ModuleGlobals.h"
#include "shell/OutputComposition.h"
#include "shell/PendingSteps.h"
#include "shell/RunState.h"
#include "shell/SourceImport.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

namespace {

struct Seen {
    std::string step;
    bool storage;
    int32_t width, height;
    PixelType pixelType;
    int32_t lastLevel;
    bool viaSourcePyramid;
};
std::vector<Seen> seen;

void NoteStep(const char* step) {
    // Steps of the pass only: the empty pyramid's resampling table is made at every prepare.
    if (std::string(step) == "BuildLanczosTable") return;
    const ImagePyramid& image = pluginData->sourceImage;
    seen.push_back(Seen{step, image.tileTable != nullptr, image.levelWidth[0], image.levelHeight[0], image.pixelType,
                        image.lastLevel, SourcePyramid() == &image});
}

void NoteWriteBack(const JobRecord* /*record*/) { NoteStep("WriteBackTile"); }

struct SourceImageRun : ::testing::Test {
    void SetUp() override {
        seen.clear();
        SetPendingStepObserver(&NoteStep);
        SetWriteBackObserver(&NoteWriteBack);
    }
    void TearDown() override {
        SetWriteBackObserver(nullptr);
        SetPendingStepObserver(nullptr);
    }
};

PluginData* Data(FilterHost& host) {
    Handle h = reinterpret_cast<Handle>(host.DataSlot());
    return h ? reinterpret_cast<PluginData*>(*h) : nullptr;
}

TEST_F(SourceImageRun, StartHoldsAnImageOfTheFilterRectangle) {
    struct Case {
        bool rgb;
        int32_t depth;
        PixelType pixelType;
    } cases[] = {
        {true, 8, PixelType::PixelTypeRgba8},   {false, 8, PixelType::PixelTypeRgba8},  {true, 16, PixelType::PixelTypeRgba16},
        {false, 16, PixelType::PixelTypeRgba16}, {true, 32, PixelType::PixelTypeRgbaFloat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rgb ? "rgb " : "gray ") << c.depth);
        seen.clear();
        HostDocument document = MakeHostDocument(800, 400, c.rgb, c.depth);
        HostSettings settings;
        settings.useFilterRect = true;
        settings.filterRect = VRect{10, 20, 310, 720};  // 700 x 300
        FilterHost host(document, settings);
        host.SetEntry(&PluginMain);
        ASSERT_EQ(host.RunFilter(), noErr);

        // From the import to the end of the pass.
        std::vector<std::string> steps;
        for (const Seen& s : seen) {
            steps.push_back(s.step);
            SCOPED_TRACE(s.step);
            EXPECT_TRUE(s.storage);
            EXPECT_EQ(s.width, 700);
            EXPECT_EQ(s.height, 300);
            EXPECT_EQ(s.pixelType, c.pixelType);
            EXPECT_EQ(s.lastLevel, 10);
            EXPECT_TRUE(s.viaSourcePyramid);
        }
        ASSERT_FALSE(steps.empty());

        // Finish released the tiles; the record stays in the host's block for the next run.
        PluginData* data = Data(host);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->sourceImage.tileTable, nullptr);
        EXPECT_EQ(data->sourceImage.tileCount, 0);

        // The next run makes it again.
        seen.clear();
        ASSERT_EQ(host.RunFilter(), noErr);
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen.front().storage);
        EXPECT_EQ(Data(host)->sourceImage.tileTable, nullptr);
    }
}

// A filter rectangle without pixels leaves nothing to hold: the start fails with the source
// image's result and step, and imports nothing.
TEST_F(SourceImageRun, EmptyFilterRectangleFailsTheStart) {
    HostDocument document = MakeHostDocument(40, 30, true, 8);
    HostSettings settings;
    settings.useFilterRect = true;
    settings.filterRect = VRect{5, 5, 5, 25};
    FilterHost host(document, settings);
    host.SetEntry(&PluginMain);
    EXPECT_EQ(host.RunFilter(), ResultSourceImageFailed);
    EXPECT_EQ(failedStep, StepCodeSourceAlloc);
    EXPECT_TRUE(seen.empty());
    PluginData* data = Data(host);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->sourceImage.tileTable, nullptr);
}

}  // namespace
