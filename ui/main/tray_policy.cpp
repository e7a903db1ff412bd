/*
 * Decides whether the main window can hide to the tray, and tracks that over time. It shows the
 * icon again when the area returns, signals usableChanged on each change, and keeps a one-time
 * notice mark in the settings.
 */
#include "ui/main/tray_policy.h"

namespace q804 {

TrayPolicy::TrayPolicy(TrayHost& tray, AppProfile& settings,
                       std::function<void(const std::string&)> warn, QObject* parent)
    : QObject(parent), tray_(tray), settings_(settings), warn_(std::move(warn)) {
    // Each timer tick runs Check, so Watch must start the timer before any polling happens.
    connect(&timer_, &QTimer::timeout, this, &TrayPolicy::Check);
}

bool TrayPolicy::TrayUsable() const {
    return tray_.IsShown() && tray_.AreaAvailable();
}

bool TrayPolicy::TakeNotice() {
    // Any stored value other than "1" counts as not yet shown, and a missing key reads as "0".
    if (settings_.GetAppProfileString(kNoticeSection, kNoticeKey, "0") == "1") {
        return false;
    }
    if (Status saved = settings_.WriteAppProfileString(kNoticeSection, kNoticeKey, "1"); !saved) {
        // Shown all the same: the user learns why, perhaps once more next time.
        if (warn_) {
            warn_("the notification-area notice was not remembered: " + saved.error().message);
        }
    }
    return true;
}

void TrayPolicy::ForgetNotice() {
    if (Status saved = settings_.WriteAppProfileString(kNoticeSection, kNoticeKey, "0"); !saved) {
        if (warn_) {
            warn_("the notification-area notice mark was not taken back: " + saved.error().message);
        }
    }
}

void TrayPolicy::Watch(std::chrono::milliseconds period) {
    watching_ = true;
    // The baseline is taken here, so the first Check signals only a real change.
    lastUsable_ = TrayUsable();
    // A zero or negative period starts no timer, so Check has to be called directly.
    if (period.count() > 0) {
        timer_.start(period);
    }
}

void TrayPolicy::StopWatching() {
    watching_ = false;
    timer_.stop();
}

void TrayPolicy::Check() {
    if (!watching_) {
        return;
    }
    // The area is looked at and the icon shown again before usability is measured, so a returning
    // area can report usable in that same Check.
    tray_.LookAtArea();
    if (!tray_.IsShown() && tray_.AreaAvailable() && showIcon_) {
        showIcon_();
    }
    const bool usable = TrayUsable();
    if (usable != lastUsable_) {
        lastUsable_ = usable;
        emit usableChanged(usable);
    }
}

}  // namespace q804
