#include "shell/firmware_gate.h"

#include <unistd.h>

#include <array>
#include <system_error>

#include "common/byte_io.h"

namespace q804 {

std::uint16_t ReadFirmwareVersion(session::KeyboardSession& session) {
    auto facts = session.ReadFacts();
    return facts ? facts.value().firmwareVersion : 0;
}

std::filesystem::path UpdaterPath(const std::filesystem::path& helpDir) {
    return helpDir / kUpdaterFileName;
}

bool UpdaterAvailable(const std::filesystem::path& helpDir) {
    const std::filesystem::path path = UpdaterPath(helpDir);
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace q804
