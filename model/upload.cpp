/*
 * Reads the keyboard's basics on arrival and uploads the store. ReadKeyboardBasics stores the
 * default key table and macro capacity in DeviceState. UploadKeyTables checks the macros against
 * that capacity and encodes each key table with that table. ApplyToKeyboard takes the snapshot
 * under both locks, then releases the working store before the upload runs.
 */
#include "model/upload.h"

#include <new>
#include <string>
#include <vector>

#include "model/current_profile.h"
#include "model/macro_area.h"

namespace q804::model {

ArrivalReadResult ReadKeyboardBasics(device::TransferEngine& engine, DeviceState& state) {
    ArrivalReadResult result;
    KeyTable table{};
    result.defaultMatrix = engine.ReadDefaultKeyTable(table);
    if (result.defaultMatrix == device::kResultSuccess) {
        state.defaultMatrix.Replace(table);
    }
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    result.settings = engine.ReadDeviceSettings(settings);
    if (result.settings == device::kResultSuccess) {
        // The capacity is macro units times bytes per unit. On a failed read the previous capacity
        // and matrix stay.
        state.macroCapacity.store(static_cast<unsigned>(settings[device::settings::kMacroUnits]) *
                                  device::settings::kMacroUnitBytes);
    }
    return result;
}

Status UploadKeyTables(const UploadSnapshot& snapshot, device::TransferEngine& engine,
                       DeviceState& state, bool allProfiles, const ShowMessage& notice) {
    auto lock = snapshot.Lock();
    const MacroAreaSize sizes = MacroAreaSizes(snapshot.macros());
    const std::size_t capacity = state.macroCapacity.load();
    // Checked before any keyboard access, so a refusal sends nothing.
    if (sizes.withoutNames > capacity) {
        return Error{"the macros need " + std::to_string(sizes.withoutNames) +
                         " bytes; the keyboard holds " + std::to_string(capacity),
                     ErrorCode::kRefused, "EXTRA_MACRO_TOO_LONG"};
    }
    // Capacity 1000 with 800 bytes without names and 1200 with them: tight, so an 800-byte area
    // without names is sent and the notice follows.
    const bool tight = sizes.withNames > capacity;
    std::vector<std::uint8_t> area;
    try {
        area.resize(tight ? sizes.withoutNames : sizes.withNames);
    } catch (const std::bad_alloc&) {
        return Error{"out of memory for the macro area", ErrorCode::kOutOfMemory};
    }
    EncodeMacroArea(area, !tight, snapshot.macros());

    std::vector<int> profiles;
    if (allProfiles) {
        for (int profile = 0; profile < kProfileCount; ++profile) {
            profiles.push_back(profile);
        }
    } else {
        const int current = CurrentProfile(engine, state.currentProfile);
        if (current < 0) {
            return Error{"the keyboard's current profile cannot be read", ErrorCode::kKeyboard};
        }
        profiles = {current};
    }
    // Copied once, so every table is encoded against the same default matrix.
    const KeyTable matrix = state.defaultMatrix.Copy();
    std::vector<KeyTable> tables;
    for (int profile : profiles) {
        tables.push_back(EncodeKeyTable(snapshot, profile, matrix));
    }

    (void)engine.BeginDeviceAccess();  // its answer says nothing the writes will not say
    Status written = device::StatusOfResult("writing the macros", engine.WriteMacroArea(area));
    // Stops at the first failure, yet EndDeviceAccess is still called.
    for (std::size_t i = 0; i < profiles.size() && written; ++i) {
        written = device::StatusOfResult(
            "writing the key table of profile " + std::to_string(profiles[i] + 1),
            engine.WriteKeyTable(tables[i], profiles[i]));
    }
    (void)engine.EndDeviceAccess();
    if (written && tight && notice) {
        notice("EXTRA_PROFILE_SPACE_TIGHT", {});
    }
    return written;
}

Status ApplyToKeyboard(AssignmentStore& store, device::TransferEngine& engine, DeviceState& state,
                       bool allProfiles, const ShowMessage& notice) {
    auto workingLock = store.working.Lock();
    auto snapshotLock = store.snapshot.Lock();
    if (!store.TakeUploadSnapshot()) {
        return Error{"out of memory for the upload snapshot", ErrorCode::kOutOfMemory};
    }
    // The snapshot lock is still held through the upload.
    workingLock.unlock();  // the snapshot lock alone keeps what is sent stable
    return UploadKeyTables(store.snapshot, engine, state, allProfiles, notice);
}

}  // namespace q804::model
