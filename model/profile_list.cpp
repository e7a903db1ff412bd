/*
 * Keeps the profile list in the application profile's PROFILES section and judges its rows.
 * ReadProfileListing and WriteProfileRows turn the numbered values into a ProfileListing and back,
 * and ListedPath drops any read value that ListableProfilePath refuses. SameProfileFile is the
 * single test of file identity. The row lookup, the in-use and active checks and SetupChangeFor
 * use it to compare rows with the working file and the remembered loaded file. CheckProfileFile,
 * ProfileStateMark and UsableProfileFile grade a listed file for display and for use.
 */
#include "model/profile_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>

#include "common/file_io.h"
#include "common/file_target.h"
#include "common/ini_file.h"
#include "common/profiles.h"
#include "model/profile_file.h"
#include "model/profiles.h"
#include "model/store_image.h"

namespace q804::model {

namespace fs = std::filesystem;

namespace {

// A count as the list writes it: decimal digits only.
std::optional<int> ParseCount(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // Refuses empty text, trailing characters, negatives and values beyond int, and from_chars
    // takes no '+'. So "12" gives 12, while "12a", "-1", "+1" and "" give nothing.
    if (text.empty() || error != std::errc() || stop != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

// A value the list can use: one it could also write back (see ListableProfilePath).
std::optional<fs::path> ListedPath(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    fs::path path(text);
    if (!ListableProfilePath(path)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

// %02d pads to two digits but never cuts, and 32 bytes hold any int: 0 gives "PROFILE00", 7 gives
// "PROFILE07" and 150 gives "PROFILE150".
std::string ProfileValueName(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "PROFILE%02d", number);
    return text;
}

std::vector<fs::path> DefaultProfileRows(const PerUserPaths& paths) {
    std::vector<fs::path> rows;
    // Each row is what ProfileFilePath gives, and that is the same working file for every profile.
    for (int profile = 0; profile < kProfileCount; ++profile) {
        rows.push_back(ProfileFilePath(paths, profile));
    }
    return rows;
}

ProfileListing ReadProfileListing(const AppProfile& settings, const PerUserPaths& paths) {
    ProfileListing listing;
    const std::optional<int> count =
        ParseCount(settings.GetAppProfileString(kProfilesSection, ProfileValueName(0), ""));
    // Only a missing or non-numeric count falls back to the default rows. A saved "0" yields an
    // empty list.
    if (!count) {
        listing.rows = DefaultProfileRows(paths);
    } else {
        // The count is capped at kMaxProfileRows. Refused values are skipped rather than kept as
        // gaps, so later rows move up: with count 3 and PROFILE02 empty, PROFILE03 becomes row 1.
        for (int number = 1; number <= std::min(*count, kMaxProfileRows); ++number) {
            if (auto path = ListedPath(
                    settings.GetAppProfileString(kProfilesSection, ProfileValueName(number), ""))) {
                listing.rows.push_back(std::move(*path));
            }
        }
    }
    // The loaded file is read whatever the count, and it becomes nothing when empty or not
    // listable.
    listing.loaded =
        ListedPath(settings.GetAppProfileString(kProfilesSection, kLoadedFileValue, ""));
    return listing;
}

Status WriteProfileRows(AppProfile& settings, std::span<const fs::path> rows) {
    // Refused before any value is written, so an oversized list leaves the saved one as it was.
    if (rows.size() > static_cast<std::size_t>(kMaxProfileRows)) {
        return Error{"the profile list holds at most " + std::to_string(kMaxProfileRows) + " files",
                     ErrorCode::kRefused, "PROFILE_LIST_FULL", std::to_string(kMaxProfileRows)};
    }
    const int count = static_cast<int>(rows.size());
    const int before =
        ParseCount(settings.GetAppProfileString(kProfilesSection, ProfileValueName(0), ""))
            .value_or(0);
    // Runs to the larger of the new count and the capped old count, emptying the leftovers. With
    // an old count of 5 and a new count of 3, PROFILE01..03 get paths and PROFILE04..05 become
    // empty. A missing or bad old count counts as 0.
    for (int number = 1; number <= std::max(count, std::min(before, kMaxProfileRows)); ++number) {
        // Quoted where needed: a path may begin or end with blanks.
        const std::string value =
            number <= count ? IniValueText(rows[static_cast<std::size_t>(number - 1)].string())
                            : std::string();
        if (Status written =
                settings.WriteAppProfileString(kProfilesSection, ProfileValueName(number), value);
            !written) {
            // Returns at the first failed write, before PROFILE00 is touched, so the old count
            // stays saved.
            return written;
        }
    }
    return settings.WriteAppProfileString(kProfilesSection, ProfileValueName(0),
                                          std::to_string(count));
}

Status WriteLoadedProfileFile(AppProfile& settings, const std::optional<fs::path>& file) {
    // An empty value means no loaded file, and ReadProfileListing reads it back as nothing.
    return settings.WriteAppProfileString(kProfilesSection, kLoadedFileValue,
                                          file ? IniValueText(file->string()) : std::string());
}

std::string ProfileRowName(const fs::path& file) {
    return file.stem().string();
}

std::string ProfileRowFolder(const fs::path& file) {
    std::string folder = file.parent_path().string();
    // Adds the preferred separator unless the folder already ends with one, so a root folder keeps
    // its own. A bare file name yields the separator alone.
    if (folder.empty() || folder.back() != fs::path::preferred_separator) {
        folder += fs::path::preferred_separator;
    }
    return folder;
}

std::string_view ProfileRowNameKey(const fs::path& file, int row, const fs::path& workingFile) {
    static constexpr std::array<std::string_view, kProfileCount> kKeys = {"PROFILE_1", "PROFILE_2",
                                                                          "PROFILE_3"};
    // Only rows 0 to kProfileCount - 1 that name the working file get a key. Every other row shows
    // its file name.
    if (!IsProfileIndex(row) || !SameProfileFile(file, workingFile)) {
        return {};
    }
    return kKeys[static_cast<std::size_t>(row)];
}

bool SameProfileFile(const fs::path& a, const fs::path& b) {
    // The lexical comparison needs no disk access. fs::equivalent then catches links and
    // differently spelled paths. Any error it reports, for instance for a path that does not
    // exist, counts as a different file.
    if (a.lexically_normal() == b.lexically_normal()) {
        return true;
    }
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

std::optional<int> RowOfProfileFile(std::span<const fs::path> rows, const fs::path& file) {
    // Returns the first match, and nothing for an empty list.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (SameProfileFile(rows[row], file)) {
            return static_cast<int>(row);
        }
    }
    return std::nullopt;
}

bool ProfileRowInUse(const fs::path& file, int row, int currentProfile,
                     const std::optional<fs::path>& loaded) {
    // A negative row never counts as the current one, even when currentProfile is negative too.
    return (row >= 0 && row == currentProfile) || (loaded && SameProfileFile(file, *loaded));
}

fs::path FileOnKeyboard(const ProfileListing& listing, const fs::path& workingFile) {
    return listing.loaded ? *listing.loaded : workingFile;
}

bool ProfileRowActive(const ProfileListing& listing, int row, int currentProfile,
                      const fs::path& workingFile) {
    if (!IsProfileIndex(row) || row != currentProfile ||
        static_cast<std::size_t>(row) >= listing.rows.size()) {
        return false;
    }
    // With loaded file A and row 1 naming the working file, current profile 1 is not active: the
    // keyboard holds A's setup.
    return SameProfileFile(listing.rows[static_cast<std::size_t>(row)],
                           FileOnKeyboard(listing, workingFile));
}

ProfileFileState CheckProfileFile(const fs::path& file) {
    std::error_code ec;
    // When the existence check itself reports an error, the file is not called missing but goes on
    // to validation.
    if (!fs::exists(file, ec) && !ec) {
        return ProfileFileState::kMissing;
    }
    switch (ValidateProfileFile(file)) {
        case kProfileValid:
            return ProfileFileState::kUsable;
        case kProfileInvalid:
            // Gone between the two looks, or there but no profile file.
            return fs::exists(file, ec) ? ProfileFileState::kDamaged : ProfileFileState::kMissing;
        default:
            // Any other validation result counts as unreadable.
            return ProfileFileState::kUnreadable;
    }
}

std::string_view ProfileStateMark(ProfileFileState state) {
    switch (state) {
        case ProfileFileState::kMissing:
            return "PROFILE_MARK_MISSING";
        case ProfileFileState::kUnreadable:
            return "PROFILE_MARK_UNREADABLE";
        case ProfileFileState::kDamaged:
            return "PROFILE_MARK_DAMAGED";
        case ProfileFileState::kUsable:
            break;
    }
    return {};
}

Status UsableProfileFile(const fs::path& file) {
    const std::string name = file.string();
    // Missing and unreadable files are kFile errors, and only a damaged one is kRefused.
    switch (CheckProfileFile(file)) {
        case ProfileFileState::kUsable:
            return Status::Ok();
        case ProfileFileState::kMissing:
            return Error{"'" + name + "' does not exist", ErrorCode::kFile, "PROFILE_FILE_MISSING",
                         name};
        case ProfileFileState::kUnreadable:
            return Error{"'" + name + "' cannot be read", ErrorCode::kFile,
                         "PROFILE_FILE_UNREADABLE", name};
        case ProfileFileState::kDamaged:
            break;
    }
    return Error{"'" + name + "' is not a profile file or is damaged", ErrorCode::kRefused,
                 "PROFILE_FORMAT_ERROR", name};
}

Status ListableProfilePath(const fs::path& file) {
    const std::string text = file.string();
    // A relative path, or one holding a carriage return or line feed, is refused.
    if (!file.is_absolute() || text.find_first_of("\r\n") != std::string::npos) {
        return Error{"'" + text + "' cannot be kept in the profile list", ErrorCode::kRefused,
                     "PROFILE_NEW_FAILED", text};
    }
    return Status::Ok();
}

Status CreateDefaultProfileFile(const fs::path& file, const fs::path& workingFile) {
    const std::string name = file.string();
    // Checked before any file is opened, so this function never writes the working file.
    if (SameProfileFile(file, workingFile)) {
        return Error{"'" + name + "' is the program's working file", ErrorCode::kRefused,
                     "PROFILE_FILE_IN_USE", name};
    }
    auto target = WritableFileTarget(file);
    if (!target) {
        // Failures of the target and of the write both become kFile with "PROFILE_NEW_FAILED",
        // keeping the underlying message.
        return Error{target.error().message, ErrorCode::kFile, "PROFILE_NEW_FAILED", name};
    }
    const StoreImage image = NewDefaultImage();
    if (Status written = WriteFileAtomically(target.value(), image.bytes()); !written) {
        return Error{written.error().message, ErrorCode::kFile, "PROFILE_NEW_FAILED", name};
    }
    return Status::Ok();
}

std::optional<SetupChange> SetupChangeFor(const ProfileListing& listing,
                                          const fs::path& workingFile, int row) {
    // Only rows of on-board profiles that the listing actually has can bring a change.
    if (!IsProfileIndex(row) || static_cast<std::size_t>(row) >= listing.rows.size()) {
        return std::nullopt;
    }
    const fs::path& file = listing.rows[static_cast<std::size_t>(row)];
    if (SameProfileFile(file, workingFile)) {
        return std::nullopt;
    }
    // The keyboard already holds this file's setup: nothing to load and nothing to keep.
    if (listing.loaded && SameProfileFile(file, *listing.loaded)) {
        return SetupChange{file, false, std::nullopt};
    }
    SetupChange change{file, true, std::nullopt};
    // Loaded A and row file B give {B, load, keep A}, so the keyboard's setup goes back into A
    // before B's replaces it. With nothing loaded, or the working file loaded, keep stays empty.
    if (listing.loaded && !SameProfileFile(*listing.loaded, workingFile)) {
        change.keep = listing.loaded;
    }
    return change;
}

}  // namespace q804::model
