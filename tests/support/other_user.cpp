/*
 * Helps tests that need a file owned by another account. MakeLinkAsOtherUser runs ln -s under
 * kOtherUserId through setpriv and the shell, and returns a reason instead of a failure when the
 * tool or root is missing. MakeSharedFolder prepares a world-writable sticky folder that account
 * can reach, for such a link to be planted in.
 */
#include "tests/support/other_user.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace q804::testing {

namespace fs = std::filesystem;

namespace {

// Wraps text in single quotes so the shell takes it as one word; each quote inside becomes '\''
// (close, escaped quote, reopen), e.g. a'b becomes 'a'\''b'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::optional<std::string> MakeLinkAsOtherUser(const fs::path& target, const fs::path& link) {
    // Checked first, so a missing tool gives a reason to skip rather than a failed command.
    if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        return "setpriv is not installed: no link of another user can be made";
    }
    if (::geteuid() != 0) {
        return "only root can make a file as another user";
    }
    const std::string id = std::to_string(kOtherUserId);
    const std::string command = "setpriv --reuid=" + id + " --regid=" + id +
                                " --clear-groups ln -s " + ShellQuoted(target.string()) + " " +
                                ShellQuoted(link.string());
    const int status = std::system(command.c_str());
    // -1 means the shell could not be started; otherwise the command must have exited normally
    // with status 0.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "'" + command + "' failed";
    }
    return std::nullopt;
}

fs::path MakeSharedFolder(const fs::path& parent) {
    // Walks from parent upwards and stops before the root, which has no relative path; each folder
    // others cannot pass through gains execute for group and others, its other mode bits kept.
    for (fs::path at = parent; at.has_relative_path(); at = at.parent_path()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) {
            ::chmod(at.c_str(), (info.st_mode & 07777) | S_IXGRP | S_IXOTH);
        }
    }
    const fs::path shared = parent / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    return shared;
}

}  // namespace q804::testing
