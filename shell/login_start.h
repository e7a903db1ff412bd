#pragma once

// Whether the configurator starts at login, by the XDG autostart rules: a user's entry in
// <config home>/autostart overrides the system's entry of the same name, and an entry with
// Hidden=true (or X-GNOME-Autostart-enabled=false) starts nothing. The window's "Start at
// login" check reads and sets it; the system entry, the package's, is never touched.

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace q804 {

struct LoginStartEntries {
    std::filesystem::path system;  // /etc/xdg/autostart/<id>.desktop
    std::filesystem::path user;    // <config home>/autostart/<id>.desktop
};

// The entries of the program with the desktop id appId (the file name without .desktop);
// the user's lies under configHome ($XDG_CONFIG_HOME), and is empty without one.
LoginStartEntries LoginStartEntriesFor(const std::filesystem::path& configHome,
                                       std::string_view appId,
                                       const std::filesystem::path& systemFolder);

// Whether the desktop starts the program at login: the user's entry when there is one,
// otherwise the system's; no entry at all starts nothing.
bool StartsAtLogin(const LoginStartEntries& entries);

// Turns the start at login on or off for this user. Off writes a user entry with
// Hidden=true; on removes the user's entry where the system's starts the program, or writes
// one that starts it. A failure leaves the entries as they were.
Status SetStartAtLogin(const LoginStartEntries& entries, bool on);

}  // namespace q804
