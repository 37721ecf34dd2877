// The kept records of a host run, for tests whose routines hand batches to the job runner:
// the shell's side of a batch asks the host whether the user cancelled.
#pragma once

#include "tests/shell/RecordFixture.h"

struct JobsFixture : LockedBlocksFixture {
    static Boolean TW_CDECL NeverAbort() { return 0; }
    void SetUp() override {
        LockedBlocksFixture::SetUp();
        record.abortProc = &NeverAbort;
        parameters->runMode = RunModeHost;
    }
};
