/*
 * Tests the single-instance channel. A request is two little-endian 32-bit words, eight bytes in
 * all, and only open and kill requests are accepted from other processes. The socket and lock are
 * placed in a private runtime folder, or else in a folder under HOME. The lock allows one holder
 * at a time. A request is delivered over a Unix stream socket, and the sender waits for a one-byte
 * acknowledgement. TestSocket acts as the running instance: it binds a socket at a path and
 * listens when asked.
 */
#include "shell/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "shell/shell_messages.h"
#include "tests/support/temp_dir.h"

namespace q804 {
namespace {

using namespace std::chrono_literals;

TEST(InstanceRequest, TravelsAsTwoLittleEndianWords) {
    // The first four bytes are the message word, low byte first, and the last four are the code
    // word.
    const auto bytes = EncodeInstanceRequest({shell::kMsgQuit, shell::kCodeKill});
    // The kill code is K, I, L, L in memory order.
    const std::array<std::uint8_t, 8> expected = {0x4B, 0x4D, 0x00, 0x00, 'K', 'I', 'L', 'L'};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(DecodeInstanceRequest(bytes), (InstanceRequest{shell::kMsgQuit, shell::kCodeKill}));
    // Only exactly eight bytes decode. Seven bytes and nine bytes are both refused.
    EXPECT_FALSE(DecodeInstanceRequest(std::span(bytes).first(7)));
    const std::array<std::uint8_t, 9> tooLong{};
    EXPECT_FALSE(DecodeInstanceRequest(tooLong));
}

TEST(InstanceRequest, OnlyOpenAndQuitAreAcceptedFromOtherProcesses) {
    // Acceptance checks the message and code as a pair. A quit message carrying the open code is
    // refused.
    const std::pair<InstanceRequest, bool> cases[] = {
        {{shell::kMsgOpenOrVersion, shell::kCodeOpen}, true},
        {{shell::kMsgQuit, shell::kCodeKill}, true},
        {{shell::kMsgOpenOrVersion, shell::kCodeVersion}, false},  // the firmware gate
        {{shell::kMsgProfileRefresh, shell::kCodeProfile}, false},
        {{shell::kMsgInitDone, shell::kCodeInit}, false},
        {{shell::kMsgRelabel, shell::kCodeLang}, false},
        {{shell::kMsgCloseEditors, 0}, false},
        {{shell::kMsgQuit, shell::kCodeOpen}, false},
        {{0, 0}, false},
    };
    for (const auto& [request, accepted] : cases) {
        EXPECT_EQ(IsInstanceRequestAccepted(request), accepted)
            << std::hex << request.message << " " << request.param;
    }
}

// The socket and the lock never go into a folder other users can write, where another
// user could take their names first (and keep the user's configurator from its hand-over).
TEST(InstancePaths, PrivateRuntimeFolderElseAFolderOfTheUsersOwn) {
    testing::TempDir dir;
    const std::filesystem::path runtime = dir / "runtime";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    std::map<std::string, std::string> env = {{"HOME", dir.path().string()},
                                              {"XDG_RUNTIME_DIR", runtime.string()}};
    const auto lookup = [&env](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    // With a private runtime folder, both names carry the given user id, and the lock file's name
    // is the socket's name plus ".lock".
    auto paths = InstancePathsFor(1000, lookup);
    ASSERT_TRUE(paths) << paths.error().message;
    EXPECT_EQ(paths.value().socket, runtime / "TR62M30C-1000");
    EXPECT_EQ(paths.value().lockFile, runtime / "TR62M30C-1000.lock");

    const std::filesystem::path own = dir / ".local" / "share" / "Veltrano Q804 RGB" / "run";
    // An unset variable, a relative path and a world-writable /tmp all lead to the same fallback
    // folder under HOME.
    for (const char* value : {static_cast<const char*>(nullptr), "run/user", "/tmp"}) {
        SCOPED_TRACE(value ? value : "unset");
        if (value == nullptr) {
            env.erase("XDG_RUNTIME_DIR");
        } else {
            env["XDG_RUNTIME_DIR"] = value;
        }
        auto fallback = InstancePathsFor(7, lookup);
        ASSERT_TRUE(fallback) << fallback.error().message;
        EXPECT_EQ(fallback.value().socket, own / "TR62M30C-7");
        EXPECT_EQ(fallback.value().lockFile, own / "TR62M30C-7.lock");
    }
}

TEST(InstanceLock, OneHolderAtATimeAndFreedWithItsHolder) {
    testing::TempDir dir;
    const auto file = dir / "TR62M30C-1.lock";
    // The first lock is kept on the heap so that reset can destroy it partway through the test,
    // which frees the lock.
    auto first = std::make_unique<InstanceLock>();
    ASSERT_EQ(first->TryAcquire(file), InstanceLock::Outcome::kAcquired);
    InstanceLock second;
    EXPECT_EQ(second.TryAcquire(file), InstanceLock::Outcome::kHeld);
    first.reset();  // as a crashed holder's lock goes with its process
    EXPECT_EQ(second.TryAcquire(file), InstanceLock::Outcome::kAcquired);
}

TEST(InstanceLock, RefusesLinksAndMissingFolders) {
    testing::TempDir dir;
    const auto target = dir.Write("victim", "keep");
    std::filesystem::create_symlink(target, dir / "link.lock");
    InstanceLock lock;
    std::string why;
    // A symbolic link is refused with a reason, and its target keeps its text. A lock in a missing
    // folder is refused too, and the folder is not made.
    EXPECT_EQ(lock.TryAcquire(dir / "link.lock", &why), InstanceLock::Outcome::kUnavailable);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(testing::ReadText(target), "keep");
    EXPECT_EQ(lock.TryAcquire(dir / "missing" / "x.lock"), InstanceLock::Outcome::kUnavailable);
}

// A socket bound at a path; listening only when asked.
class TestSocket {
  public:
    TestSocket(const std::filesystem::path& path, bool listening) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path is cut to fit sun_path with room left for the terminating null. A failed bind
        // is recorded as a test failure.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listening) {
            // A backlog of one is enough: each test connects only once.
            EXPECT_EQ(::listen(fd_, 1), 0);
        }
    }
    ~TestSocket() { Close(); }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd() const { return fd_; }

