/*
 * Keeps three lock lamps matched to a host lock source. Construction reads the source once through
 * Watch. Later reads come when the source's change descriptor becomes readable, or else from a 250
 * ms poll. Refresh redraws only the lamps whose state changed, except on the first read, which
 * draws all three. A lamp with no known state is hidden; a known one gets one picture for every
 * button state.
 */
#include "ui/main/lock_lamps.h"

#include <QGuiApplication>

#include "ui/skin/png_button.h"

namespace q804 {

LockLamps::LockLamps(std::array<CPngButton*, 3> lamps, const ImageSet& pictures,
                     HostLockSource& source, QObject* parent)
    : QObject(parent), source_(source), lamps_(lamps), pictures_(pictures) {
    Watch();
}

LockLamps::LockLamps(std::array<CPngButton*, 3> lamps, const ImageSet& pictures, QObject* parent)
    : QObject(parent),
      ownSource_(OpenDesktopLockSource(
          QGuiApplication::platformName().startsWith(QLatin1String("wayland")))),
      source_(*ownSource_),
      lamps_(lamps),
      pictures_(pictures) {
    Watch();
}

void LockLamps::Watch() {
    Refresh();
    // If no state was known on the first read, neither a notifier nor a poll is set up, so the
    // lamps keep their first drawing.
    const bool anyTold = shown_.caps || shown_.num || shown_.scroll;
    if (!anyTold) {
        return;  // a desktop that tells nothing now never will
    }
    // A negative descriptor means there is nothing to watch, so the timer poll is used instead.
    if (const int descriptor = source_.ChangeDescriptor(); descriptor >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Refresh(); });
        return;
    }
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { Refresh(); });
    poll_.start();
}

void LockLamps::Refresh() {
    const LockStates states = source_.Read();
    if (!first_ && states == shown_) {
        return;
    }
    const LockStates before = shown_;
    shown_ = states;
    // Index 0 is Caps, 1 Num and 2 Scroll, the same order as the lamps array.
    const std::optional<bool>* now[] = {&states.caps, &states.num, &states.scroll};
    const std::optional<bool>* was[] = {&before.caps, &before.num, &before.scroll};
    for (int i = 0; i < 3; ++i) {
        if (first_ || *now[i] != *was[i]) {
            Show(i, *now[i]);
        }
    }
    first_ = false;
}

void LockLamps::Show(int index, const std::optional<bool>& state) {
    CPngButton* lamp = lamps_[static_cast<std::size_t>(index)];
    // A missing lamp is skipped, but its state still counts in the shown states.
    if (lamp == nullptr) {
        return;
    }
    lamp->setVisible(state.has_value());
    if (!state) {
        return;
    }
    // The lamp is no button: hovering or pressing it must not change what it shows.
    const StatePicture& picture = *state ? pictures_.disabled : pictures_.normal;
    lamp->SetPicturesOnly(picture, picture, picture, picture, picture);
}

}  // namespace q804
