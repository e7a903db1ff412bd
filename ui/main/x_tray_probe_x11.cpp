/*
 * Opens a separate X connection and reads who owns the default screen's system tray selection.
 * Each probe owns one Display and closes it when destroyed.
 */
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "ui/main/x_tray_probe.h"

namespace q804 {

namespace {

class XlibTrayProbe final : public XTrayProbe {
  public:
    XlibTrayProbe(Display* display, Atom selection) : display_(display), selection_(selection) {}
    ~XlibTrayProbe() override { XCloseDisplay(display_); }
    // A copy would close the same Display twice.
    XlibTrayProbe(const XlibTrayProbe&) = delete;
    XlibTrayProbe& operator=(const XlibTrayProbe&) = delete;

    unsigned long Owner() override { return XGetSelectionOwner(display_, selection_); }

  private:
    Display* display_;
    Atom selection_;
};

}  // namespace

std::unique_ptr<XTrayProbe> OpenXTrayProbe() {
    const char* name = std::getenv("DISPLAY");
    // An unset or empty DISPLAY means there is no X server to open.
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    // On screen 0 this gives "_NET_SYSTEM_TRAY_S0".
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    // False creates the atom if it is missing, so the owner lookup works before any tray manager
    // exists.
    const Atom atom = XInternAtom(display, selection.c_str(), False);
    return std::make_unique<XlibTrayProbe>(display, atom);
}

}  // namespace q804
