#include "common/file_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace q804 {

namespace fs = std::filesystem;

namespace {

Error NotAFile(const fs::path& path, const std::string& why) {
    return Error{"'" + path.string() + "' " + why + "; only a regular file is written",
                 ErrorCode::kFile};
}

const char* KindOf(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "is a folder";
        case fs::file_type::character:
        case fs::file_type::block:
            return "is a device";
        case fs::file_type::fifo:
            return "is a FIFO";
        case fs::file_type::socket:
            return "is a socket";
        default:
            return "is not a regular file";
    }
}

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whether or
// not the kernel has it on, since the program follows links itself: in a sticky folder that
// anyone may write, a link is followed only when it belongs to the follower or to the
// folder's owner. Anyone else's link there is a trap (it points a name the user chose at a
// file of the user's), root's files included, as the kernel has it.
std::optional<Error> LinkInSharedFolderProblem(const fs::path& link) {
    struct stat linkInfo {};
    if (::lstat(link.c_str(), &linkInfo) != 0) {
        return Error{"cannot look at the link '" + link.string() + "': " + std::strerror(errno),
                     ErrorCode::kFile};
    }
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0) {
        return Error{"cannot look at the folder '" + folder.string() + "': " + std::strerror(errno),
                     ErrorCode::kFile};
    }
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    if (!shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folderInfo.st_uid) {
        return std::nullopt;
    }
    return Error{"'" + link.string() + "' is a link of another user (uid " +
                     std::to_string(linkInfo.st_uid) + ") in the shared folder '" +
                     folder.string() + "'; it is not followed",
                 ErrorCode::kFile};
}

// The same rule for the links among the folders on the way to the file ("/tmp/link/kb.fwc"),
// which the system follows for the program.
std::optional<Error> FolderLinksProblem(const fs::path& path) {
    fs::path prefix;
    for (const fs::path& part : path.parent_path()) {
        prefix /= part;
        struct stat info {};
        if (::lstat(prefix.c_str(), &info) != 0) {
            return std::nullopt;  // nothing further on exists to be led anywhere
        }
        if (S_ISLNK(info.st_mode)) {
            if (auto trap = LinkInSharedFolderProblem(prefix)) {
                return trap;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

Result<fs::path> WritableFileTarget(const fs::path& path) {
    if (path.empty()) {
        return Error{"no file was named", ErrorCode::kFile};
    }
    // Links are followed by hand, one at a time, so that one leading to nothing yet is
    // written through too, and a loop ends.
    constexpr int kMaxLinks = 40;
    fs::path current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (auto trap = FolderLinksProblem(current)) {
            return *trap;
        }
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (ec && status.type() != fs::file_type::not_found) {
            return Error{"cannot look at '" + current.string() + "': " + ec.message(),
                         ErrorCode::kFile};
        }
        switch (status.type()) {
            case fs::file_type::not_found:
                if (current != path && !fs::is_directory(current.parent_path(), ec)) {
                    return NotAFile(path, "is a link that leads nowhere");
                }
                return current;
            case fs::file_type::regular:
                return current;
            case fs::file_type::symlink:
                break;
            default:
                return NotAFile(path, current == path ? std::string(KindOf(status.type()))
                                                      : std::string("leads to a file that ") +
                                                            KindOf(status.type()));
        }
        if (auto trap = LinkInSharedFolderProblem(current)) {
            return *trap;
        }
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            return Error{"cannot follow the link '" + current.string() + "': " + ec.message(),
                         ErrorCode::kFile};
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return NotAFile(path, "is a loop of links");
}

}  // namespace q804
