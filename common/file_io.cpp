#include "common/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

namespace q804 {
namespace {

Error SystemError(const std::string& what, const std::filesystem::path& path, int code) {
    return Error{what + " '" + path.string() + "': " + std::strerror(code)};
}

// Closes a descriptor on every way out of a function.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// Writes every piece in order, gathering them into as few calls as the system allows.
bool WriteAll(int fd, std::span<const std::span<const std::uint8_t>> pieces) {
    std::vector<iovec> left;
    left.reserve(pieces.size());
    for (const auto& piece : pieces) {
        if (!piece.empty()) {
            left.push_back({const_cast<std::uint8_t*>(piece.data()), piece.size()});
        }
    }
    std::size_t first = 0;
    while (first < left.size()) {
        const auto count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
        const ssize_t written = ::writev(fd, left.data() + first, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = EIO;  // nothing taken: retrying would loop forever
            return false;
        }
        auto done = static_cast<std::size_t>(written);
        while (first < left.size() && done >= left[first].iov_len) {
            done -= left[first].iov_len;
            ++first;
        }
        if (done > 0) {
            left[first].iov_base = static_cast<std::uint8_t*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    return true;
}

struct OpenedFile {
    FileDescriptor fd;
    std::uint64_t size = 0;
};

Result<OpenedFile> OpenRegularFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused right after.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        return SystemError("Cannot open", path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return SystemError("Cannot examine", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Error{"'" + path.string() + "' is not a regular file"};
    }
    return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

constexpr int kTemporarySuffixDigits = 16;
// A write takes well under a second; a temporary file this old was left by a write that was
// killed, and nothing will ever rename it.
constexpr time_t kStaleTemporarySeconds = 60;

std::string TemporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".";
}

bool IsTemporaryNameOf(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kTemporarySuffixDigits || !name.starts_with(prefix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Best effort: a temporary file that cannot be removed costs nothing but its space. Only
// regular files of this user are touched, and never through a symbolic link, so a name
// planted by someone else in a shared folder cannot make the program delete anything else.
void RemoveStaleTemporaries(const std::filesystem::path& folder,
                            const std::filesystem::path& target) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    const std::string prefix = TemporaryPrefix(target);
    const int folderFd = ::dirfd(listing);
    const time_t now = ::time(nullptr);
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryNameOf(entry->d_name, prefix)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != user ||
            now - info.st_mtime <= kStaleTemporarySeconds) {
            continue;
        }
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(listing);
}

// A new file is never more open than its folder: a class of users that cannot enter the
// folder gets no bits on the file either, so a file made in a private folder (the per-user
// folder is 0700) stays private when it is moved or the folder is opened later. The umask
// still applies on top.
mode_t NewFileMode(const std::filesystem::path& folder) {
    mode_t mode = 0666;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if ((info.st_mode & S_IXGRP) == 0) {
            mode &= ~mode_t{0060};
        }
        if ((info.st_mode & S_IXOTH) == 0) {
            mode &= ~mode_t{0006};
        }
    }
    return mode;
}

// Creates a new, empty file beside the target with a name of its own. It is created with the
// final file's mode under the user's umask, so the content is never readable by more users
// while it is written than once it is in place. (mkstemp would give 0600 whatever the umask,
// and learning the umask means setting it, which is not safe while other threads create
// files.)
Result<FileDescriptor> CreateFileBeside(const std::filesystem::path& folder,
                                        const std::filesystem::path& target, mode_t mode,
                                        std::filesystem::path& created) {
    const std::string prefix = TemporaryPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t random = 0;
        if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            random =
                static_cast<std::uint64_t>(::getpid()) * 1000003u + static_cast<unsigned>(attempt);
        }
        char suffix[kTemporarySuffixDigits + 1];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random));
        created = folder / (prefix + suffix);
        FileDescriptor fd(
            ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.get() >= 0) {
            return fd;
        }
        if (errno != EEXIST) {
            return SystemError("Cannot create a file in", folder, errno);
        }
    }
    return Error{"Cannot create a file in '" + folder.string() + "': every name tried exists"};
}

}  // namespace

Result<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                  std::uintmax_t maxBytes) {
    auto opened = OpenRegularFile(path);
    if (!opened) {
        return opened.error();
    }
    const OpenedFile& file = opened.value();
    if (file.size > maxBytes) {
        return Error{"'" + path.string() + "' is too large"};
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(file.size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("Cannot read", path, errno);
        }
        if (got == 0) {
            break;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            return Error{"'" + path.string() + "' is too large"};
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

Result<RegularFileReader> RegularFileReader::Open(const std::filesystem::path& path) {
    auto opened = OpenRegularFile(path);
    if (!opened) {
        return opened.error();
    }
    OpenedFile& file = opened.value();
    return RegularFileReader(file.fd.release(), file.size, path);
}

RegularFileReader::RegularFileReader(int fd, std::uint64_t size, std::filesystem::path path)
    : fd_(fd), size_(size), path_(std::move(path)) {}

RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Status RegularFileReader::ReadExactly(std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = ::read(fd_, into.data() + done, into.size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemError("Cannot read", path_, errno);
        }
        if (got == 0) {
            return Error{"'" + path_.string() + "' ends early: it changed while it was read"};
        }
        done += static_cast<std::size_t>(got);
    }
    return Status::Ok();
}

Status WriteFileAtomically(const std::filesystem::path& path,
                           std::span<const std::span<const std::uint8_t>> pieces) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat existing {};
    mode_t mode = 0;
    bool keepMode = false;
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return Error{"'" + path.string() + "' is a folder"};
        }
        mode = existing.st_mode & 07777;
        keepMode = true;
    }

    RemoveStaleTemporaries(folder, path);
    std::filesystem::path tempPath;
    auto created =
        CreateFileBeside(folder, path, keepMode ? mode & 0777 : NewFileMode(folder), tempPath);
    if (!created) {
        return created.error();
    }
    FileDescriptor fd = std::move(created).value();
    auto fail = [&](const std::string& what, int code) -> Status {
        ::unlink(tempPath.c_str());
        return SystemError(what, path, code);
    };
    if (!WriteAll(fd.get(), pieces)) {
        return fail("Cannot write", errno);
    }
    if (keepMode) {
        // Best effort: file systems without permissions (a FAT stick) refuse it, and the
        // content matters more than the bits.
        ::fchmod(fd.get(), mode);
    }
    if (::fsync(fd.get()) != 0) {
        return fail("Cannot flush", errno);
    }
    if (::close(fd.release()) != 0) {
        return fail("Cannot close", errno);
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        return fail("Cannot replace", errno);
    }
    // Make the rename itself durable; a failure here changes nothing the caller can act on.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) {
        ::fsync(dir.get());
    }
    return Status::Ok();
}

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> whole[] = {bytes};
    return WriteFileAtomically(path, whole);
}

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view text) {
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace q804
