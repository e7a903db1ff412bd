#pragma once

// The exchanges with the keyboard that the session's operations are made of: what an arrival
// reads first, the current profile, the upload of key tables and macros, and the keyboard's
// whole content read back. Each is called with the session's access group held.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/profiles.h"
#include "common/result.h"
#include "device/transfer_engine.h"
#include "model/assignment_store.h"
#include "model/device_state.h"
#include "model/key_table_codec.h"
#include "model/profile_file.h"

namespace q804::session {

struct ArrivalReadResult {
    int defaultMatrix = 0;  // device result of reading the factory key table
    int settings = 0;       // device result of reading the settings
};

// What every arrival of a keyboard reads first: the factory key table into the default
// matrix (kept as it was when the read fails) and the macro capacity from the settings.
ArrivalReadResult ReadKeyboardBasics(device::TransferEngine& engine, model::DeviceState& state);

// The cached profile, or byte 10 of the keyboard's settings when the cache is -1 (cached on
// success); -1 when the keyboard cannot be read.
int ReadCurrentProfile(device::TransferEngine& engine, std::atomic<int>& cache);

// Makes profile p (0..2) the keyboard's current one and caches it; a failed write leaves the
// cache at -1 so the next read asks the keyboard. A negative or too large p does nothing.
// Returns the device result of the last step, or 0 when nothing was done.
int WriteCurrentProfile(device::TransferEngine& engine, std::atomic<int>& cache, int profile);

// Whether macros of this size fit a keyboard of this capacity at all (names left out if need
// be); an unknown capacity (0) is checked at the upload itself. kRefused with
// "EXTRA_MACRO_TOO_LONG" when they do not.
Status MacrosFit(std::span<const model::MacroRecord> macros, unsigned capacity);

// Encodes the snapshot's macro area and the key tables of the given profiles and writes them
// between the begin and end of one access. Fails without sending anything when the macros do
// not fit the keyboard even without their names (kRefused, "EXTRA_MACRO_TOO_LONG");
// otherwise with the first failing step. Later writes are not attempted after a failed one,
// so key tables never point into a half-written macro area. `notice` hears
// "EXTRA_PROFILE_SPACE_TIGHT" after an upload that had to leave the names out.
Status UploadKeyTables(const model::UploadSnapshot& snapshot, device::TransferEngine& engine,
                       model::DeviceState& state, std::span<const int> profiles,
                       const model::ShowMessage& notice);

// What the keyboard holds, read as one group: the three key tables and the macro area as
// they came, and the store they decode to.
struct KeyboardContent {
    std::array<model::KeyTable, kProfileCount> tables{};
    // The area as read; empty when it does not begin with its start mark (no macros).
    std::vector<std::uint8_t> macroArea;
    // Why the area could not be decoded; the store then holds no macros.
    std::optional<Error> macroAreaDamage;
    model::LoadedStore store;
};

// Reads the keyboard's content. A device failure is an error; a damaged macro area is not,
// it is reported in the content so that the caller can keep what it has.
Result<KeyboardContent> ReadKeyboardContent(device::TransferEngine& engine,
                                            model::DeviceState& state,
                                            std::u16string_view unnamedMacroPrefix);

// Reads the keyboard's three key tables and its macro area and writes them as a profile
// file (atomically), exactly as the keyboard holds them. A damaged macro area is an error,
// and so is a path that holds anything but a regular file (a link is written through).
Status ExportKeyboardToFile(device::TransferEngine& engine, model::DeviceState& state,
                            const std::filesystem::path& path,
                            std::u16string_view unnamedMacroPrefix);

}  // namespace q804::session
