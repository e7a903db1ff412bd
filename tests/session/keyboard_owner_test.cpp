// One keyboard, one owner: a second program that opens the same keyboard is refused with a
// message naming the one that holds it, until that one lets go.

#include "session/keyboard_owner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "device/sim/keyboard_memory.h"
#include "session/keyboard_session.h"
#include "tests/support/session_rig.h"

namespace q804::session {
namespace {

using std::chrono::milliseconds;

std::filesystem::path FactoryStateFile(const testing::TempDir& dir, std::string_view name) {
    const auto path = dir / name;
    auto memory = device::sim::MakeFactoryMemory({});
    EXPECT_TRUE(memory && device::sim::SaveStateFile(path, memory.value()));
    return path;
}

SessionOptions Owned(const testing::TempDir& dir, const std::filesystem::path& state,
                     std::string owner) {
    SessionOptions options = testing::SimulatedSessionOptions(dir, state);
    options.ownerName = std::move(owner);
    options.runtimeDir = (dir / "run").string();
    std::filesystem::create_directories(dir / "run");
    return options;
}

TEST(KeyboardOwner, ASecondProgramOnTheSameKeyboardIsRefusedUntilTheFirstLetsGo) {
    testing::TempDir dir;
    const auto state = FactoryStateFile(dir, "keyboard.state");
    auto first = KeyboardSession::Open(Owned(dir, state, "q804-config"));
    ASSERT_TRUE(first) << first.error().message;

    auto second = KeyboardSession::Open(Owned(dir, state, "q804ctl"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, ErrorCode::kInUse);
    EXPECT_NE(second.error().message.find("q804-config (process " + std::to_string(::getpid())),
              std::string::npos)
        << second.error().message;

    // Another state file is another keyboard.
    auto other = KeyboardSession::Open(Owned(dir, FactoryStateFile(dir, "other.state"), "q804ctl"));
    EXPECT_TRUE(other);

    first.value().reset();
    auto third = KeyboardSession::Open(Owned(dir, state, "q804ctl"));
    EXPECT_TRUE(third) << third.error().message;
}

TEST(KeyboardOwner, TheSameFileByAnotherNameIsTheSameKeyboard) {
    testing::TempDir dir;
    const auto state = FactoryStateFile(dir, "keyboard.state");
    std::filesystem::create_directory(dir / "sub");
    const std::filesystem::path roundabout = dir / "sub" / ".." / "keyboard.state";
    EXPECT_EQ(KeyboardLockFile(1000, "/run/user/1000", &state),
              KeyboardLockFile(1000, "/run/user/1000", &roundabout));
    EXPECT_NE(KeyboardLockFile(1000, "/run/user/1000", &state),
              KeyboardLockFile(1000, "/run/user/1000", nullptr));
    EXPECT_NE(KeyboardLockFile(1000, "/run/user/1000", nullptr),
              KeyboardLockFile(1001, "/run/user/1001", nullptr));
}

TEST(KeyboardOwner, AHeldLockIsWaitedForAndAnUnusableFileIsAnError) {
    testing::TempDir dir;
    const auto lock = dir / "keyboard.lock";
    auto holder = KeyboardOwner::Acquire(lock, "holder", milliseconds(0));
    ASSERT_TRUE(holder);
    auto waiting = KeyboardOwner::Acquire(lock, "waiter", milliseconds(120));
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error().code, ErrorCode::kInUse);
    holder.value().Release();
    EXPECT_TRUE(KeyboardOwner::Acquire(lock, "waiter", milliseconds(0)));

    std::filesystem::create_directory(dir / "a-folder");
    auto folder = KeyboardOwner::Acquire(dir / "a-folder", "x", milliseconds(0));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().code, ErrorCode::kFile);
    std::filesystem::create_symlink(lock, dir / "link.lock");
    EXPECT_FALSE(KeyboardOwner::Acquire(dir / "link.lock", "x", milliseconds(0)));
}

TEST(KeyboardOwner, TheLockFileGoesWithItsHolder) {
    testing::TempDir dir;
    const auto lock = dir / "keyboard.lock";
    {
        auto holder = KeyboardOwner::Acquire(lock, "holder", milliseconds(0));
        ASSERT_TRUE(holder) << holder.error().message;
        EXPECT_TRUE(std::filesystem::exists(lock));
        KeyboardOwner moved = std::move(holder).value();
        EXPECT_TRUE(std::filesystem::exists(lock));
    }
    EXPECT_FALSE(std::filesystem::exists(lock));

    // A session on a state file leaves no lock behind either.
    const auto state = FactoryStateFile(dir, "keyboard.state");
    auto session = KeyboardSession::Open(Owned(dir, state, "q804ctl"));
    ASSERT_TRUE(session) << session.error().message;
    EXPECT_FALSE(std::filesystem::is_empty(dir / "run"));
    session.value().reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir / "run"));
}

