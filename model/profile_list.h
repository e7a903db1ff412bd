#pragma once

// The profile list: the profile files (*.fwc) that stand for the keyboard's three on-board
// profiles, in the order the profile manager and the profile menu show them. Row r (0..2) is
// the file of on-board profile r + 1; rows beyond are kept in the list but never become the
// keyboard's profile. The list lives in the application profile, section "PROFILES":
// "PROFILE00" holds the number of rows, "PROFILE01" ... their paths, where other tools read
// it too.
//
// A row may name the working file, which stands for whatever the keyboard holds, or a file of
// its own: a whole setup (all three profiles and the macros). Selecting a row of the second
// kind puts its setup on the keyboard. The file whose setup the keyboard got that way is
// remembered ("LoadedFile"), so that the keyboard's setup, with the edits applied since, goes
// back into that file before another file's setup replaces it.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "foundation/per_user.h"
#include "foundation/settings.h"

namespace q804::model {

inline constexpr std::string_view kProfilesSection = "PROFILES";
inline constexpr std::string_view kLoadedFileValue = "LoadedFile";
// The profile menu's commands 9001 ... 9200 carry one row each.
inline constexpr int kMaxProfileRows = 200;

// "PROFILE" followed by the number in two digits at least ("PROFILE00", "PROFILE01", ...).
std::string ProfileValueName(int number);

struct ProfileListing {
    std::vector<std::filesystem::path> rows;
    // The file whose setup the keyboard was given last, when it came from a file of its own.
    std::optional<std::filesystem::path> loaded;
};

// The rows of a list never saved: the working file for each on-board profile.
std::vector<std::filesystem::path> DefaultProfileRows(const PerUserPaths& paths);

// The saved list; the default rows when none was saved or its count is not a number. Values
// that are empty or not absolute paths are left out; more than kMaxProfileRows rows are cut.
ProfileListing ReadProfileListing(const AppProfile& settings, const PerUserPaths& paths);

// Saves the rows (PROFILE01 ... in order, then PROFILE00 = the count). Values of rows that no
// longer exist are emptied, so that no tool reads a stale path past the count.
Status WriteProfileRows(AppProfile& settings, std::span<const std::filesystem::path> rows);
// Remembers (or, with nothing, forgets) the file whose setup the keyboard holds.
Status WriteLoadedProfileFile(AppProfile& settings,
                              const std::optional<std::filesystem::path>& file);

// The name column (the file name without folder and extension) and the path column (the
// folder with a trailing separator).
std::string ProfileRowName(const std::filesystem::path& file);
std::string ProfileRowFolder(const std::filesystem::path& file);

// The same file: equal once normalised, or the same file on disk (a link to it).
bool SameProfileFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The language key a row is shown with in place of its file's name, empty when the file's
// name is shown. The working file's own name means nothing to a user: its rows that stand
// for an on-board profile are named after that profile ("PROFILE_1" ...).
std::string_view ProfileRowNameKey(const std::filesystem::path& file, int row,
                                   const std::filesystem::path& workingFile);

// The first row that lists the file.
std::optional<int> RowOfProfileFile(std::span<const std::filesystem::path> rows,
                                    const std::filesystem::path& file);
// Whether the row's file is in use: the row of the keyboard's current profile, or the file
// whose setup the keyboard holds.
bool ProfileRowInUse(const std::filesystem::path& file, int row, int currentProfile,
                     const std::optional<std::filesystem::path>& loaded);
// The file whose setup the keyboard holds: the one remembered as loaded, else the working
// file, which stands for whatever the keyboard holds.
std::filesystem::path FileOnKeyboard(const ProfileListing& listing,
                                     const std::filesystem::path& workingFile);
// Whether the row is the active one: the row of the keyboard's current profile, when its file
// is the one whose setup the keyboard holds. A row whose file was never loaded, or was
// replaced by another file's setup since, stands for a setup the keyboard does not hold.
bool ProfileRowActive(const ProfileListing& listing, int row, int currentProfile,
                      const std::filesystem::path& workingFile);

// What a listed file is like now.
enum class ProfileFileState { kUsable, kMissing, kUnreadable, kDamaged };
ProfileFileState CheckProfileFile(const std::filesystem::path& file);
// The mark the lists put after the name of a file in that state (a language key; empty for
// a usable file).
std::string_view ProfileStateMark(ProfileFileState state);
// Ok for a usable file; otherwise the error a user is shown, naming the file:
// "PROFILE_FILE_MISSING", "PROFILE_FILE_UNREADABLE" or "PROFILE_FORMAT_ERROR" (kRefused).
Status UsableProfileFile(const std::filesystem::path& file);

// Whether the list can keep the path: it must be absolute (the list is read from anywhere)
// and free of line breaks (each value is one line of the settings file).
Status ListableProfilePath(const std::filesystem::path& file);

// Writes a new profile file holding a default store (no macros, no texts), replacing the
// file whole. The working file is refused ("PROFILE_FILE_IN_USE"): it is the program's own.
// A path that holds anything but a regular file is refused ("PROFILE_NEW_FAILED").
Status CreateDefaultProfileFile(const std::filesystem::path& file,
                                const std::filesystem::path& workingFile);

// What selecting a row asks of the keyboard's setup.
struct SetupChange {
    // The row's file; a file that went away or was damaged since it was listed is refused.
    std::filesystem::path file;
    // Whether its setup replaces the keyboard's (not when the keyboard holds it already).
    bool load = true;
    // The file the keyboard's setup goes back into first.
    std::optional<std::filesystem::path> keep;
};

// The change selecting row `row` brings: nothing for a row that is no on-board profile or
// that names the working file.
std::optional<SetupChange> SetupChangeFor(const ProfileListing& listing,
                                          const std::filesystem::path& workingFile, int row);

}  // namespace q804::model
