// The shell's side of the engine's job runner and render pass: the host calls a batch makes
// between its jobs (the cancel test, the request and delivery of a finished tile's region,
// its write-back, progress, a failure in the result word) and the run's settings taken from
// the kept records. Host's thread only.
#pragma once

#include "engine/jobs/JobHost.h"

// The callbacks; each reads the module globals of the current call when it is made.
const JobHost& ShellJobHost();
// The run's source image, row buffer, sampling factor, region offsets and working rectangle
// as they are now (a module without kept records gets the engine's defaults).
RunSettings CurrentRunSettings();
