#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace q804 {

inline constexpr const char* kPerUserFolderName = "Veltrano Q804 RGB";

// The per-user base folders: data ($XDG_DATA_HOME, default ~/.local/share) and settings
// ($XDG_CONFIG_HOME, default ~/.config).
struct UserDirs {
    std::filesystem::path dataHome;
    std::filesystem::path configHome;
    // Set when a base folder above was left empty because there is no home folder to put it
    // in; says what is missing.
    std::optional<Error> problem{};
};

// Where the user's home folder is according to the passwd database; nothing when the user
// has no entry there.
using PasswdHomeLookup = std::function<std::optional<std::filesystem::path>()>;

// Reads the XDG variables and HOME through getenv, and the user's passwd entry, or the given
// lookups (tests). Relative values are ignored, as the XDG rules say. Without a home folder,
// $XDG_RUNTIME_DIR stands in for it when it is a folder of the user's that nobody else can
// write; a shared folder such as /tmp never does, since other users could read or plant
// files there. With neither, the base folders that need a home stay empty and `problem`
// says why.
UserDirs UserDirsFromEnvironment(const std::function<const char*(const char*)>& getenv_ = nullptr,
                                 const PasswdHomeLookup& passwdHome = nullptr);

// Makes the folder, and every missing folder above it, open to the user alone (0700, as the
// XDG rules ask), or checks the existing one: it must be a folder and belong to the user,
// since whoever owns a folder can read, replace or plant the files in it. An existing folder
// of the user's is used as it is.
Status EnsurePrivateFolder(const std::filesystem::path& folder);

// Why the folder is no place for one user's private files (locks, sockets): it is missing,
// not a folder, another user's, or open for others to write (as /tmp); empty when it is one.
// The rule for $XDG_RUNTIME_DIR wherever the program uses it.
std::string PrivateFolderProblem(const std::filesystem::path& folder);

struct PerUserPaths {
    std::filesystem::path folder;                           // <data home>/Veltrano Q804 RGB
    std::filesystem::path settingsFile;                     // zmkb.ini
    std::filesystem::path UserModeFile(int profile) const;  // UserDengColor_<n>.userd
    // Why there is no folder (both paths above are empty): UserDirs::problem.
    std::optional<Error> problem{};
};

PerUserPaths ResolvePerUserPaths(const UserDirs& dirs);

// Where the program keeps its locks and its instance socket: $XDG_RUNTIME_DIR (runtimeDir)
// when it passes PrivateFolderProblem; otherwise the folder "run" in the per-user folder,
// made open to the user alone and checked by the same rule. Never a shared folder such as
// /tmp, where another user could plant the names first or remove them. A kFile error says
// why neither can be used.
Result<std::filesystem::path> PrivateRuntimeFolder(const char* runtimeDir,
                                                   const PerUserPaths& perUser);

// The per-user folder made ready: when it does not exist yet, it is created (0700, see
// EnsurePrivateFolder); an existing one that is not the user's is refused. Each of the three
// user-mode files that is missing is seeded from the template (a missing template gives an
// empty file), whole or not at all; files that exist are left exactly as they are. Failures
// are returned so that a caller may show them; the program goes on with its defaults either
// way.
Status EnsurePerUserFolder(const PerUserPaths& paths,
                           const std::filesystem::path& userModeTemplate);

}  // namespace q804
