/*
 * Builds a KeyboardSession on a simulated keyboard with every path inside a temporary folder.
 * SimulatedSessionOptions fills in the paths, the simulate flag and fast timing. The SessionRig
 * constructor creates the keyboard, passes it and the rig's settings to the session, collects
 * notices, starts events and makes the per-user folder, throwing std::runtime_error on any
 * failure. The destructor closes the session if one is held.
 */
#include "tests/support/session_rig.h"

#include <stdexcept>

#include "tests/support/keyboard_rig.h"

namespace q804::testing {

session::SessionOptions SimulatedSessionOptions(const TempDir& dir,
                                                const std::filesystem::path& stateFile) {
    session::SessionOptions options;
    options.paths.userModeTemplate = dir / "no-template";
    options.perUser = ResolvePerUserPaths({dir / "data", dir / "config"});
    options.simulate = true;
    options.stateFile = stateFile;
    options.timing = FastTiming();
    return options;
}

// Delegates with FastTiming(), the same timing SimulatedSessionOptions puts in.
SessionRig::SessionRig(const device::sim::SimulatedKeyboardConfig& config)
    : SessionRig(config, FastTiming()) {}

SessionRig::SessionRig(const device::sim::SimulatedKeyboardConfig& config,
                       device::EngineTiming timing) {
    auto created = device::sim::SimulatedKeyboard::Create(config);
    if (!created) {
        throw std::runtime_error(created.error().message);
    }
    // The raw pointer is taken before the owning pointer is moved out of created into
    // options.service.
    keyboard = created.value().get();
    session::SessionOptions options = SimulatedSessionOptions(dir, dir / "unused.state");
    // Copied out because options is moved into Open below, and these are still needed for the
    // per-user folder afterwards.
    const PerUserPaths perUser = options.perUser;
    const std::filesystem::path userModeTemplate = options.paths.userModeTemplate;
    options.timing = timing;
    options.service = std::move(created).value();
    options.simulator = keyboard;
    options.settings = &settings;
    auto opened = session::KeyboardSession::Open(std::move(options));
    if (!opened) {
        throw std::runtime_error(opened.error().message);
    }
    session = std::move(opened).value();
    // The callback captures this and appends to notices, so notices must still exist whenever the
    // session calls it.
    session->SetNotice([this](std::string_view key, std::string_view argument) {
        notices.push_back(argument.empty() ? std::string(key)
                                           : std::string(key) + "|" + std::string(argument));
    });
    session->StartEvents({});
    // Made only after the session is open; failure is thrown like the other failures.
    if (!EnsurePerUserFolder(perUser, userModeTemplate)) {
        throw std::runtime_error("the per-user folder cannot be made");
    }
}

SessionRig::~SessionRig() {
    // Closed here, in the destructor's body, while notices, which the notice callback writes, has
    // not yet been destroyed.
    if (session) {
        session->Close();
    }
}

}  // namespace q804::testing
