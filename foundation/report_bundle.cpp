/*
 * Replaces a user's home folders and login names in text with placeholders, and packs named text
 * files into a new .tar.gz. WithoutUser replaces every home folder first and only then each user
 * name, so a name inside a home path is already gone by the time names are searched. WriteTarGz
 * checks all names and the target before touching the disk. It then writes the files into a fresh
 * staging folder and runs tar on that folder, waiting for it to finish. A StagingFolder guard
 * removes the staging folder on every return after it is made.
 */
#include "foundation/report_bundle.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

extern char** environ;

namespace q804 {
namespace {

namespace fs = std::filesystem;

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// With wordOnly, a match next to a letter, digit or underscore is skipped; replacing "ann" in
// "joann ann_x ann/" changes only the last one. The search resumes after the inserted text, so a
// replacement that contains `what` is not matched again.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with, bool wordOnly) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        const bool before = at == 0 || !IsWordChar(text[at - 1]);
        const std::size_t end = at + what.size();
        const bool after = end >= text.size() || !IsWordChar(text[end]);
        if (wordOnly && !(before && after)) {
            at = end;
            continue;
        }
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && name.front() != '-';
}

Error BundleError(const std::string& text) {
    return Error{text, ErrorCode::kFile};
}

// Removes the staging folder however the writing ends.
struct StagingFolder {
    fs::path path;
    ~StagingFolder() {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
};

}  // namespace

std::string WithoutUser(std::string text, const std::vector<std::string>& homes,
                        const std::vector<std::string>& users) {
    for (const std::string& home : homes) {
        std::string trimmed = home;
        // "/home/ann/" becomes "/home/ann", so it matches paths written either way; "/" alone
        // stays one character long and is skipped below.
        while (trimmed.size() > 1 && trimmed.back() == '/') {
            trimmed.pop_back();
        }
        // "/" as a home folder would take every path apart.
        if (trimmed.size() > 1) {
            ReplaceAll(text, trimmed, kHomePlaceholder, false);
        }
    }
    for (const std::string& user : users) {
        if (!user.empty()) {
            ReplaceAll(text, user, kUserPlaceholder, true);
        }
    }
    return text;
}

Status WriteTarGz(const fs::path& file, const std::vector<BundleFile>& files) {
    for (const BundleFile& entry : files) {
        // A plain name puts each staged file directly in the staging folder, and banning a leading
        // '-' keeps tar from reading a name as an option.
        if (!IsPlainName(entry.name)) {
            return BundleError("'" + entry.name + "' is not a plain file name");
        }
    }
    std::error_code error;
    // symlink_status makes a dangling symbolic link at `file` count as existing too.
    if (fs::exists(fs::symlink_status(file, error))) {
        return BundleError(file.string() + " exists already; name a new file");
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) {
        return BundleError("there is no folder " + folder.string() + " for " + file.string());
    }
    // mkdtemp fills in the XXXXXX in place; if temp_directory_path failed, the pattern is relative
    // and mkdtemp reports the failure.
    std::string pattern = (fs::temp_directory_path(error) / "q804-report-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return BundleError(std::string("cannot make a staging folder: ") + std::strerror(errno));
    }
    StagingFolder staging{pattern};
    std::vector<std::string> args = {
        "tar", "-czf", fs::absolute(file, error).string(), "-C", staging.path.string(), "--"};
    for (const BundleFile& entry : files) {
        std::ofstream out(staging.path / entry.name, std::ios::binary);
        out << entry.content;
        if (!out.flush()) {
            return BundleError("cannot write " + entry.name + " to the staging folder");
        }
        args.push_back(entry.name);
    }
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive and unchanged until posix_spawnp
    // has copied them.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int failed = ::posix_spawnp(&pid, "tar", nullptr, nullptr, argv.data(), environ);
        failed != 0) {
        return BundleError(std::string("cannot run tar: ") + std::strerror(failed));
    }
    int status = 0;
    // A signal can interrupt waitpid with EINTR; the wait is retried until tar's status is known.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return BundleError(std::string("tar did not finish: ") + std::strerror(errno));
        }
    }
    // A killed or failing tar may have left a partial archive, so it is removed before the error
    // is returned.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fs::remove(file, error);
        return BundleError("tar could not write " + file.string());
    }
    return {};
}

}  // namespace q804
