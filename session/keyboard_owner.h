#pragma once

// One keyboard, one owner. Whoever opens a keyboard (the configurator for its whole run,
// q804ctl for one command) first takes an exclusive lock named after it, so that two
// programs never interleave their reports on one keyboard, nor both write one simulated
// keyboard's state file. The holder writes its name and process id into the lock file, so
// that a program that finds the lock taken can say who holds it.
//
// The lock lives in the user's runtime folder: a lock on the state file itself would not do,
// since the simulator replaces that file (and with it the locked inode) on every save. The
// lock file goes when its holder lets go, so that used state files leave none behind.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace q804::session {

// The lock file of the real keyboard, or of the simulated keyboard on a state file, for this
// user, in `folder`: the user's private runtime folder (PrivateRuntimeFolder), never a
// shared one where another user could take the name first.
std::filesystem::path KeyboardLockFile(unsigned userId, const std::filesystem::path& folder,
                                       const std::filesystem::path* stateFile);

class KeyboardOwner {
  public:
    KeyboardOwner() = default;
    ~KeyboardOwner();
    KeyboardOwner(KeyboardOwner&& other) noexcept;
    KeyboardOwner& operator=(KeyboardOwner&& other) noexcept;
    KeyboardOwner(const KeyboardOwner&) = delete;
    KeyboardOwner& operator=(const KeyboardOwner&) = delete;

    // Takes the lock, trying again until `wait` has passed. A lock held by another program
    // is an error of kind kInUse whose message names the holder; a lock file that cannot be
    // used (another user's, a folder) is a kFile error.
    static Result<KeyboardOwner> Acquire(const std::filesystem::path& lockFile,
                                         std::string_view programName,
                                         std::chrono::milliseconds wait);

    bool held() const { return fd_ >= 0; }
    // Lets go of the keyboard and removes the lock file, which the next owner makes anew.
    void Release();

  private:
    KeyboardOwner(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace q804::session
