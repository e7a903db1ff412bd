#include "common/file_target.h"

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
