#include "session/keyboard_owner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

namespace q804::session {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kRetryPause{50};
constexpr std::size_t kHolderTextLimit = 200;

std::string HexOf(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[text.size() - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
    }
    return text;
}

// FNV-1a: names the state file in a fixed-length, file-name-safe way.
std::uint64_t Fnv1a(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string HolderOf(int fd) {
    char buffer[kHolderTextLimit] = {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';  // the file is another program's writing: print nothing but text
        }
    }
    return text.empty() ? std::string("another program") : text;
}

}  // namespace

fs::path KeyboardLockFile(unsigned userId, const fs::path& folder, const fs::path* stateFile) {
    std::string name = "q804-keyboard-" + std::to_string(userId);
    if (stateFile != nullptr) {
        std::error_code ec;
        fs::path absolute = fs::weakly_canonical(*stateFile, ec);
        if (ec) {
            absolute = fs::absolute(*stateFile, ec);
        }
        name += "-sim-" + HexOf(Fnv1a(absolute.string()));
    }
    return folder / (name + ".lock");
}

KeyboardOwner::~KeyboardOwner() {
    Release();
}

KeyboardOwner::KeyboardOwner(KeyboardOwner&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

KeyboardOwner& KeyboardOwner::operator=(KeyboardOwner&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void KeyboardOwner::Release() {
    if (fd_ >= 0) {
        // Removed while still held, so that every state file ever used does not leave its lock
        // behind. A program that opened the file before it went finds, once it gets the lock,
        // that the name no longer leads to its file and starts again.
        ::unlink(path_.c_str());
        ::close(fd_);  // closing drops the lock
        fd_ = -1;
        path_.clear();
    }
}

namespace {

// Whether the name still leads to the locked file: the previous holder may have removed it
// (and another program made a new one) between this program's open and its lock.
bool NameLeadsTo(const fs::path& lockFile, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(lockFile.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

Result<KeyboardOwner> KeyboardOwner::Acquire(const fs::path& lockFile, std::string_view programName,
                                             std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // No symbolic links: in a shared temporary folder another user could point the name
        // at a file of ours.
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            return Error{"cannot open the keyboard's lock file " + lockFile.string() + ": " +
                             std::strerror(errno),
                         ErrorCode::kFile};
        }
        struct Closer {
            int fd;
            ~Closer() {
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        } closer{fd};
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || !S_ISREG(info.st_mode)) {
            return Error{
                "the keyboard's lock file " + lockFile.string() + " belongs to another user",
                ErrorCode::kFile};
        }
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK && error != EINTR) {
                return Error{"cannot lock " + lockFile.string() + ": " + std::strerror(error),
                             ErrorCode::kFile};
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return Error{"the keyboard is in use by " + HolderOf(fd) +
                                 "; close it first, or give its work to it",
                             ErrorCode::kInUse};
            }
            std::this_thread::sleep_for(kRetryPause);
        }
        if (!NameLeadsTo(lockFile, fd)) {
            continue;  // a removed file's lock guards nothing: take the one the name leads to
        }
        KeyboardOwner owner(fd, lockFile);
        closer.fd = -1;
        const std::string holder =
            std::string(programName) + " (process " + std::to_string(::getpid()) + ")\n";
        // The text only names the holder for others' messages; failing to write it costs
        // nothing.
        if (::ftruncate(fd, 0) == 0) {
            (void)!::pwrite(fd, holder.data(), holder.size(), 0);
        }
        return owner;
    }
}

}  // namespace q804::session
