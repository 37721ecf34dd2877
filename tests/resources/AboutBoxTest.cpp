// The about box and the alerts through the Linux dialog stand-in, which runs the module's
// dialog procedures, and the choice of the about box's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "shell/AboutBox.h"
#include "shell/ModuleGlobals.h"

namespace {

// The platform hooks installed in SetUp fill these lists, and SetUp empties them before each test.
std::vector<std::string> dialogsRequested;
std::vector<std::string> addressesOpened;
// This is the control id Respond returns as the one that ended a dialog, and -1 stands for the
// window's close button.
int controlToPress = 0;
// It stays -1 until a dialog is shown and then holds aboutBoxOpen as it was at that moment. That
// lets a test tell whether the box was marked open while it was up.
int aboutBoxOpenWhileShown = -1;
bool reenterWhileShown = false;

void RecordDialog(const char* name) { dialogsRequested.emplace_back(name); }
void RecordAddress(const char* address) { addressesOpened.emplace_back(address); }
// Respond runs while a dialog is shown. It records aboutBoxOpen, calls ShowAboutBox again when a
// test asks for re-entry, and returns the control to press.
int Respond(const char* /*name*/) {
    aboutBoxOpenWhileShown = aboutBoxOpen;
    if (reenterWhileShown) ShowAboutBox();
    return controlToPress;
}

class DialogTest : public testing::Test {
protected:
    // Every global and aboutBoxOpen outlive a single test, so they are reset here. The platform's
    // dialog and web-address calls are then routed to the recorders.
    void SetUp() override {
        dialogsRequested.clear();
        addressesOpened.clear();
        controlToPress = 0;
        aboutBoxOpenWhileShown = -1;
        reenterWhileShown = false;
        aboutBoxOpen = 0;
        PlatformSetDialogObserver(RecordDialog);
        PlatformSetDialogResponder(Respond);
        PlatformSetWebAddressObserver(RecordAddress);
    }
    // The hooks are removed so that later tests never reach this file's recorders, and any open
    // mark a test set is cleared.
    void TearDown() override {
        PlatformSetDialogObserver(nullptr);
        PlatformSetDialogResponder(nullptr);
        PlatformSetWebAddressObserver(nullptr);
        aboutBoxOpen = 0;
    }
};

// The box prints its text to stderr and is marked open only while it is shown. With control 0
// pressed, no web address is opened.
TEST_F(DialogTest, AboutBoxShowsItsTextAndClosesWithTheWindow) {
    testing::internal::CaptureStderr();
    ShowAboutBox();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "About: Tarnwell E - Fills in transparent areas\n");
    EXPECT_EQ(dialogsRequested, std::vector<std::string>{"ABOUTBOX"});
    EXPECT_EQ(aboutBoxOpenWhileShown, 1);
    EXPECT_EQ(aboutBoxOpen, 0);
    EXPECT_TRUE(addressesOpened.empty());
}

TEST_F(DialogTest, AboutBoxEndsWithTheControlThatEndedIt) {
    struct Case {
        int press;  // -1: the window's close button
        intptr_t result;
        bool opensWebAddress;
    };
    // Closing the window ends the box with 1. Control 5, the web button, ends it with 5 and opens
    // the site. Control 2 only ends it with 2.
    const Case cases[] = {{-1, 1, false}, {5, 5, true}, {2, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        addressesOpened.clear();
        controlToPress = c.press;
        testing::internal::CaptureStderr();
        EXPECT_EQ(PlatformRunModalDialog("ABOUTBOX", AboutDialogProc, 0), c.result);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(aboutBoxOpen, 0);
        if (c.opensWebAddress) {
            EXPECT_EQ(addressesOpened, std::vector<std::string>{"https://www.marrowind.example/"});
        } else {
            EXPECT_TRUE(addressesOpened.empty());
        }
    }
}

// The nested ShowAboutBox called from Respond finds the box marked open and shows nothing, so only
// one dialog is requested. The outer call still clears the mark.
TEST_F(DialogTest, SecondAboutCallWhileTheBoxIsUpShowsNothing) {
    reenterWhileShown = true;
    testing::internal::CaptureStderr();
    ShowAboutBox();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialogsRequested, std::vector<std::string>{"ABOUTBOX"});
    EXPECT_EQ(aboutBoxOpen, 0);
}

