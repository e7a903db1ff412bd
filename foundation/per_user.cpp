/*
 * Finds and prepares the per-user folders. UserDirsFromEnvironment reads the XDG variables and
 * falls back to HOME, then the passwd entry, then a private XDG_RUNTIME_DIR, collecting every
 * rejected candidate into one error. ResolvePerUserPaths turns the data home into the program's
 * folder and settings file. EnsurePerUserFolder and PrivateRuntimeFolder then create folders
 * through MakeOwnFolder, which makes missing ancestors with mode 0700 and refuses folders owned by
 * another user. EnsurePerUserFolder also seeds the missing mode files under a file lock, and
 * PrivateFolderProblem is the one owner-and-write-permission test applied to runtime folders.
 */
#include "foundation/per_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "common/file_io.h"
#include "common/file_lock.h"
#include "common/profiles.h"

namespace q804 {

namespace fs = std::filesystem;

namespace {

// Templates are a few kilobytes; the bound only keeps a wrong file from being copied.
constexpr std::uintmax_t kMaxTemplateBytes = 4 * 1024 * 1024;

Error FileError(std::string message) {
    return Error{std::move(message), ErrorCode::kFile};
}

// Message form is: what 'path': system text, for example "Cannot use the folder '/x/y': Permission
// denied".
Error SystemError(const std::string& what, const fs::path& path, int code) {
    return FileError(what + " '" + path.string() + "': " + std::strerror(code));
}

// getpwuid_r needs a caller buffer, and sysconf may report no limit (-1), in which case 16384 is
// used. On ERANGE the buffer doubles (16384, 32768, and so on) until it reaches 1 MiB, and ERANGE
// at that size is not retried. Any other failure, a missing entry or a null home gives nothing.
std::optional<fs::path> PasswdHomeOfUser() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int failed = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (failed == ERANGE && buffer.size() < 1024 * 1024) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (failed != 0 || found == nullptr || entry.pw_dir == nullptr) {
            return std::nullopt;
        }
        return fs::path(entry.pw_dir);
    }
}

std::string Quoted(const char* value) {
    return std::string("'") + value + "'";
}

// The home folder, or what stands in for it; otherwise every reason why not, in `missing`.
std::optional<fs::path> FindHome(const std::function<const char*(const char*)>& lookup,
                                 const PasswdHomeLookup& passwdHome,
                                 std::vector<std::string>& missing) {
    // HOME counts only when it is absolute. An empty or relative HOME is recorded as a reason, and
    // the search goes on.
    const char* home = lookup("HOME");
    if (home != nullptr && home[0] == '/') {
        return fs::path(home);
    }
    missing.push_back(home == nullptr || home[0] == '\0'
                          ? std::string("HOME is not set")
                          : "HOME " + Quoted(home) + " is not an absolute path");

    // A lookup supplied by a test replaces the passwd database.
    const std::optional<fs::path> entry = passwdHome ? passwdHome() : PasswdHomeOfUser();
    if (entry && entry->is_absolute()) {
        return *entry;
    }
    const std::string user = "user " + std::to_string(::getuid());
    missing.push_back(entry ? "the passwd entry of " + user + " names no absolute home folder"
                            : user + " has no passwd entry");

    const char* runtime = lookup("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') {
        missing.push_back("XDG_RUNTIME_DIR is not set");
    } else if (runtime[0] != '/') {
        missing.push_back("XDG_RUNTIME_DIR " + Quoted(runtime) + " is not an absolute path");
    } else if (std::string problem = PrivateFolderProblem(runtime); !problem.empty()) {
        missing.push_back("XDG_RUNTIME_DIR " + Quoted(runtime) + " " + problem);
    } else {
        return fs::path(runtime);
    }
    return std::nullopt;
}

std::optional<fs::path> AbsoluteVariable(const std::function<const char*(const char*)>& lookup,
                                         const char* variable) {
    const char* value = lookup(variable);
    // A relative or empty value is treated as unset.
    if (value != nullptr && value[0] == '/') {
        return fs::path(value);
    }
    return std::nullopt;
}

