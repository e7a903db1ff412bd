#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/sim/simulated_keyboard.h"
#include "foundation/settings.h"
#include "session/keyboard_session.h"
#include "tests/support/temp_dir.h"

namespace q804::testing {

// A keyboard session on a simulated keyboard, with the per-user folder in a temporary
// folder: the session as either front end opens it, minus the owner lock. Notices are
// collected as "KEY" or "KEY|argument".
struct SessionRig {
    explicit SessionRig(const device::sim::SimulatedKeyboardConfig& config = {});
    SessionRig(const device::sim::SimulatedKeyboardConfig& config, device::EngineTiming timing);
    ~SessionRig();

    TempDir dir;
    // The application profile the session notes the loaded setup's file in.
    AppProfile settings{dir / "config"};
    device::sim::SimulatedKeyboard* keyboard = nullptr;
    std::unique_ptr<session::KeyboardSession> session;
    std::vector<std::string> notices;
};

// Options for a session on the simulated keyboard's state file in dir, with fast timing and
// the per-user folder in dir.
session::SessionOptions SimulatedSessionOptions(const TempDir& dir,
                                                const std::filesystem::path& stateFile);

}  // namespace q804::testing
