// Our own host with the module globals bound to its record, for routines that call the host
// (handle callbacks, progress) outside a selector call.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/FilterHost.h"
#include "shell/ModuleGlobals.h"
#include "shell/PluginEntry.h"
#include "shell/RunState.h"

extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

struct HostFixture : ::testing::Test {
    HostDocument document = MakeHostDocument(40, 30, true, 8);
    std::unique_ptr<FilterHost> host;
    int16_t result = 0;

    void SetUp() override {
        host = std::make_unique<FilterHost>(document);
        host->SetEntry(&PluginMain);
        host->PrepareRecord();
        Bind();
    }
    void TearDown() override {
        if (host->Record().parameters && host->DataSlot() != 0) {
            host->faults = HostFaults{};
            host->CallSelector(filterSelectorFinish);
        }
        hostRecord = nullptr;
        hostDataSlot = nullptr;
        hostResult = nullptr;
        parameterBlock = nullptr;
        pluginData = nullptr;
    }
    // The module globals as the entry point sets them for a call, no block locked.
    void Bind() {
        hostRecord = &host->Record();
        hostDataSlot = &host->DataSlot();
        hostResult = &result;
        result = 0;
        failedStep = 0;
        parameterBlock = nullptr;
        pluginData = nullptr;
    }
    // Every handle that reached the host's lock or unlock is one the host made.
    bool OnlyHostHandlesLocked() const {
        for (const HandleCall& c : host->log.handleCalls) {
            if ((c.kind == HandleCallKind::Lock || c.kind == HandleCallKind::Unlock) && !host->IsLiveHandle(c.handle))
                return false;
        }
        return true;
    }
};