// A box that was marked open from outside is left as it is: nothing is shown and the mark stays.
TEST_F(DialogTest, AboutCallWhileMarkedOpenShowsNothing) {
    aboutBoxOpen = 1;
    ShowAboutBox();
    EXPECT_TRUE(dialogsRequested.empty());
    EXPECT_EQ(aboutBoxOpen, 1);
}

TEST_F(DialogTest, CommandsWithANotificationAreIgnored) {
    aboutBoxOpen = 1;
    // The high word carries the notification code and the low word the control id, so 6 << 16 | 5
    // gives 0x60005. Both procedures return 1 for it but act on nothing, and an unrelated message
    // returns 0.
    const uintptr_t buttonWithFocusChange = (6u << 16) | 5u;  // BN_SETFOCUS from the web button
    EXPECT_EQ(AboutDialogProc(nullptr, PlatformMessageCommand, buttonWithFocusChange, 0), 1);
    EXPECT_EQ(AlertDialogProc(nullptr, PlatformMessageCommand, buttonWithFocusChange, 0), 1);
    EXPECT_EQ(aboutBoxOpen, 1);
    EXPECT_TRUE(addressesOpened.empty());
    EXPECT_EQ(AboutDialogProc(nullptr, 0x0200 /* mouse move */, 0, 0), 0);
}

TEST_F(DialogTest, RefusalsShowTheirAlertsAndEndWithTheButton) {
    testing::internal::CaptureStderr();
    ShowRefusalNoTransparency();
    ShowRefusalOldHost();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "Needs Transparency: This filter cannot operate on the image's background. Use it on a layer with "
              "transparent regions.\n"
              "Old standard: This filter cannot run because the paint program does not support enough of the "
              "Photoshop plug-in standard.\n");
    EXPECT_EQ(dialogsRequested, (std::vector<std::string>{"REFUSAL1", "REFUSAL2"}));
    // The value 0 shows that the alerts do not mark the about box open.
    EXPECT_EQ(aboutBoxOpenWhileShown, 0);

    testing::internal::CaptureStderr();
    // With control 0 pressed, an alert ends with 1.
    EXPECT_EQ(ShowAlert("REFUSAL1"), 1);
    controlToPress = -1;  // the window's close button cancels
    EXPECT_EQ(ShowAlert("NOT_ENOUGH_MEMORY"), 2);
    testing::internal::GetCapturedStderr();
}

TEST_F(DialogTest, AlertTheModuleLacksShowsNothing) {
    testing::internal::CaptureStderr();
    // A result of -1 and an untouched aboutBoxOpenWhileShown show that an unknown alert name
    // reaches no dialog.
    EXPECT_EQ(ShowAlert("REFUSALLAYERMASKS"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(aboutBoxOpenWhileShown, -1);
}

// The cases put the switch between 154 and 155, next to the geometric mean of 109 and 218 (about
// 154.1), so nearness is by ratio. A large id of 0, or one equal to the small id, yields the small
// picture.
TEST(ChooseBitmapForWidth, PicksThePictureNearerTheControlWidth) {
    struct Case {
        int width;
        int smallId, largeId;
        bool isIcon;
        int expected;
    };
    // Bitmap 270 is 109 pixels wide, 271 twice that; the module icon 256 is 32 wide.
    const Case cases[] = {
        {110, 270, 271, false, 270}, {200, 270, 271, false, 271},  // the about box at two scales
        {154, 270, 271, false, 270}, {155, 270, 271, false, 271},  // either side of the switch
        {40, 270, 271, false, 270},   {1000, 270, 271, false, 271},
        {200, 270, 0, false, 270},    {200, 270, 270, false, 270},  // no large picture
        {40, 256, 300, true, 256},    {50, 256, 300, true, 300},    // an icon: 32 wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Only the width varies: the rectangle spans c.width across and 9 down.
        const PlatformRect rect = {10, 5, 10 + c.width, 5 + 9};
        EXPECT_EQ(ChooseBitmapForWidth(rect, c.smallId, c.largeId, c.isIcon), c.expected);
    }
}

}  // namespace
