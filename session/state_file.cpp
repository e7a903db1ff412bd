/*
 * Finds or creates the simulated keyboard's state file and opens the keyboard on it.
 */
#include "session/state_file.h"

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
        // Only the default file needs the per-user folder, seeded with the user-mode template.
        if (Status made = EnsurePerUserFolder(paths, userModeTemplate); !made) {
            return made.error();
        }
        path = DefaultStateFile(paths);
        std::error_code ec;
        // A missing default file, or one whose existence cannot be checked, is written with
        // factory memory first.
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
    // A named file is opened as given, with nothing created.
    return device::sim::SimulatedKeyboard::OpenStateFile(path);
}

}  // namespace q804
