#pragma once

// The profile working file: one file, "$Profile0", serves all three profiles, and through it
// the keyboard's content reaches the working store. While an upload of what it holds has not
// finished, a mark beside it ("$Profile0.pending") says so: the keyboard may hold something
// else, and the next start of either front end sends the file again before it trusts it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"
#include "device/transfer_engine.h"
#include "foundation/per_user.h"
#include "model/assignment_store.h"
#include "model/device_state.h"

namespace q804::session {

// The name macros read from the keyboard without one get (followed by their number). Looked
// up each time macros are decoded, so a language file that appears or changes later counts.
using UnnamedMacroPrefix = std::function<std::u16string()>;

// Everything the working file's operations work on; owned by the keyboard session.
struct ProfileContext {
    model::AssignmentStore& store;
    device::TransferEngine& engine;
    model::DeviceState& state;
    PerUserPaths paths;
    std::filesystem::path userModeTemplate;
    UnnamedMacroPrefix unnamedMacroPrefix;
    // Hears notices that do not end an operation ("PROFILE_FORMAT_ERROR",
    // "EXTRA_PROFILE_SPACE_TIGHT").
    model::ShowMessage notice;
};

// How an arrival's reload ended.
struct ReloadOutcome {
    enum class Kind {
        kLoaded,           // the keyboard's content, with the working file's host-only data
        kKeptWorkingFile,  // the macro area was damaged: the previous working file stays
        kKeyTablesOnly,    // the macro area was damaged and no working file was usable
        kDefaultStore,     // the keyboard could not be read: a default store
        kSentWorkingFile,  // an upload had not finished: the working file went to the keyboard
        kNotYetSent,       // ... and still has not: the store holds the working file
    };
    Kind kind = Kind::kLoaded;
    // What went wrong, for every kind but kLoaded and kSentWorkingFile (and a working file
    // that could not be written even then).
    std::optional<Error> problem;
};

std::filesystem::path PendingMarkPath(const PerUserPaths& paths);

// Whether an upload of the working file has not finished.
bool UploadPending(const PerUserPaths& paths);
// Sets the mark before the working file changes ahead of the keyboard; a kFile error when it
// cannot be made, and then nothing may change.
Status MarkUploadPending(const PerUserPaths& paths);
// Clears the mark once the keyboard holds what the working file holds.
void ClearUploadPending(const PerUserPaths& paths);

// Saves a store as the working file ahead of an upload, marked as not yet on the keyboard;
// only when the working file already exists (without a folder of the user's own there is
// none). A failed save is a kFile error that leaves the file and its mark as they were.
Status SaveWorkingFileAhead(const PerUserPaths& paths, model::WorkingStore& store);

// Refreshes the working store from the keyboard through the working file. What only the
// program keeps (program and text entries with their texts, loop counts typed for macro
// keys, macro names and exact delays) survives for every key and macro the keyboard still
// holds as the working file left it. A damaged macro area never leads to a store that
// would erase the keyboard's key tables at the next Apply.
ReloadOutcome ReloadFromKeyboard(ProfileContext& context);

}  // namespace q804::session
