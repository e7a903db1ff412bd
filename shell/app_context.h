#pragma once

// The application context: everything the running configurator owns that is not a window.
// One object, made at start-up and passed by reference; there are no process-wide records.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/version.h"
#include "foundation/paths.h"
#include "foundation/per_user.h"
#include "foundation/settings.h"
#include "lang/language.h"
#include "session/keyboard_session.h"
#include "shell/login_start.h"
#include "shell/shell_log.h"
#include "shell/shell_state.h"

namespace q804 {

struct ContextOptions {
    std::filesystem::path executable;
    bool simulate = false;
    std::optional<std::filesystem::path> stateFile;  // --simulate=FILE
    // Environment lookups (HOME, XDG_*, locale, trace and log files); std::getenv by default.
    std::function<const char*(const char*)> getenv;
    device::EngineTiming timing{};
    // How long to wait for another program that holds the keyboard.
    std::chrono::milliseconds ownerWait{std::chrono::seconds(5)};
    // A service to serve the keyboard instead of opening one (tests); started when the
    // keyboard is opened. A simulated keyboard given here also drives the simulation menu.
    // An injected service takes no owner lock.
    std::unique_ptr<device::HidService> service;
    device::sim::SimulatedKeyboard* simulator = nullptr;
    // Where the installed autostart entry is; another folder in tests.
    std::filesystem::path systemAutostartFolder{kSystemAutostartFolder};
};

class ApplicationContext {
  public:
    explicit ApplicationContext(ContextOptions options);
    ~ApplicationContext();
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;

    // Paths, settings and texts.
    ProgramPaths paths;
    UserDirs userDirs;
    PerUserPaths perUser;
    // The window's "Start at login" check reads and sets these.
    LoginStartEntries loginStart;
    SettingsKey settingsKey;
    AppProfile appProfile;
    LanguageTables language;

    ShellState shell;
    ShellLog log;

    bool simulating() const { return simulate_; }

    // Opens the keyboard session: the keyboard's service, taken for this program. With a
    // hardware service that cannot start or a damaged state file this fails and the program
    // ends. A keyboard another program holds still opens the session, without the keyboard
    // (session().KeyboardBusy() says why), which takes it once the other program lets it go.
    Status OpenKeyboard();
    bool keyboardOpen() const { return session_ != nullptr; }
    session::KeyboardSession& session() { return *session_; }
    // Stops the service's thread: no notification arrives after it returns.
    void CloseKeyboard();

    // Text of the TEXT section in the current language.
    std::string Text(std::string_view key) { return language.LangText(key); }

    // What went wrong on the way that did not stop the start (unusable per-user folder,
    // trace file that cannot be opened), for the log and stderr.
    const std::vector<std::string>& warnings() const { return warnings_; }

  private:
    std::function<const char*(const char*)> getenv_;
    bool simulate_ = false;
    std::optional<std::filesystem::path> stateFile_;
    device::EngineTiming timing_;
    std::chrono::milliseconds ownerWait_;
    std::unique_ptr<device::HidService> injected_;
    device::sim::SimulatedKeyboard* simulator_ = nullptr;
    std::unique_ptr<session::KeyboardSession> session_;
    std::vector<std::string> warnings_;
};

}  // namespace q804
