// The running instance's socket against clients that misbehave: each one goes away, falls
// silent or sends junk at some step of the exchange, and the server stays up, keeps its
// window's thread free and answers the next start that asks properly.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QtTest/QTest>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/instance_server.h"
#include "shell/shell_messages.h"
#include "tests/support/temp_dir.h"

namespace q804::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 10000;
constexpr InstanceRequest kOpen{shell::kMsgOpenOrVersion, shell::kCodeOpen};

// A raw client of the socket, so that it can stop at any byte of the exchange.
class RawClient {
  public:
    explicit RawClient(const std::filesystem::path& socket) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool Send(const std::vector<std::uint8_t>& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // True once the server closed its end (the window's event loop runs meanwhile).
    bool WaitUntilClosedByServer() {
        return QTest::qWaitFor(
            [&] {
                pollfd entry{fd_, POLLIN, 0};
                if (::poll(&entry, 1, 0) <= 0) {
                    return false;
                }
                char byte = 0;
                return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
            },
            kWaitMs);
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

std::vector<std::uint8_t> Request(const InstanceRequest& request) {
    const auto bytes = EncodeInstanceRequest(request);
    return {bytes.begin(), bytes.end()};
}

class InstanceServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Listen({})); }

    bool Listen(InstanceServer::Limits limits) {
        server_.reset();
        server_ = std::make_unique<InstanceServer>(
            socket_, ::geteuid(),
            [this](const InstanceRequest& request) {
                handled_.push_back(request.message);
                if (duringRequest_) {
                    duringRequest_();
                }
            },
            limits);
        std::string why;
        return server_->Listen(&why);
    }

    // A second start as the program makes it, on a thread of its own so that the server
    // keeps its event loop; the window's thread is never blocked while it waits.
    DeliveryOutcome Deliver(const InstanceRequest& request = kOpen) {
        auto outcome = std::async(std::launch::async, [&] {
            return DeliverToRunningInstance(socket_, ::geteuid(), request, 5s);
        });
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return outcome.wait_for(0ms) == std::future_status::ready; }, kWaitMs));
        return outcome.get();
    }

    TempDir dir_;
    std::filesystem::path socket_ = dir_ / "instance";
    std::vector<std::uint32_t> handled_;
    std::function<void()> duringRequest_;
    std::unique_ptr<InstanceServer> server_;
};

// What a client does before it goes (or stays).
struct Misbehaviour {
    const char* name;
    std::vector<std::uint8_t> sends;
    bool closes;  // false: stays connected and silent afterwards
    std::size_t handled;
};

TEST_F(InstanceServerTest, AClientStoppingAtAnyStepLeavesTheServerAnswering) {
    std::vector<std::uint8_t> half = Request(kOpen);
    half.resize(half.size() / 2);
    const std::vector<std::uint8_t> junk = {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'};
    std::vector<std::uint8_t> longer = Request(kOpen);
    longer.insert(longer.end(), 4096, 0xFF);
    const Misbehaviour cases[] = {
        {"connects and closes", {}, true, 0},
        {"sends half a request and closes", half, true, 0},
        {"sends junk and closes", junk, true, 0},
        {"sends a request the channel does not carry",
         Request({shell::kMsgOpenOrVersion, shell::kCodeVersion}), true, 0},
        {"sends a request and closes before the answer", Request(kOpen), true, 1},
        {"sends a request with more behind it", longer, false, 1},
        {"connects and stays silent", {}, false, 0},
        {"sends half a request and stays silent", half, false, 0},
    };
    for (const Misbehaviour& c : cases) {
        SCOPED_TRACE(c.name);
        handled_.clear();
        RawClient client(socket_);
        ASSERT_TRUE(client.connected());
        if (!c.sends.empty()) {
            ASSERT_TRUE(client.Send(c.sends));
        }
        if (c.closes) {
            client.Close();
        }
        // The next start is answered while the misbehaving client is gone or still there.
        EXPECT_EQ(Deliver(), DeliveryOutcome::kAcknowledged);
        EXPECT_EQ(handled_.size(), c.handled + 1);
    }
}

TEST_F(InstanceServerTest, AStartEndedWhileItsRequestWaitsForTheUserDoesNotTakeTheServerDown) {
    // The window shows a message box for the request; before OK is clicked the second
    // start is ended (timeout, Ctrl-C), and its end of the connection goes away.
    RawClient client(socket_);
    ASSERT_TRUE(client.connected());
    duringRequest_ = [&] {
        duringRequest_ = nullptr;
        client.Close();
        QTest::qWait(300);  // the box's own event loop, until the user clicks OK
    };
    ASSERT_TRUE(client.Send(Request(kOpen)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled_.size() == 1; }, kWaitMs));
    QTest::qWait(100);
    EXPECT_EQ(Deliver(), DeliveryOutcome::kAcknowledged);
    EXPECT_EQ(handled_.size(), 2);
}

TEST_F(InstanceServerTest, ASilentClientIsDroppedAndAFloodDoesNotLockOutAStart) {
    ASSERT_TRUE(Listen({.idleLimit = 300ms, .maxClients = 3}));
    RawClient silent(socket_);
    ASSERT_TRUE(silent.connected());
    EXPECT_TRUE(silent.WaitUntilClosedByServer());

    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 8; ++i) {
        flood.push_back(std::make_unique<RawClient>(socket_));
    }
    EXPECT_EQ(Deliver(), DeliveryOutcome::kAcknowledged);
    EXPECT_EQ(handled_.size(), 1);
    for (auto& client : flood) {
        EXPECT_TRUE(client->WaitUntilClosedByServer());
    }
}

}  // namespace
}  // namespace q804::testing
