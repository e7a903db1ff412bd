/*
 * Reads and writes the keyboard's current profile through its settings block, keeping it in an
 * atomic cache where -1 means unknown.
 */
#include "model/current_profile.h"

#include <array>

namespace q804::model {

int CurrentProfile(device::TransferEngine& engine, std::atomic<int>& cache) {
    // A cached profile is returned without any device transfer.
    const int cached = cache.load();
    if (cached != -1) {
        return cached;
    }
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    if (engine.ReadDeviceSettings(settings) != device::kResultSuccess) {
        return -1;
    }
    const int profile = settings[device::settings::kCurrentProfile];
    if (!IsProfileIndex(profile)) {
        return -1;  // a keyboard reporting a profile it does not have is not trusted
    }
    cache.store(profile);
    return profile;
}

int SetCurrentProfile(device::TransferEngine& engine, std::atomic<int>& cache, int profile) {
    // A bad index returns 0 without touching the device.
    if (!IsProfileIndex(profile)) {
        return 0;
    }
    std::array<std::uint8_t, device::kSettingsSize> settings{};
    // The whole block is read first, so the other settings are written back unchanged.
    const int read = engine.ReadDeviceSettings(settings);
    if (read != device::kResultSuccess) {
        return read;
    }
    settings[device::settings::kCurrentProfile] = static_cast<std::uint8_t>(profile);
    const int written = engine.WriteDeviceSettings(settings);
    // After a failed write the cache becomes -1, so the next read asks the keyboard instead of
    // trusting an unconfirmed value.
    cache.store(written == device::kResultSuccess ? profile : -1);
    return written;
}

}  // namespace q804::model
