// The host-kept blocks as the entry point creates, locks and unlocks them, for the routines
// beside the selector handlers that work on the same blocks.
#pragma once

#include "pluginapi/PluginApi.h"

// The host's handle callbacks; a host that lacks one behaves as if the call failed.
Handle NewHostHandle(int32_t size);
Ptr LockHostHandle(Handle handle);
void UnlockHostHandle(Handle handle);
// The data-slot handle of the current call.
Handle DataHandle();
// Both blocks are locked in this call.
bool BlocksLocked();
// Locks the ParameterBlock and the PluginData into the module globals (both or neither); a
// missing handle or a failed lock is recorded in the result word.
void LockPluginBlocks();
// Hands both blocks back to the host, the data block first.
void UnlockPluginBlocks();
// A handle the host has just made for the block: its first lock gives it a clean state.
void MarkNewParameterHandle(Handle handle);
void MarkNewDataHandle(Handle handle);
