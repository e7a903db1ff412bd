/*
 * Keeps one configurator per user and lets a second start reach the running one. A request is two
 * 32-bit fields encoded into a fixed-size buffer and sent over a Unix stream socket in the user's
 * private runtime folder. The sender then waits a bounded time for a one-byte acknowledgement.
 * InstanceLock holds an exclusive flock on a lock file for as long as it holds the descriptor, and
 * a move hands the descriptor to the new object. InstancePathsFor derives both the socket and lock
 * file names.
 */
#include "shell/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/byte_io.h"
#include "foundation/per_user.h"
#include "shell/shell_messages.h"

namespace q804 {

std::array<std::uint8_t, kInstanceRequestSize> EncodeInstanceRequest(
    const InstanceRequest& request) {
    // Zero-initialised, so any bytes beyond the two fields are zero.
    std::array<std::uint8_t, kInstanceRequestSize> bytes{};
    WriteU32(bytes, kRequestMessage, request.message);
    WriteU32(bytes, kRequestParam, request.param);
    return bytes;
}

std::optional<InstanceRequest> DecodeInstanceRequest(std::span<const std::uint8_t> bytes) {
    // Any other length is rejected rather than partly read.
    if (bytes.size() != kInstanceRequestSize) {
        return std::nullopt;
    }
    return InstanceRequest{ReadU32(bytes, kRequestMessage), ReadU32(bytes, kRequestParam)};
}

// Only two exact pairs pass: open with the open code, and quit with the kill code. A quit carrying
// any other parameter is refused.
bool IsInstanceRequestAccepted(const InstanceRequest& request) {
    return (request.message == shell::kMsgOpenOrVersion && request.param == shell::kCodeOpen) ||
           (request.message == shell::kMsgQuit && request.param == shell::kCodeKill);
}

Result<InstancePaths> InstancePathsFor(unsigned userId,
                                       const std::function<const char*(const char*)>& getenv_) {
    // An empty lookup falls back to std::getenv.
    const std::function<const char*(const char*)> lookup =
        getenv_ ? getenv_ : [](const char* name) { return std::getenv(name); };
    auto folder = PrivateRuntimeFolder(lookup("XDG_RUNTIME_DIR"),
                                       ResolvePerUserPaths(UserDirsFromEnvironment(lookup)));
    if (!folder) {
        return folder.error();
    }
    // The user id keeps the names of different users apart; the lock file is the socket name with
    // ".lock" added.
    const std::string name = std::string(kInstanceMutexName) + "-" + std::to_string(userId);
    return InstancePaths{folder.value() / name, folder.value() / (name + ".lock")};
}

SocketOwner OwnerOfSocket(const std::filesystem::path& socket, unsigned userId) {
    struct stat info {};
    // lstat does not follow symbolic links, so a link is judged by its own owner. A missing path
    // gives kNone.
    if (::lstat(socket.c_str(), &info) != 0) {
        return SocketOwner::kNone;
    }
    return info.st_uid == userId ? SocketOwner::kThisUser : SocketOwner::kOtherUser;
}

DeliveryOutcome DeliverToRunningInstance(const std::filesystem::path& socket, unsigned userId,
                                         const InstanceRequest& request,
                                         std::chrono::milliseconds ackTimeout) {
    // A socket that is missing or owned by another user is never connected to.
    if (OwnerOfSocket(socket, userId) != SocketOwner::kThisUser) {
        return DeliveryOutcome::kNoInstance;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& name = socket.native();
    // sun_path must hold the name and its terminating NUL; a longer name cannot be addressed.
    if (name.size() >= sizeof address.sun_path) {
        return DeliveryOutcome::kNoInstance;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return DeliveryOutcome::kNoInstance;
    }
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // A socket left by a crashed instance refuses the connection.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return DeliveryOutcome::kNoInstance;
    }
    const auto bytes = EncodeInstanceRequest(request);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE. Partial sends
        // continue from the offset reached, and EINTR retries.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return DeliveryOutcome::kNoAnswer;
        }
        sent += static_cast<std::size_t>(n);
    }
    // The deadline is fixed once, so a retry after EINTR waits only for the time left and does not
    // restart the wait.
    const auto deadline = std::chrono::steady_clock::now() + ackTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return DeliveryOutcome::kNoAnswer;
        }
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return DeliveryOutcome::kNoAnswer;
        }
        std::uint8_t ack = 0;
        const ssize_t n = ::recv(fd, &ack, 1, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Only exactly one byte equal to kInstanceAck counts. A closed connection (n is 0), an
        // error or any other byte gives kNoAnswer.
        return n == 1 && ack == kInstanceAck ? DeliveryOutcome::kAcknowledged
                                             : DeliveryOutcome::kNoAnswer;
    }
}

InstanceLock::~InstanceLock() {
    Release();
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) {
    // The moved-from object holds -1, so its destructor closes nothing.
    other.fd_ = -1;
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
    // Guards against self-move, which would otherwise release the descriptor it is about to keep.
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

InstanceLock::Outcome InstanceLock::TryAcquire(const std::filesystem::path& lockFile,
                                               std::string* why) {
    // Drops any lock already held, so one object never holds two descriptors.
    Release();
    // No symbolic links: in a shared temporary folder another user could point the name
    // at a file of ours.
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why != nullptr) {
            *why = "cannot open " + lockFile.string() + ": " + std::strerror(errno);
        }
        return Outcome::kUnavailable;
    }
    struct stat info {};
    // The file must belong to the effective user and be a regular file; otherwise it is closed and
    // reported as unavailable.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (why != nullptr) {
            *why = lockFile.string() + " belongs to another user";
        }
        return Outcome::kUnavailable;
    }
    // LOCK_NB returns at once. EWOULDBLOCK means another process holds the lock, which is kHeld
    // with no message written.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return Outcome::kHeld;
        }
        if (why != nullptr) {
            *why = "cannot lock " + lockFile.string() + ": " + std::strerror(error);
        }
        return Outcome::kUnavailable;
    }
    // The descriptor stays open, since the flock lasts only while it does.
    fd_ = fd;
    return Outcome::kAcquired;
}

void InstanceLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing drops the lock
        fd_ = -1;
    }
}

}  // namespace q804
