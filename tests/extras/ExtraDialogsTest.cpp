// The About box from an instance and the two dialogs the module does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extras/ExtraDialogs.h"
#include "extras/HostFramework.h"
#include "platform/Platform.h"
#include "shell/ModuleGlobals.h"

namespace {

std::vector<std::string> requested;
void NoteDialog(const char* name) { requested.emplace_back(name); }

struct DialogFixture : ::testing::Test {
    void SetUp() override {
        requested.clear();
        aboutBoxOpen = 0;
        PlatformSetDialogObserver(&NoteDialog);
    }
    void TearDown() override {
        PlatformSetDialogObserver(nullptr);
        aboutBoxOpen = 0;
    }
};

TEST_F(DialogFixture, DialogsTheModuleDoesNotHold) {
    for (uint8_t open : {0, 1}) {
        requested.clear();
        aboutBoxOpen = open;
        EXPECT_EQ(ShowInstallationDialog(), -1);
        EXPECT_EQ(ShowRefusalLayerMasks(), -1);
        // The dialog procedure never ran: it would have changed the flag.
        EXPECT_EQ(aboutBoxOpen, open);
        EXPECT_EQ(requested, (std::vector<std::string>{"INSTALLATION", "REFUSALLAYERMASKS"}));
    }
}

// The Linux stand-in closes the box at once; on Windows the boxes are checked on a desktop
// (scripts/check-about-box-wine.sh).
#ifndef _WIN32
TEST_F(DialogFixture, AboutBoxFromAnInstanceWhileOneIsOpen) {
    aboutBoxOpen = 1;
    OpenAboutBox();  // the bridge's own entry leaves an open box alone
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(ShowAboutBoxFrom(PlatformModuleInstance()), 1);  // closed with the window
    EXPECT_EQ(requested, (std::vector<std::string>{"ABOUTBOX"}));
    EXPECT_EQ(aboutBoxOpen, 0);
    OpenAboutBox();
    EXPECT_EQ(requested.size(), 2u);
}
#endif

}  // namespace
