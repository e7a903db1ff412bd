#include "app/instance_server.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace q804 {

InstanceServer::InstanceServer(std::filesystem::path socket, unsigned userId, Handler handler,
                               QObject* parent)
    : InstanceServer(std::move(socket), userId, std::move(handler), Limits{}, parent) {}

InstanceServer::InstanceServer(std::filesystem::path socket, unsigned userId, Handler handler,
                               Limits limits, QObject* parent)
    : QObject(parent),
      socket_(std::move(socket)),
      userId_(userId),
      handler_(std::move(handler)),
      limits_(limits) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::OnConnection);
}

InstanceServer::~InstanceServer() {
    Close();
    // The clients go with the server; none of their last signals may reach this half-gone
    // object.
    for (QLocalSocket* client : server_.findChildren<QLocalSocket*>()) {
        client->disconnect(this);
    }
}

bool InstanceServer::Listen(std::string* why) {
    const QString name = QString::fromStdString(socket_.string());
    switch (OwnerOfSocket(socket_, userId_)) {
        case SocketOwner::kOtherUser:
            if (why != nullptr) {
                *why = socket_.string() + " belongs to another user";
            }
            return false;
        case SocketOwner::kThisUser:
            QLocalServer::removeServer(name);  // stale: its instance is gone
            break;
        case SocketOwner::kNone:
            break;
    }
    if (!server_.listen(name)) {
        if (why != nullptr) {
            *why =
                "cannot listen on " + socket_.string() + ": " + server_.errorString().toStdString();
        }
        return false;
    }
    return true;
}

void InstanceServer::Close() {
    if (server_.isListening()) {
        server_.close();  // removes the socket file
    }
}

void InstanceServer::OnConnection() {
    while (QLocalSocket* client = server_.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (!waiting_.empty() && static_cast<int>(waiting_.size()) >= limits_.maxClients) {
            // A flood of silent clients must not lock out a real start: the oldest goes.
            QPointer<QLocalSocket> oldest = waiting_.front();
            waiting_.erase(waiting_.begin());
            if (!oldest.isNull()) {
                oldest->abort();
                oldest->deleteLater();
            }
        }
        waiting_.emplace_back(client);
        // Counted out when the request is whole, or when the client went before.
        auto countOut = [this, client] {
            std::erase_if(waiting_, [client](const QPointer<QLocalSocket>& entry) {
                return entry.isNull() || entry.data() == client;
            });
        };
        connect(client, &QLocalSocket::disconnected, this, countOut);
        auto* idle = new QTimer(client);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [client, countOut] {
            countOut();
            client->abort();  // silent too long
            client->deleteLater();
        });
        idle->start(limits_.idleLimit);

        auto buffer = std::make_shared<QByteArray>();
        connect(client, &QLocalSocket::readyRead, this, [this, client, idle, buffer, countOut] {
            buffer->append(
                client->read(static_cast<qint64>(kInstanceRequestSize) - buffer->size()));
            if (buffer->size() < static_cast<qsizetype>(kInstanceRequestSize)) {
                return;
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer->constData());
            const std::optional<InstanceRequest> request =
                DecodeInstanceRequest(std::span(bytes, kInstanceRequestSize));
            // One request per connection: anything after it is not read.
            idle->stop();
            countOut();
            client->disconnect(this);
            if (!request || !IsInstanceRequestAccepted(*request)) {
                client->disconnectFromServer();  // no acknowledgement: nothing was done
                return;
            }
            // Handled from the event loop, not inside the socket's own signal: the handler
            // may wait for the user, and the client may be gone and deleted by then.
            QMetaObject::invokeMethod(
                this,
                [this, guard = QPointer<QLocalSocket>(client), request = *request] {
                    if (handler_) {
                        handler_(request);
                    }
                    if (guard.isNull() || guard->state() != QLocalSocket::ConnectedState) {
                        return;  // nobody is left to tell
                    }
                    const char ack = static_cast<char>(kInstanceAck);
                    guard->write(&ack, 1);
                    guard->flush();
                    guard->disconnectFromServer();
                },
                Qt::QueuedConnection);
        });
    }
}

}  // namespace q804
