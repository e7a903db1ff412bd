/*
 * Opens a keyboard for a front end. It either opens a simulated keyboard on a state file, writing
 * a factory-fresh one in the per-user folder when no file is named and none exists yet, or wraps a
 * HID service with its transfer engine and device link. Open stores the service first, then builds
 * the engine on it, then the link on both. Stop ends the service only once, and the destructor
 * calls it before any member is destroyed.
 */
#include "session/keyboard_connection.h"

#include <system_error>

#include "device/sim/keyboard_memory.h"
#include "device/sim/simulated_keyboard.h"

namespace q804 {

namespace fs = std::filesystem;

fs::path DefaultStateFile(const PerUserPaths& paths) {
    return paths.folder / kDefaultStateFileName;
}

Result<std::unique_ptr<device::sim::SimulatedKeyboard>> OpenSimulatedKeyboard(
    const std::optional<fs::path>& stateFile, const PerUserPaths& paths,
    const fs::path& userModeTemplate) {
    fs::path path;
    if (stateFile) {
        path = *stateFile;
    } else {
        // Only the default location needs the per-user folder; a named state file is used as
        // given.
        if (Status made = EnsurePerUserFolder(paths, userModeTemplate); !made) {
            return made.error();
        }
        path = DefaultStateFile(paths);
        std::error_code ec;
        // fs::exists returns false when it cannot tell, so that case also tries to write a factory
        // image, and the save or the open below reports the real trouble.
        if (!fs::exists(path, ec)) {
            auto memory = device::sim::MakeFactoryMemory({});
            if (!memory) {
                return memory.error();
            }
            if (Status saved = device::sim::SaveStateFile(path, memory.value()); !saved) {
                return saved.error();
            }
        }
    }
    return device::sim::SimulatedKeyboard::OpenStateFile(path);
}

Result<std::unique_ptr<KeyboardConnection>> KeyboardConnection::Open(
    std::unique_ptr<device::HidService> service, bool alreadyStarted, device::EngineTiming timing) {
    if (!service) {
        return Error{"no keyboard service"};
    }
    // Init returning zero or less counts as failure; a service that already runs is not
    // initialised a second time.
    if (!alreadyStarted && service->Init() <= 0) {
        return Error{"the keyboard service could not start"};
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<KeyboardConnection> connection(new KeyboardConnection());
    connection->service_ = std::move(service);
    // Built only after service_ is stored, because it is handed *service_; the link comes last
    // because it is handed both.
    connection->engine_ = std::make_unique<device::TransferEngine>(*connection->service_, timing);
    connection->link_ =
        std::make_unique<device::DeviceLink>(*connection->service_, *connection->engine_);
    return connection;
}

KeyboardConnection::~KeyboardConnection() {
    Stop();
}

void KeyboardConnection::Stop() {
    // stopped_ turns a second call into nothing, and a connection that never got a service has
    // nothing to end.
    if (!stopped_ && service_) {
        stopped_ = true;
        service_->End();
    }
}

}  // namespace q804
