#pragma once

// Profiles as a whole: the profile working file through which the keyboard's content reaches
// the working store, the keyboard's content read back, backups and restores. Questions to
// the user, dialogs and the keyboard's exclusive use stay with the keyboard session.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/profiles.h"
#include "common/result.h"
#include "device/transfer_engine.h"
#include "foundation/per_user.h"
#include "model/assignment_store.h"
#include "model/device_state.h"
#include "model/key_table_codec.h"
#include "model/profile_file.h"

namespace q804::model {

// The name macros read from the keyboard without one get (followed by their number). Looked
// up each time macros are decoded, so a language file that appears or changes later counts.
using UnnamedMacroPrefix = std::function<std::u16string()>;

// Everything the profile operations work on; owned by the keyboard session.
struct ProfileContext {
    AssignmentStore& store;
    device::TransferEngine& engine;
    DeviceState& state;
    PerUserPaths paths;
    std::filesystem::path userModeTemplate;
    UnnamedMacroPrefix unnamedMacroPrefix;
    // Hears notices that do not end an operation ("PROFILE_FORMAT_ERROR",
    // "EXTRA_PROFILE_SPACE_TIGHT").
    ShowMessage notice;
};

// The working file: one file, "$Profile0", serves all three profiles.
std::filesystem::path ProfileFilePath(const PerUserPaths& paths, int profile);

// Saves the working store into the working file of the current profile, only when that
// file already exists.
Status SaveToProfileFile(ProfileContext& context);

// What the keyboard holds, read as one group: the three key tables and the macro area as
// they came, and the store they decode to.
struct KeyboardContent {
    std::array<KeyTable, kProfileCount> tables{};
    // The area as read; empty when it does not begin with its start mark (no macros).
    std::vector<std::uint8_t> macroArea;
    // Why the area could not be decoded; the store then holds no macros.
    std::optional<Error> macroAreaDamage;
    LoadedStore store;
};

// Reads the keyboard's content. A device failure is an error; a damaged macro area is not,
// it is reported in the content so that the caller can keep what it has.
Result<KeyboardContent> ReadKeyboardContent(device::TransferEngine& engine, DeviceState& state,
                                            std::u16string_view unnamedMacroPrefix);

// Reads the keyboard's three key tables and its macro area and writes them as a profile
// file (atomically), exactly as the keyboard holds them. A damaged macro area is an error,
// and so is a path that holds anything but a regular file (a link is written through).
Status ExportKeyboardToFile(device::TransferEngine& engine, DeviceState& state,
                            const std::filesystem::path& path,
                            std::u16string_view unnamedMacroPrefix);

// How an arrival's reload ended.
struct ReloadOutcome {
    enum class Kind {
        kLoaded,           // the keyboard's content, with the working file's host-only data
        kKeptWorkingFile,  // the macro area was damaged: the previous working file stays
        kKeyTablesOnly,    // the macro area was damaged and no working file was usable
        kDefaultStore,     // the keyboard could not be read: a default store
    };
    Kind kind = Kind::kLoaded;
    // What went wrong, for every kind but kLoaded (and a working file that could not be
    // written even then).
    std::optional<Error> problem;
};

// Refreshes the working store from the keyboard through the working file. What only the
// program keeps (program and text entries with their texts, loop counts typed for macro
// keys, macro names and exact delays) survives for every key and macro the keyboard still
// holds as the working file left it. A damaged macro area never leads to a store that
// would erase the keyboard's key tables at the next Apply.
ReloadOutcome ReloadFromKeyboard(ProfileContext& context);

// Restores a profile file: validates it, loads it, saves it as the working file and uploads
// all three profiles. A file that fails validation changes nothing: a kRefused error with
// "MAIN_PROMPT_INPORT" (after a "PROFILE_FORMAT_ERROR" notice when its header was wrong).
// An upload failure leaves the restored store in place.
Status RestoreFromFile(ProfileContext& context, const std::filesystem::path& path);

// Writes the working store to a profile file of the user's choice. A path that holds
// anything but a regular file is refused; a symbolic link is written through.
Status BackupToFile(ProfileContext& context, const std::filesystem::path& path);

}  // namespace q804::model
