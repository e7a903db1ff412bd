#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace q804 {

// Reads a whole regular file. Directories, FIFOs and devices are refused up front, so a
// path picked by mistake never blocks or reads a stream forever; files above maxBytes are
// refused before anything is read.
Result<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                  std::uintmax_t maxBytes);

// A regular file open for reading from its start, for formats that read their parts
// straight into the buffers that keep them. Refuses what ReadRegularFile refuses.
class RegularFileReader {
  public:
    static Result<RegularFileReader> Open(const std::filesystem::path& path);

    RegularFileReader(RegularFileReader&& other) noexcept;
    RegularFileReader& operator=(RegularFileReader&&) = delete;
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;
    ~RegularFileReader();

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }

    // Fills the span with the file's next bytes. A file that ends first (it shrank since it
    // was opened) or a failed read is an error.
    Status ReadExactly(std::span<std::uint8_t> into);

  private:
    RegularFileReader(int fd, std::uint64_t size, std::filesystem::path path);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::filesystem::path path_;
};

// Replaces the file's content as one step: the bytes go to a temporary file in the same
// folder, are flushed to the disk and then renamed over the target. A crash, a full disk or
// a removed medium leaves either the old file or the new one, never a mix. An existing
// file's permission bits are kept. A new file gets 0666 under the umask, less the bits of
// the group or of others when the folder does not let them in (a file made in a 0700 folder
// is 0600); the temporary file has the final mode from its creation on.
// A write killed before the rename leaves its temporary file (".NAME.<16 hex digits>"); the
// next write of the same target removes those older than a minute that belong to the user.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// The same for a file written in pieces, one after the other, without joining them first.
Status WriteFileAtomically(const std::filesystem::path& path,
                           std::span<const std::span<const std::uint8_t>> pieces);
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

}  // namespace q804
