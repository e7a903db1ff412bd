// The X server's keyboard indicators through the XKB extension of Xlib, on a connection of
// our own: the server sends a notice on every change of an indicator, so nothing is polled.
// The only file that includes the X11 headers (they define names such as Status and None
// that clash with the program's), so it includes nothing else of the program.

#include "ui/main/host_lock_state.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdlib>

namespace q804 {
namespace {

// The names the X keyboard maps give the three lamps.
constexpr std::array<const char*, 3> kIndicatorNames = {"Caps Lock", "Num Lock", "Scroll Lock"};

class XkbLockSource final : public HostLockSource {
  public:
    XkbLockSource(Display* display, int eventBase) : display_(display), eventBase_(eventBase) {
        for (std::size_t i = 0; i < kIndicatorNames.size(); ++i) {
            const Atom name = XInternAtom(display_, kIndicatorNames[i], False);
            int index = -1;
            if (name != 0 &&
                XkbGetNamedIndicator(display_, name, &index, nullptr, nullptr, nullptr) != 0 &&
                index >= 0 && index < XkbNumIndicators) {
                masks_[i] = 1U << static_cast<unsigned>(index);
            }
        }
        XkbSelectEvents(display_, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                        XkbIndicatorStateNotifyMask);
        unsigned int state = 0;
        if (XkbGetIndicatorState(display_, XkbUseCoreKbd, &state) == Success) {
            state_ = state;
        }
    }

    ~XkbLockSource() override { XCloseDisplay(display_); }

    XkbLockSource(const XkbLockSource&) = delete;
    XkbLockSource& operator=(const XkbLockSource&) = delete;

    LockStates Read() override {
        // Each notice carries every indicator: the last one read is the state now.
        while (XPending(display_) > 0) {
            XkbEvent event;
            XNextEvent(display_, &event.core);
            if (event.type == eventBase_ && event.any.xkb_type == XkbIndicatorStateNotify) {
                state_ = event.indicators.state;
            }
        }
        LockStates states;
        std::optional<bool>* lamps[] = {&states.caps, &states.num, &states.scroll};
        for (std::size_t i = 0; i < masks_.size(); ++i) {
            if (masks_[i] != 0) {
                *lamps[i] = (state_ & masks_[i]) != 0;
            }
        }
        return states;
    }

    int ChangeDescriptor() const override { return XConnectionNumber(display_); }

  private:
    Display* display_;
    int eventBase_;
    std::array<unsigned int, 3> masks_ = {0, 0, 0};
    unsigned int state_ = 0;
};

class SilentLockSource final : public HostLockSource {
  public:
    LockStates Read() override { return {}; }
};

}  // namespace

std::unique_ptr<HostLockSource> OpenDesktopLockSource(bool windowsOnWayland) {
    // No X display (another window system, no session): nothing to tell.
    const char* name = std::getenv("DISPLAY");
    if (windowsOnWayland || name == nullptr || *name == '\0') {
        return std::make_unique<SilentLockSource>();
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int reason = 0;
    Display* display = XkbOpenDisplay(nullptr, &eventBase, &errorBase, &major, &minor, &reason);
    if (display == nullptr) {
        return std::make_unique<SilentLockSource>();
    }
    return std::make_unique<XkbLockSource>(display, eventBase);
}

}  // namespace q804
