/*
 * Takes an exclusive flock on a sibling "NAME.lock" file and holds it for the life of a movable
 * FileLock, whose destructor closes the descriptor and so lets it go.
 */
#include "common/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace q804 {

std::filesystem::path LockFileOf(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock += ".lock";
    return lock;
}

Result<FileLock> FileLock::Take(const std::filesystem::path& file) {
    const std::filesystem::path path = LockFileOf(file);
    // No links: the lock file is never the way to open something else.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Error{"cannot open the lock file '" + path.string() + "': " + std::strerror(errno),
                     ErrorCode::kFile};
    }
    // Wrapped before locking, so a failed flock still closes the descriptor on return.
    FileLock lock(fd);
    // A signal that cuts the wait short retries it; any other failure is an error.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return Error{"cannot lock '" + path.string() + "': " + std::strerror(errno),
                         ErrorCode::kFile};
        }
    }
    return lock;
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing releases the lock
    }
}

}  // namespace q804
