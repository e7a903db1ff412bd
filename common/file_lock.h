#pragma once

// An advisory lock between processes on a file that is read, changed and written back whole:
// the lock lives in a file of its own beside it ("NAME.lock"), because the file itself is
// replaced by a rename at every write and a lock on it would stay with the old copy.

#include <filesystem>

#include "common/result.h"

namespace q804 {

class FileLock {
  public:
    // Waits until no other process holds the lock of `file`, then holds it. A lock file that
    // cannot be opened (a missing folder, a link in its place) is an error.
    static Result<FileLock> Take(const std::filesystem::path& file);

    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The lock file of `file`.
std::filesystem::path LockFileOf(const std::filesystem::path& file);

}  // namespace q804
