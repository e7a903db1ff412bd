#pragma once

// The bundle a user attaches to a bug report: a few text files in a .tar.gz, with what names
// the user (the home folder, the login name) replaced by placeholders before anything is
// written.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace q804 {

struct BundleFile {
    std::string name;  // a plain file name, no folders
    std::string content;
};

inline constexpr std::string_view kHomePlaceholder = "<home>";
inline constexpr std::string_view kUserPlaceholder = "<user>";

// text with every home folder given replaced by kHomePlaceholder, then every user name given
// that stands as a word of its own (not inside a longer name) by kUserPlaceholder. Empty
// entries are skipped.
std::string WithoutUser(std::string text, const std::vector<std::string>& homes,
                        const std::vector<std::string>& users);

// Writes the files into a new .tar.gz at `file` with tar(1). Refuses a file that exists, so
// that nothing is overwritten, and names that are not plain file names; leaves nothing behind
// on failure. A kFile error says why.
Status WriteTarGz(const std::filesystem::path& file, const std::vector<BundleFile>& files);

}  // namespace q804
