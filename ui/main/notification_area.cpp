/*
 * Tracks whether the desktop offers a notification area, through either a StatusNotifierItem host
 * on the session bus or an XEmbed tray on an X screen. The constructor opens the X probe on xcb,
 * hooks the watcher's owner changes and host registration signals to Look, then looks once. Look
 * gathers the watcher's bus owner, whether a host is registered and the X tray owner. Only when
 * any of the three differs from the last look does it store them, bump the generation and emit
 * changed.
 */
#include "ui/main/notification_area.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

namespace q804 {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that does not answer must not hold up the window.
constexpr int kBusTimeoutMs = 1000;

// Whether a host has registered with the watcher: without one nothing shows the items.
bool HostRegistered(const QDBusConnection& bus) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks for at most kBusTimeoutMs; an error reply or an empty answer counts as no host.
    const QDBusMessage answer = bus.call(get, QDBus::Block, kBusTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return false;
    }
    // Properties.Get wraps the value in a variant, which is unwrapped before it is read as a bool.
    return qvariant_cast<QDBusVariant>(answer.arguments().constFirst()).variant().toBool();
}

}  // namespace

NotificationArea::NotificationArea(QObject* parent) : QObject(parent) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        x_ = OpenXTrayProbe();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        watcher_ = new QDBusServiceWatcher(kWatcherService, bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &NotificationArea::Look);
        // A host that registers later (the panel's tray starts after its watcher).
        bus.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(Look()));
        bus.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                    QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(Look()));
    }
    // With nothing found, this first look matches the empty fields and emits nothing, so the
    // generation stays at 0.
    Look();
}

NotificationArea::~NotificationArea() = default;

void NotificationArea::Look() {
    QString owner;
    bool host = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        const QDBusReply<QString> reply = bus.interface()->serviceOwner(kWatcherService);
        if (reply.isValid()) {
            owner = reply.value();
            host = HostRegistered(bus);
        }
    }
    const unsigned long xOwner = x_ ? x_->Owner() : 0;
    // The owner takes part so that a replaced watcher, with a host both before and after, still
    // bumps the generation.
    if (owner == sniOwner_ && host == sniHost_ && xOwner == xOwner_) {
        return;
    }
    sniOwner_ = owner;
    sniHost_ = host;
    xOwner_ = xOwner;
    ++generation_;
    emit changed();
}

}  // namespace q804
