#pragma once

// The lock states of the computer's own keyboard (Caps Lock, Num Lock, Scroll Lock), as the
// desktop tells them. The main window's lamps show them; a desktop that does not tell a
// state has its lamp left out. Standard C++ only: the one file that speaks to the window
// system is chosen by the build (X11 where its headers are found, none elsewhere).

#include <memory>
#include <optional>

namespace q804 {

// Each state: on, off, or not told by the desktop.
struct LockStates {
    std::optional<bool> caps;
    std::optional<bool> num;
    std::optional<bool> scroll;
    friend bool operator==(const LockStates&, const LockStates&) = default;
};

class HostLockSource {
  public:
    virtual ~HostLockSource() = default;
    // The states now. Also takes in the changes the desktop reported since the last call.
    virtual LockStates Read() = 0;
    // A file descriptor that becomes readable when a state may have changed, or -1 when
    // the caller must ask Read from time to time.
    virtual int ChangeDescriptor() const { return -1; }
};

// The desktop's own lock states: the X server's keyboard indicators where the build has X11,
// a display can be opened and the program's windows are on it, otherwise a source that tells
// nothing. A native Wayland window's keyboard is the compositor's: Xwayland's indicators
// follow only the X programs' keys, so they would show a state the user does not have.
std::unique_ptr<HostLockSource> OpenDesktopLockSource(bool windowsOnWayland);

}  // namespace q804
