/*
 * Keeps per-user settings as INI files under a config folder. A SettingsKey holds 32-bit numbers
 * in one section of one file. An AppProfile holds text values in named sections of a file inside a
 * branch subfolder. Both read through their own IniCache and write with WriteIniString, and they
 * create folders with EnsurePrivateFolder before writing. A usable SettingsKey comes only from
 * Open, while profile reads fall back to the default when a folder belongs to another user.
 */
#include "foundation/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "foundation/per_user.h"

namespace q804 {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPathChars = 4096;

// "0x1F" gives 31 and "42" gives 42. "0x" alone is too short to lose its prefix, so it fails at
// the 'x'; "-1", trailing text and values above 4294967295 also give nothing.
std::optional<std::uint32_t> ParseDword(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

bool FolderOfAnotherUser(const fs::path& folder) {
    struct stat info {};
    // stat follows symbolic links, and a folder that does not exist counts as not another user's.
    return ::stat(folder.c_str(), &info) == 0 && info.st_uid != ::geteuid();
}

}  // namespace

SettingsKey SettingsKey::Open(const fs::path& configHome) {
    SettingsKey key;
    if (configHome.empty()) {
        key.problem_ = Error{"No folder is known for the settings", ErrorCode::kFile};
        return key;
    }
    // file_ is set before the folder is made, so it is known even when the key ends up invalid.
    key.file_ = configHome / (std::string(kSettingsKeyName) + ".ini");
    if (Status made = EnsurePrivateFolder(configHome); !made) {
        key.problem_ = made.error();
        return key;
    }
    key.valid_ = true;
    return key;
}

std::optional<std::uint32_t> SettingsKey::ReadDword(std::string_view name) const {
    if (!valid_) {
        return std::nullopt;
    }
    auto document = cache_->Load(file_);
    if (!document) {
        return std::nullopt;
    }
    auto value = document->Find(kSettingsKeyName, name);
    return value ? ParseDword(*value) : std::nullopt;
}

Status SettingsKey::WriteDword(std::string_view name, std::uint32_t value) {
    if (!valid_) {
        // The generic message covers a key that was not made by Open and so has no problem_.
        return problem_ ? *problem_
                        : Error{"The settings folder for '" + file_.string() + "' cannot be used",
                                ErrorCode::kFile};
    }
    // The value is always written in decimal, whatever form it was read in.
    return WriteIniString(file_, kSettingsKeyName, name, std::to_string(value));
}

// An empty configHome leaves file_ empty, which both methods treat as no settings at all.
AppProfile::AppProfile(const fs::path& configHome)
    : file_(configHome.empty()
                ? fs::path()
                : configHome / kAppProfileBranch / (std::string(kAppProfileTitle) + ".ini")) {}

std::string AppProfile::GetAppProfileString(std::string_view section, std::string_view name,
                                            std::string_view fallback) const {
    // Both the settings folder and its branch folder must belong to this user before their file is
    // read.
    if (file_.empty() || FolderOfAnotherUser(file_.parent_path().parent_path()) ||
        FolderOfAnotherUser(file_.parent_path())) {
        return std::string(fallback);
    }
    auto document = cache_->Load(file_);
    if (!document) {
        return std::string(fallback);
    }
    // Profile values hold file paths, which are not bound to 259 characters here.
    return document->Get(section, name, fallback, kMaxPathChars);
}

Status AppProfile::WriteAppProfileString(std::string_view section, std::string_view name,
                                         std::string_view text) {
    if (file_.empty()) {
        return Error{"No folder is known for the settings", ErrorCode::kFile};
    }
    // The settings folder first: a branch folder made inside a folder of another user would
    // pass its own check and still be theirs to replace.
    for (const fs::path& folder : {file_.parent_path().parent_path(), file_.parent_path()}) {
        if (Status made = EnsurePrivateFolder(folder); !made) {
            return made;
        }
    }
    // Reached only after both folders exist and belong to this user.
    return WriteIniString(file_, section, name, text);
}

}  // namespace q804
