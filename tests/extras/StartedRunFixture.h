// A started run through our host: parameters and prepare sent, both blocks locked and the
// run buffers made, as the start selector has them before it runs the filter.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shell/PluginEntry.h"
#include "tests/extras/HostFixture.h"

struct StartedRun : HostFixture {
    bool started = false;  // this fixture locked the blocks and made the run buffers

    void Start(const HostDocument& layer, const HostSettings& settings = HostSettings{}) {
        Stop();
        host.reset();
        document = layer;
        host = std::make_unique<FilterHost>(document, settings);
        host->SetEntry(&PluginMain);
        host->PrepareRecord();
        ASSERT_EQ(host->CallSelector(filterSelectorParameters), noErr);
        ASSERT_EQ(host->CallSelector(filterSelectorPrepare), noErr);
        Bind();
        LockPluginBlocks();
        ASSERT_TRUE(BlocksLocked());
        started = true;
        ASSERT_TRUE(AllocateRunBuffers(pluginData));
        InitRunAtStart(pluginData);
        parameterBlock->runMode = RunModeHost;
    }
    // Takes what the module wrote into the host's last output region into the document.
    void CommitLastRegion() {
        if (host->Record().advanceState) host->Record().advanceState();
    }
    // Ends the run as finish does and hands the blocks back.
    void Stop() {
        if (started && BlocksLocked()) {
            EndRun(pluginData);
            UnlockPluginBlocks();
        }
        started = false;
        if (host && host->Record().parameters && host->DataSlot() != 0) {
            host->faults = HostFaults{};
            host->CallSelector(filterSelectorFinish);
        }
        Bind();
    }
    void TearDown() override {
        Stop();
        HostFixture::TearDown();
    }
};
