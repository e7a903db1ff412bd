/*
 * Reads the keyboard's firmware version through the session, locates the updater in the help
 * folder, and formats versions for the prompt.
 */
#include "shell/firmware_gate.h"

#include <unistd.h>

#include <array>
#include <system_error>

#include "common/byte_io.h"

namespace q804 {

std::uint16_t ReadFirmwareVersion(session::KeyboardSession& session) {
    auto facts = session.ReadFacts();
    // A failed read gives 0, which FirmwareTooOld lets pass.
    return facts ? facts.value().firmwareVersion : 0;
}

std::filesystem::path UpdaterPath(const std::filesystem::path& helpDir) {
    return helpDir / kUpdaterFileName;
}

bool UpdaterAvailable(const std::filesystem::path& helpDir) {
    const std::filesystem::path path = UpdaterPath(helpDir);
    std::error_code ec;
    // The file must be a regular file with execute permission.
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string FirmwareVersionText(std::uint16_t version) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const unsigned major = version >> 8;
    // A high byte of 16 or more takes two digits. 0x0109 gives major 1, so "1.09"; 0x1234 gives
    // "12.34".
    if (major >= 16) {
        text += kDigits[major >> 4];
    }
    text += kDigits[major & 0xF];
    text += '.';
    text += kDigits[(version >> 4) & 0xF];
    text += kDigits[version & 0xF];
    return text;
}

}  // namespace q804
