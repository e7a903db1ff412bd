#pragma once

// Who holds the XEmbed notification area of the X screen: the tray manager owns the selection
// "_NET_SYSTEM_TRAY_S<screen>" (the freedesktop.org system tray protocol). Asked on a
// connection of its own, so that looking never disturbs Qt's.

#include <memory>

namespace q804 {

class XTrayProbe {
  public:
    virtual ~XTrayProbe() = default;
    // The window holding the tray selection of the default screen; 0 when nobody does.
    virtual unsigned long Owner() = 0;
};

// Nothing where there is no X display to ask (another window system, no Xlib at build time).
std::unique_ptr<XTrayProbe> OpenXTrayProbe();

}  // namespace q804
