#pragma once

// Where the main window goes when it is sent away (OK, Cancel, the window's close command,
// the keyboard unplugged). With its icon in a notification area it hides there. Some Linux
// desktops have no notification area, and one can go away while the program runs (its panel
// crashes or is replaced): a window hidden then could never be reached again, so it is
// minimised instead, the window's own menu offers Quit, and the user is told once (kept in
// the settings) why the window no longer hides. The window asks here and nowhere else.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "foundation/settings.h"
#include "ui/main/tray_host.h"

namespace q804 {

class TrayPolicy : public QObject {
    Q_OBJECT

  public:
    enum class Away { kHide, kMinimise };

    // Where the notice's "shown" mark is kept in the application profile.
    static constexpr const char* kNoticeSection = "DESKTOP";
    static constexpr const char* kNoticeKey = "NoTrayNoticeShown";

    // `warn` hears what went wrong without stopping anything (a mark that was not written).
    TrayPolicy(TrayHost& tray, AppProfile& settings, std::function<void(const std::string&)> warn,
               QObject* parent = nullptr);

    // The icon is shown in a notification area that is there now.
    bool TrayUsable() const;
    Away AwayAction() const { return TrayUsable() ? Away::kHide : Away::kMinimise; }
    // Without a usable icon the tray menu's Exit cannot be reached: the window's menu has it.
    bool QuitInWindowMenu() const { return !TrayUsable(); }

    // True the first time for this user that the window has to stay out of the notification
    // area; the mark is written at once, so the notice shows once even if the program ends
    // while it is on screen.
    bool TakeNotice();
    // The notice turned out untrue (the area came while it was on screen or before it
    // showed): the mark is taken back, so that a later real case is explained.
    void ForgetNotice();

    // Asked for when the notification area is there and the icon is not (it was missing at
    // start): shows the icon again.
    void SetShowIcon(std::function<void()> showIcon) { showIcon_ = std::move(showIcon); }
    // Looks at the notification area now and then every period; 0 only checks on Check().
    void Watch(std::chrono::milliseconds period);
    void StopWatching();
    // Looks now: shows the icon again when the area came back, and tells when usability
    // changed since the last look.
    void Check();

  signals:
    void usableChanged(bool usable);

  private:
    TrayHost& tray_;
    AppProfile& settings_;
    std::function<void(const std::string&)> warn_;
    std::function<void()> showIcon_;
    QTimer timer_;
    bool watching_ = false;
    bool lastUsable_ = false;
};

}  // namespace q804
