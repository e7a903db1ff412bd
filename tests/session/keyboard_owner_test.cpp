// One keyboard, one owner: a second program that opens the same keyboard is refused with a
// message naming the one that holds it, until that one lets go.

#include "session/keyboard_owner.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
}  // namespace q804::session