// EnsurePrivateFolder, telling whether this call made the folder itself.
Result<bool> MakeOwnFolder(const fs::path& requested) {
    if (requested.empty()) {
        return FileError("No folder is known for the per-user files");
    }
    // A path ending in a separator, such as /a/b/, has no filename, and its parent_path /a/b is
    // the folder itself.
    const fs::path folder = requested.has_filename() ? requested : requested.parent_path();
    std::vector<fs::path> missing;
    // Walks upward to the first ancestor that exists, collecting the missing ones innermost first.
    // Any stat error other than ENOENT stops with that error, and the root comparison ends the
    // walk when even / is missing.
    for (fs::path at = folder;; at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) {
            break;
        }
        if (errno != ENOENT) {
            return SystemError("Cannot use the folder", folder, errno);
        }
        missing.push_back(at);
        if (at == at.parent_path()) {
            break;
        }
    }
    bool created = false;
    // Folders are created outermost first, so each mkdir finds its parent in place. created ends
    // true only when the final mkdir, the one for the target itself, succeeded. If the target
    // already existed, or a racing process made it, created stays false.
    for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
        if (::mkdir(at->c_str(), 0700) == 0) {
            created = *at == folder;
        } else if (errno != EEXIST) {  // another process may make it at the same time
            return SystemError("Cannot create the folder", folder, errno);
        }
    }
    // The target is checked even when this call made it, since a folder made by a racing process,
    // or one that already existed, may be a file or belong to someone else. Ownership is compared
    // with the effective uid.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return SystemError("Cannot use the folder", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return FileError("'" + folder.string() + "' exists but is not a folder");
    }
    if (info.st_uid != ::geteuid()) {
        return FileError("The folder '" + folder.string() + "' belongs to another user (uid " +
                         std::to_string(info.st_uid) +
                         "), who could read or replace the files in it; it is not used");
    }
    return created;
}

}  // namespace

std::string PrivateFolderProblem(const fs::path& folder) {
    struct stat info {};
    // Reports the first problem found, in this order: stat fails, not a directory, owner differs
    // from the effective uid, group or other write bit set. stat follows symlinks, so the owner
    // and mode tested are those of the link's target.
    if (::stat(folder.c_str(), &info) != 0) {
        return std::string("cannot be used: ") + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "is not a folder";
    }
    if (info.st_uid != ::geteuid()) {
        return "belongs to another user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "can be written by other users";
    }
    return {};
}

UserDirs UserDirsFromEnvironment(const std::function<const char*(const char*)>& getenv_,
                                 const PasswdHomeLookup& passwdHome) {
    std::function<const char*(const char*)> lookup =
        getenv_ ? getenv_ : [](const char* name) { return std::getenv(name); };
    UserDirs dirs;
    const std::optional<fs::path> data = AbsoluteVariable(lookup, "XDG_DATA_HOME");
    const std::optional<fs::path> config = AbsoluteVariable(lookup, "XDG_CONFIG_HOME");
    // When both XDG values are absolute, HOME and passwd are never consulted, and no problem is
    // reported even if the user has no home.
    if (data && config) {
        dirs.dataHome = *data;
        dirs.configHome = *config;
        return dirs;
    }
    std::vector<std::string> missing;
    const std::optional<fs::path> home = FindHome(lookup, passwdHome, missing);
    // Each base falls back on its own: an absolute XDG value wins, then home plus the XDG default,
    // then empty. With HOME=/h and only XDG_DATA_HOME=/d set, dataHome is /d and configHome is
    // /h/.config.
    dirs.dataHome = data ? *data : home ? *home / ".local" / "share" : fs::path();
    dirs.configHome = config ? *config : home ? *home / ".config" : fs::path();
    if (!home) {
        std::string message = "There is no folder of your own for the per-user files: ";
        for (std::size_t i = 0; i < missing.size(); ++i) {
            message += (i == 0 ? "" : "; ") + missing[i];
        }
        message += ". Set HOME, or XDG_DATA_HOME and XDG_CONFIG_HOME, to a folder of your own.";
        dirs.problem = FileError(std::move(message));
    }
    return dirs;
}

Status EnsurePrivateFolder(const fs::path& folder) {
    // Whether the folder was new is discarded; callers learn only of failure.
    if (auto made = MakeOwnFolder(folder); !made) {
        return made.error();
    }
    return Status::Ok();
}

