#pragma once

// The first instance's end of the single-instance channel: a local socket reachable only by
// this user. Each connection carries one request; the handler runs on the window's thread
// and the acknowledgement goes back only after it returned.
//
// Anyone of this user may connect, and a client may go away, fall silent or send junk at
// any step: none of that reaches the window. A connection lives at most `idleLimit` before
// its request is whole, at most `maxClients` wait at once, and the acknowledgement goes
// only to a client still there when the handler returns (the handler may wait for the
// user, and a second start ended meanwhile is gone by then).

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "shell/instance_channel.h"

namespace q804 {

class InstanceServer : public QObject {
    Q_OBJECT

  public:
    using Handler = std::function<void(const InstanceRequest& request)>;

    struct Limits {
        // A start hands over within milliseconds; a client silent this long is dropped.
        std::chrono::milliseconds idleLimit{5000};
        // Clients waiting for their request to come in; past it the oldest is closed.
        int maxClients = 16;
    };

    InstanceServer(std::filesystem::path socket, unsigned userId, Handler handler,
                   QObject* parent = nullptr);
    InstanceServer(std::filesystem::path socket, unsigned userId, Handler handler, Limits limits,
                   QObject* parent = nullptr);
    ~InstanceServer() override;

    // Takes the socket's name: a socket file this user left behind (an instance that
    // crashed; the caller holds the instance lock, so nobody listens on it) is removed
    // first. False, with the reason, when the name cannot be taken, for instance because
    // another user's file holds it.
    bool Listen(std::string* why);
    bool IsListening() const { return server_.isListening(); }
    // Stops listening and removes the socket file.
    void Close();

  private:
    void OnConnection();

    std::filesystem::path socket_;
    unsigned userId_;
    Handler handler_;
    Limits limits_;
    // Before the server: its clients, deleted with it, still count themselves out.
    std::vector<QPointer<QLocalSocket>> waiting_;  // whose request is not whole yet, oldest first
    QLocalServer server_;
};

}  // namespace q804
