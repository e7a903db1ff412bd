#pragma once

// Profile files (*.fwc, and the profile working file): the store image, the macro records in
// list order, then the string area holding the UTF-16 texts of program and text entries.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "model/assignment_store.h"

namespace q804::model {

inline constexpr int kProfileValid = 1;
inline constexpr int kProfileInvalid = 0;      // invalid, missing or too short
inline constexpr int kProfileUnreadable = -2;  // cannot be opened (a folder, a FIFO, no rights)
inline constexpr int kProfileNoMemory = -3;

// Called when a file's header is wrong, with the file's path, before the result is returned.
using FormatErrorReporter = std::function<void(const std::filesystem::path& path)>;

// 1 valid, 0 invalid or missing, -2 cannot be opened, -3 out of memory. Only the header, the
// macros' ids and the file's length are read. Besides the header checks, a file shorter than
// the size its header announces is invalid (loading it would read past its end), and so is
// one whose macro ids fail CheckMacroIds.
int ValidateProfileFile(const std::filesystem::path& path,
                        const FormatErrorReporter& reportFormatError = nullptr);

// ValidateProfileFile's result with the reason a file fails, for the person who gave it
// ("its header's checksum is wrong"); no reason for a valid file.
struct ProfileFileCheck {
    int result = kProfileInvalid;
    std::string reason;
};
ProfileFileCheck ExamineProfileFile(const std::filesystem::path& path,
                                    const FormatErrorReporter& reportFormatError = nullptr);

// Where the id of the macro record at a position lies in a profile file.
constexpr std::uint64_t MacroIdOffsetInFile(std::size_t position) {
    return kStoreImageSize + static_cast<std::uint64_t>(position) * kMacroRecordSize + macro::kId;
}

// Ok when every macro has an id from 1 to 100 that no other has; otherwise the error naming
// the macro (by its place in the file, 1 for the first). Such a file is damaged: keys name
// their macros by id, so one of two macros that share an id is never played, and one with
// an id outside the range can be neither named, exported nor deleted. Numbering them anew
// would change, unseen, which macro a key plays.
Status CheckMacroIds(std::span<const std::uint16_t> ids);

// The content of a profile file, ready to be installed in the working store.
struct LoadedStore {
    StoreImage image;
    std::vector<MacroRecord> macros;
    // Texts by entry number; an entry whose offset lies outside the string area or whose text
    // has no terminator inside it gets none.
    std::vector<std::optional<std::u16string>> texts;
};

// Whether a file of fileSize bytes starting with these header bytes (at least 64) passes
// every header check and is at least as long as its header announces.
bool ProfileHeaderIsValid(std::span<const std::uint8_t> header, std::uint64_t fileSize);
// The first check such a header fails, in words; empty when it passes them all.
std::string ProfileHeaderProblem(std::span<const std::uint8_t> header, std::uint64_t fileSize);

// Reads a profile file. A short or unreadable file, or one whose macro ids fail
// CheckMacroIds, is an error and nothing is returned.
Result<LoadedStore> ReadStoreFile(const std::filesystem::path& path);
// The same on the file's bytes.
Result<LoadedStore> ParseStoreFile(std::span<const std::uint8_t> bytes);

// Replaces the working image, macros and texts with the loaded ones (under the lock).
void InstallLoadedStore(WorkingStore& store, LoadedStore loaded);

// ReadStoreFile then InstallLoadedStore; on failure the working store is left as it was.
Status LoadStoreFile(const std::filesystem::path& path, WorkingStore& store);

// The bytes of the working store as a profile file; the image's header and the program and
// text entries' offsets are brought up to date on the way. Empty without an image.
std::vector<std::uint8_t> BuildStoreFile(WorkingStore& store);

// What a store reads back as once written as a profile file (BuildStoreFile, then
// ParseStoreFile), made without the file: the header's counts and sizes from its parts, the
// text offsets packed in entry order, texts only on the entries whose types own one and each
// as far as its first NUL (where the file's terminator would be).
LoadedStore LaidOutAsStoreFile(LoadedStore loaded);

// Writes the working store as a profile file, replacing the file atomically.
Status SaveStoreFile(const std::filesystem::path& path, WorkingStore& store);

}  // namespace q804::model