fs::path PerUserPaths::UserModeFile(int profile) const {
    return folder / ("UserDengColor_" + std::to_string(profile) + ".userd");
}

PerUserPaths ResolvePerUserPaths(const UserDirs& dirs) {
    PerUserPaths paths;
    // An empty data home carries the reason UserDirsFromEnvironment recorded, or a generic one
    // when dirs were built without a reason.
    if (dirs.dataHome.empty()) {
        paths.problem =
            dirs.problem ? *dirs.problem : FileError("No folder is known for the per-user files");
        return paths;
    }
    paths.folder = dirs.dataHome / kPerUserFolderName;
    paths.settingsFile = paths.folder / "zmkb.ini";
    return paths;
}

Result<fs::path> PrivateRuntimeFolder(const char* runtimeDir, const PerUserPaths& perUser) {
    std::string why;
    if (runtimeDir == nullptr || runtimeDir[0] == '\0') {
        why = "XDG_RUNTIME_DIR is not set";
    } else if (runtimeDir[0] != '/') {
        why = "XDG_RUNTIME_DIR " + Quoted(runtimeDir) + " is not an absolute path";
    } else if (std::string problem = PrivateFolderProblem(runtimeDir); !problem.empty()) {
        why = "XDG_RUNTIME_DIR " + Quoted(runtimeDir) + " " + problem;
    } else {
        return fs::path(runtimeDir);
    }
    const std::string intro = "There is no private folder for the program's locks (" + why + ")";
    // The fallback needs a per-user folder. Without one, the runtime reason and the per-user
    // reason are combined into one message.
    if (perUser.problem || perUser.folder.empty()) {
        return FileError(intro + ": " +
                         (perUser.problem ? perUser.problem->message
                                          : std::string("no per-user folder is known")));
    }
    const fs::path folder = perUser.folder / "run";
    // EnsurePrivateFolder checks only type and owner. The second check also rejects a run folder
    // that already existed and is writable by group or others, for example one with mode 0777.
    if (Status made = EnsurePrivateFolder(folder); !made) {
        return FileError(intro + ": " + made.error().message);
    }
    if (std::string problem = PrivateFolderProblem(folder); !problem.empty()) {
        return FileError(intro + ": '" + folder.string() + "' " + problem);
    }
    return folder;
}

Status EnsurePerUserFolder(const PerUserPaths& paths, const fs::path& userModeTemplate) {
    if (paths.problem) {
        return *paths.problem;
    }
    // A missing folder is created 0700; an existing one must belong to the user.
    auto made = MakeOwnFolder(paths.folder);
    if (!made) {
        return made.error();
    }
    // Every missing mode file is seeded, not only those of a new folder: a first run killed
    // (or a disk that filled) between the folder and its files is mended at the next start.
    std::optional<std::vector<std::uint8_t>> content;
    for (int profile = 0; profile < kProfileCount; ++profile) {
        const fs::path file = paths.UserModeFile(profile);
        std::error_code ec;
        // When ec is set, existence is unknown, and the file is skipped like an existing one so
        // nothing is overwritten.
        if (fs::exists(file, ec) || ec) {
            continue;  // a file of the user's (or one this process cannot even look at)
        }
        // The template is read at most once, and only when some file is missing. A failed read
        // seeds empty files instead of stopping.
        if (!content) {
            auto bytes = ReadRegularFile(userModeTemplate, kMaxTemplateBytes);
            content = bytes ? std::move(bytes).value() : std::vector<std::uint8_t>();
        }
        // Under the file's lock, looked at again: another process may have seeded it, or
        // painted in it, since.
        auto lock = FileLock::Take(file);
        // A lock failure also stops seeding the profiles after this one.
        if (!lock) {
            return Error{lock.error().message, ErrorCode::kFile};
        }
        if (fs::exists(file, ec) || ec) {
            continue;
        }
        // Written whole or not at all, so a kill leaves the file missing (and seeded next
        // time), never cut short.
        if (Status written = WriteFileAtomically(file, *content); !written) {
            return Error{written.error().message, ErrorCode::kFile};
        }
    }
    return Status::Ok();
}

}  // namespace q804