  private:
    int fd_ = -1;
};

TEST(DeliverToRunningInstance, NobodyListening) {
    testing::TempDir dir;
    const auto path = dir / "sock";
    const InstanceRequest open{shell::kMsgOpenOrVersion, shell::kCodeOpen};
    // With no socket file at all, delivery reports kNoInstance.
    EXPECT_EQ(DeliverToRunningInstance(path, ::geteuid(), open, 100ms),
              DeliveryOutcome::kNoInstance);
    // A crashed instance leaves its socket file behind; nobody accepts on it.
    TestSocket stale(path, false);
    // The file is still bound but closed, so a connection is refused, and delivery again reports
    // kNoInstance.
    stale.Close();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(DeliverToRunningInstance(path, ::geteuid(), open, 100ms),
              DeliveryOutcome::kNoInstance);
}

TEST(DeliverToRunningInstance, WaitsForTheAcknowledgement) {
    testing::TempDir dir;
    const auto path = dir / "sock";
    TestSocket server(path, true);
    std::array<std::uint8_t, 8> received{};
    std::thread instance([&] {
        const int client = ::accept(server.fd(), nullptr, nullptr);
        ASSERT_GE(client, 0);
        // MSG_WAITALL waits for all eight bytes. The 50 ms sleep before the acknowledgement makes
        // the sender wait beyond its write.
        ASSERT_EQ(::recv(client, received.data(), received.size(), MSG_WAITALL), 8);
        std::this_thread::sleep_for(50ms);  // the request is being handled
        const std::uint8_t ack = kInstanceAck;
        ::send(client, &ack, 1, 0);
        ::close(client);
    });
    const InstanceRequest kill{shell::kMsgQuit, shell::kCodeKill};
    // The five-second limit covers the delay, so the sender must return kAcknowledged, and the
    // bytes received decode to the same request.
    EXPECT_EQ(DeliverToRunningInstance(path, ::geteuid(), kill, 5s),
              DeliveryOutcome::kAcknowledged);
    instance.join();
    EXPECT_EQ(DecodeInstanceRequest(received), kill);
}

TEST(DeliverToRunningInstance, GivesUpWithoutAnAnswer) {
    testing::TempDir dir;
    const auto path = dir / "sock";
    // Connections complete into the backlog without being accepted, so the connect succeeds but no
    // acknowledgement ever arrives.
    TestSocket server(path, true);  // accepts into its backlog, never answers
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(
        DeliverToRunningInstance(path, ::geteuid(), {shell::kMsgQuit, shell::kCodeKill}, 150ms),
        DeliveryOutcome::kNoAnswer);
    // After the 150 ms limit the sender gives up with kNoAnswer, well within the five-second
    // bound.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(DeliverToRunningInstance, NeverTalksToAnotherUsersSocket) {
    testing::TempDir dir;
    const auto path = dir / "sock";
    TestSocket server(path, true);
    // The socket is ours; asking on behalf of another user id must not reach it.
    EXPECT_EQ(OwnerOfSocket(path, ::geteuid()), SocketOwner::kThisUser);
    // OwnerOfSocket compares the socket file's owner with the given user id. The same socket
    // counts as another user's when a different id is given.
    EXPECT_EQ(OwnerOfSocket(path, ::geteuid() + 1), SocketOwner::kOtherUser);
    // With a foreign owner, delivery reports kNoInstance instead of connecting.
    EXPECT_EQ(DeliverToRunningInstance(path, ::geteuid() + 1,
                                       {shell::kMsgOpenOrVersion, shell::kCodeOpen}, 100ms),
              DeliveryOutcome::kNoInstance);
}

}  // namespace
}  // namespace q804
