#include "shell/login_start.h"

#include <string>
#include <system_error>

#include "common/file_io.h"

namespace q804 {

namespace fs = std::filesystem;

namespace {

// An autostart entry is a few hundred bytes; a larger file is not one of ours to parse.
constexpr std::uintmax_t kMaxEntryBytes = 64 * 1024;

// What a user entry that starts the program holds: the system entry's start, hidden in the
// notification area, and nothing once the program is removed (TryExec).
constexpr std::string_view kStartingEntry =
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Veltrano Q804 Configurator\n"
    "Exec=q804-config /Start\n"
    "TryExec=q804-config\n"
    "Terminal=false\n";

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Whether an entry's [Desktop Entry] group turns the start off.
bool EntryStartsNothing(std::string_view text) {
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return true;
        }
    }
    return false;
}

// Whether the entry exists and starts the program; an entry that cannot be read starts
// nothing, as the desktop would skip it.
bool EntryStarts(const fs::path& path) {
    auto bytes = ReadRegularFile(path, kMaxEntryBytes);
    if (!bytes) {
        return false;
    }
    const auto& data = bytes.value();
    return !EntryStartsNothing(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Status WriteUserEntry(const fs::path& path, std::string_view text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        return Error{"cannot create '" + path.parent_path().string() + "': " + ec.message(),
                     ErrorCode::kFile};
    }
    return WriteFileAtomically(path, text);
}

}  // namespace

LoginStartEntries LoginStartEntriesFor(const fs::path& configHome, std::string_view appId,
                                       const fs::path& systemFolder) {
    const std::string name = std::string(appId) + ".desktop";
    // Without a config home there is no user entry: never one relative to the working folder.
    return {systemFolder / name, configHome.empty() ? fs::path{} : configHome / "autostart" / name};
}

bool StartsAtLogin(const LoginStartEntries& entries) {
    std::error_code ec;
    if (!entries.user.empty() && fs::exists(fs::symlink_status(entries.user, ec))) {
        return EntryStarts(entries.user);
    }
    return EntryStarts(entries.system);
}

Status SetStartAtLogin(const LoginStartEntries& entries, bool on) {
    if (entries.user.empty()) {
        return Error{"there is no settings folder (no home folder) for the user's own entry",
                     ErrorCode::kFile};
    }
    if (!on) {
        return WriteUserEntry(entries.user, std::string(kStartingEntry) + "Hidden=true\n");
    }
    if (EntryStarts(entries.system)) {
        std::error_code ec;
        fs::remove(entries.user, ec);
        if (ec) {
            return Error{"cannot remove '" + entries.user.string() + "': " + ec.message(),
                         ErrorCode::kFile};
        }
        return Status::Ok();
    }
    return WriteUserEntry(entries.user, kStartingEntry);
}

}  // namespace q804
