#pragma once

// Apply: the working store's key tables and macros written to the keyboard.

#include "common/result.h"
#include "device/transfer_engine.h"
#include "model/assignment_store.h"
#include "model/device_state.h"

namespace q804::model {

// Encodes the snapshot's macro area and the key table of the current profile (or of all
// three) and writes them between the begin and end of one access. Fails without sending
// anything when the macros do not fit the keyboard even without their names (kRefused,
// "EXTRA_MACRO_TOO_LONG") or no current profile is known; otherwise with the first failing
// step. Later writes are not attempted after a failed one, so key tables never point into a
// half-written macro area. `notice` hears "EXTRA_PROFILE_SPACE_TIGHT" after an upload that
// had to leave the names out.
Status UploadKeyTables(const UploadSnapshot& snapshot, device::TransferEngine& engine,
                       DeviceState& state, bool allProfiles, const ShowMessage& notice);

// Takes the upload snapshot (under both locks, working store first) and uploads it. The
// working store's lock is held only while the snapshot is taken, so editing need not wait
// for the keyboard.
Status ApplyToKeyboard(AssignmentStore& store, device::TransferEngine& engine, DeviceState& state,
                       bool allProfiles, const ShowMessage& notice);

}  // namespace q804::model