// The holder removes the lock file as it lets go, while another process already opened that
// file and waits for its lock: the waiter must not end up holding the lock of a file that
// is gone while a third program makes a new one and holds that too.
TEST(KeyboardOwner, AWaiterOnARemovedLockFileTakesTheNewOne) {
    testing::TempDir dir;
    const auto lock = dir / "keyboard.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto holder = KeyboardOwner::Acquire(lock, "first", milliseconds(0));
        const char held = holder ? 1 : 0;
        (void)!::write(ready[1], &held, 1);
        std::this_thread::sleep_for(milliseconds(300));  // the parent opens the file meanwhile
        if (holder) {
            holder.value().Release();
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 1);
    auto second = KeyboardOwner::Acquire(lock, "second", milliseconds(3000));
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(second) << second.error().message;
    auto third = KeyboardOwner::Acquire(lock, "third", milliseconds(0));
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().code, ErrorCode::kInUse);
}

// A runtime folder that is not the user's alone (unset, shared as /tmp, another user's) is
// not where the lock goes: another user who made the lock's name there first kept every
// program of the user from its keyboard. The lock goes into the per-user folder instead.
TEST(KeyboardOwner, TheLockStaysOutOfFoldersOtherUsersCanWrite) {
    testing::TempDir dir;
    const auto state = FactoryStateFile(dir, "keyboard.state");
    const std::filesystem::path shared = dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::filesystem::path groupWritable = dir / "group";
    std::filesystem::create_directory(groupWritable);
    ASSERT_EQ(::chmod(groupWritable.c_str(), 0770), 0);
    // Another user's file under the lock's name, planted first.
    for (const std::filesystem::path& folder : {shared, groupWritable}) {
        const auto planted = KeyboardLockFile(::geteuid(), folder, &state);
        std::ofstream(planted).flush();
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(planted.c_str(), 4242, 4242), 0);
        }
    }
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/run", shared.c_str(),
                                groupWritable.c_str()}) {
        SessionOptions options = testing::SimulatedSessionOptions(dir, state);
        options.ownerName = "q804ctl";
        if (runtime != nullptr) {
            options.runtimeDir = runtime;
        }
        const std::filesystem::path own = options.perUser.folder / "run";
        auto session = KeyboardSession::Open(std::move(options));
        ASSERT_TRUE(session) << (runtime ? runtime : "unset") << ": " << session.error().message;
        EXPECT_TRUE(std::filesystem::exists(KeyboardLockFile(::geteuid(), own, &state)));
        struct stat info {};
        ASSERT_EQ(::stat(own.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
}

// Without a private runtime folder and without a per-user folder, no lock is taken anywhere
// shared: the keyboard is not opened, and the file error says why.
TEST(KeyboardOwner, NoPrivateFolderIsAFileError) {
    testing::TempDir dir;
    const auto state = FactoryStateFile(dir, "keyboard.state");
    SessionOptions options = testing::SimulatedSessionOptions(dir, state);
    options.ownerName = "q804ctl";
    options.perUser = ResolvePerUserPaths({});
    options.runtimeDir = "/tmp";
    auto session = KeyboardSession::Open(std::move(options));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().code, ErrorCode::kFile);
    EXPECT_NE(session.error().message.find("XDG_RUNTIME_DIR '/tmp' can be written by other users"),
              std::string::npos)
        << session.error().message;
}

}  // namespace
}  // namespace q804::session
