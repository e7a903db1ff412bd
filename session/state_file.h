#pragma once

// The simulated keyboard's state file: the one both front ends share by default, made
// factory-fresh on first use.

#include <filesystem>
#include <memory>
#include <optional>

#include "common/result.h"
#include "foundation/per_user.h"

namespace q804::device::sim {
class SimulatedKeyboard;
}

namespace q804 {

inline constexpr const char* kDefaultStateFileName = "simulated-keyboard.state";

// The simulated keyboard's memory when no state file is named: one per user, beside the
// user's other files, so the configurator and q804ctl see the same keyboard.
std::filesystem::path DefaultStateFile(const PerUserPaths& paths);

// The simulated keyboard on a state file, not started. Without a named file the default one
// is used and made factory-fresh when missing; the per-user folder is seeded on the way, as
// the configurator's first run would seed it. A damaged state file is an error.
Result<std::unique_ptr<device::sim::SimulatedKeyboard>> OpenSimulatedKeyboard(
    const std::optional<std::filesystem::path>& stateFile, const PerUserPaths& paths,
    const std::filesystem::path& userModeTemplate);

}  // namespace q804
