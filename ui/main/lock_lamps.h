#pragma once

// The Caps, Num and Scroll lamps of the main window: lit while the computer's keyboard has
// the lock on, as the desktop tells it. A lamp whose state the desktop does not tell is
// left out, so that no lamp ever shows a state it does not know.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <memory>

#include "ui/main/host_lock_state.h"
#include "ui/skin/skin_image.h"

namespace q804 {

class CPngButton;

class LockLamps : public QObject {
    Q_OBJECT

  public:
    // How often a source without change notices is asked.
    static constexpr int kPollMs = 250;

    // The lamps in the order Caps, Num, Scroll; `pictures` is the set they were placed with:
    // its normal picture shows the lamp off, its disabled picture the lamp on. Reads the
    // source at once and then on every change; the source stays the caller's.
    LockLamps(std::array<CPngButton*, 3> lamps, const ImageSet& pictures, HostLockSource& source,
              QObject* parent = nullptr);
    // The same with the desktop's own source, kept by the lamps.
    LockLamps(std::array<CPngButton*, 3> lamps, const ImageSet& pictures,
              QObject* parent = nullptr);

    // Reads the source and redraws the lamps that changed.
    void Refresh();
    const LockStates& Shown() const { return shown_; }

  private:
    void Watch();
    void Show(int index, const std::optional<bool>& state);

    std::unique_ptr<HostLockSource> ownSource_;
    HostLockSource& source_;
    std::array<CPngButton*, 3> lamps_;
    ImageSet pictures_;
    LockStates shown_;
    bool first_ = true;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer poll_;
};

}  // namespace q804
