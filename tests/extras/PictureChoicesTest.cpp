// The choices the drawing routines and the image decoder make before any system call: which
// icon suits a rectangle, and how a picture is scaled to the wanted size.
#include <gtest/gtest.h>

#include "extras/IconChoice.h"
#include "extras/ScalingChoice.h"
#include "resources/ModuleResources.h"
#include "shell/AboutBox.h"
#ifdef _WIN32
#include "tests/extras/win32/DecoderFixtures.h"
#endif

namespace {

// The icons' widths come from the module's resources: on Windows those of edition F's module
// of this build, mapped without running its code; on Linux the table the shell hands over.
struct ModuleIcons : ::testing::Test {
#ifdef _WIN32
    void* previous = nullptr;
    HMODULE module = nullptr;
    void SetUp() override {
        module = LoadLibraryExA(EditionFModulePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(module, nullptr) << EditionFModulePath();
        previous = PlatformModuleInstance();
        PlatformSetModuleInstance(module);
    }
    void TearDown() override {
        PlatformSetModuleInstance(previous);
        if (module) FreeLibrary(module);
    }
#endif
};

struct IconCase {
    PlatformRect rect;
    int smallId, largeId;
    bool drawn;
    int expected;
};

TEST_F(ModuleIcons, TheIconNearerTheRectangleIsChosenAndNothingDrawnIntoAnEmptyOne) {
    // The module icon is 32 pixels wide; the large one would be 64.
    const int small = TW_ICON_MODULE, large = 300;
    const IconCase cases[] = {
        {{0, 0, 40, 40}, small, large, true, small},     // 40/32 = 1.25 against 64/40 = 1.6
        {{0, 0, 50, 50}, small, large, true, large},     // 1.56 against 1.28
        {{10, 10, 55, 20}, small, large, true, small},   // 45 wide: 1.406 against 1.422
        {{10, 10, 56, 20}, small, large, true, large},   // 46 wide: 1.4375 against 1.391
        {{0, 0, 500, 500}, small, small, true, small},   // no second icon
        {{0, 0, 500, 500}, small, 0, true, small},
        {{0, 0, 500, 500}, small, -3, true, small},
        {{5, 5, 5, 40}, small, large, false, 0},          // no width
        {{5, 5, 40, 5}, small, large, false, 0},          // no height
        {{40, 5, 5, 40}, small, small, false, 0},         // turned inside out
        {{-1, -1, -1, -1}, small, large, false, 0},       // a control's rectangle that could not be had
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect.left << ", " << c.rect.top << ", " << c.rect.right << ", "
                                          << c.rect.bottom << " ids " << c.smallId << ", " << c.largeId);
        int id = -7;
        EXPECT_EQ(ChooseIconForRect(c.rect, c.smallId, c.largeId, &id), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(id, c.expected);
        }
    }
}

TEST(ChoosePictureForWidth, ATieOfTheRatiosTakesTheLargePicture) {
    // 2378 / 3363 and 2 x 2378 / 3363, inverted, round to the same float: the only tie among
    // small widths up to 4096.
    EXPECT_EQ(ChoosePictureForWidth(2378.0f, 3363.0f, 1, 2), 2);
    EXPECT_EQ(ChoosePictureForWidth(2378.0f, 3362.0f, 1, 2), 1);
    EXPECT_EQ(ChoosePictureForWidth(2378.0f, 3364.0f, 1, 2), 2);
}

int versionQueries = 0;
uint32_t reportedMajor = 0;
uint32_t OsMajor() {
    ++versionQueries;
    return reportedMajor;
}

struct ScalingCase {
    uint32_t width, height;  // wanted, of a 100 x 50 source
    uint32_t major;
    bool ownResizeAllowed;
    ScalingInterpolation interpolation;
    uint32_t scaledWidth, scaledHeight;
    bool ownResize;
    int queries;
};

TEST(ChooseScaling, EnlargesLinearlyAndShrinksByTheSystemsVersion) {
    const ScalingCase cases[] = {
        // Enlarging or keeping the size: linear on any version, which is not even asked.
        {200, 100, 6, true, ScalingInterpolation::ScalingLinear, 200, 100, false, 0},
        {200, 100, 10, true, ScalingInterpolation::ScalingLinear, 200, 100, false, 0},
        {100, 50, 6, true, ScalingInterpolation::ScalingLinear, 100, 50, false, 0},
        {0, 0, 6, true, ScalingInterpolation::ScalingLinear, 100, 50, false, 0},   // 0: the source's own size
        {0, 7, 6, true, ScalingInterpolation::ScalingLinear, 100, 50, false, 0},
        {150, 60, 0, true, ScalingInterpolation::ScalingLinear, 150, 60, false, 0},
        // Shrinking: cubic from version 10 on.
        {50, 25, 10, true, ScalingInterpolation::ScalingHighQualityCubic, 50, 25, false, 1},
        {50, 25, 10, false, ScalingInterpolation::ScalingHighQualityCubic, 50, 25, false, 1},
        {50, 25, 11, true, ScalingInterpolation::ScalingHighQualityCubic, 50, 25, false, 1},
        // Below 10 the caller shrinks itself when it may; the system keeps the source's size.
        {50, 25, 6, true, ScalingInterpolation::ScalingLinear, 100, 50, true, 1},
        {50, 25, 9, true, ScalingInterpolation::ScalingLinear, 100, 50, true, 1},
        {50, 25, 0, true, ScalingInterpolation::ScalingLinear, 100, 50, true, 1},  // a version that could not be had
        {50, 25, 6, false, ScalingInterpolation::ScalingLinear, 50, 25, false, 1},
        // Shrinking along one side is shrinking.
        {200, 25, 6, true, ScalingInterpolation::ScalingLinear, 100, 50, true, 1},
        {99, 50, 10, true, ScalingInterpolation::ScalingHighQualityCubic, 99, 50, false, 1},
    };
    for (const ScalingCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", version " << c.major
                                          << (c.ownResizeAllowed ? ", own resize allowed" : ""));
        versionQueries = 0;
        reportedMajor = c.major;
        const ScalingChoice choice = ChooseScaling(100, 50, c.width, c.height, c.ownResizeAllowed, &OsMajor);
        EXPECT_EQ(choice.interpolation, c.interpolation);
        EXPECT_EQ(choice.width, c.scaledWidth);
        EXPECT_EQ(choice.height, c.scaledHeight);
        EXPECT_EQ(choice.ownResize, c.ownResize);
        EXPECT_EQ(versionQueries, c.queries);
    }
}

}  // namespace
