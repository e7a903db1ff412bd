#pragma once

// Whether the desktop has a notification area, watched here rather than asked of Qt: Qt
// settles at its first look whether it speaks StatusNotifierItem (KDE Plasma, GNOME with its
// AppIndicator extension) or XEmbed, and never looks again, so an icon made before the panel
// started (as at login, where the autostart programs come first) would never be seen. The
// icon is therefore made only once an area is here, and made again when the area is
// replaced (a panel restarted), which Generation tells.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "ui/main/x_tray_probe.h"

class QDBusServiceWatcher;

namespace q804 {

class NotificationArea : public QObject {
    Q_OBJECT

  public:
    // Watches the session bus when there is one, and the X screen when the program's windows
    // are on X (a native Wayland window cannot go into an XEmbed tray).
    explicit NotificationArea(QObject* parent = nullptr);
    ~NotificationArea() override;

    // A StatusNotifierItem host is registered with the watcher, or an XEmbed tray manager
    // holds the screen's selection (as of the last look).
    bool Available() const { return sniHost_ || xOwner_ != 0; }
    // Changes whenever an area comes, goes or is replaced: an icon made for an earlier one
    // must be made again.
    std::uint64_t Generation() const { return generation_; }

  public slots:
    // Looks now; the bus's signals and the window's periodic look call it too.
    void Look();

  signals:
    void changed();

  private:
    std::unique_ptr<XTrayProbe> x_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QString sniOwner_;
    bool sniHost_ = false;
    unsigned long xOwner_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace q804
