#pragma once

// A folder of the fuzzing process's own for the readers that take files only, made under
// $TMPDIR (which scripts/fuzz.sh points into the build folder) and removed again at exit.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace q804::fuzzing {

class Folder {
  public:
    explicit Folder(std::string_view purpose) {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("q804-fuzz-" + std::string(purpose) + "-XXXXXX"))
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Replaced by rename, as an editor or an update would: a reader that keeps parsed files must
// see the new content at its next read although size and time may be those of the old file.
inline void ReplaceFile(const std::filesystem::path& file, std::string_view content) {
    const std::filesystem::path next = std::filesystem::path(file).concat(".next");
    {
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            std::abort();
        }
    }
    std::filesystem::rename(next, file);
}

}  // namespace q804::fuzzing
