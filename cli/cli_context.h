#pragma once

// What every q804ctl command may need: its output streams, the program's and the user's
// folders, the language texts, and the keyboard session, opened on first use: the simulated
// keyboard with --simulate, otherwise the service for real keyboards.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"
#include "foundation/paths.h"
#include "foundation/per_user.h"
#include "foundation/settings.h"
#include "lang/language.h"
#include "session/keyboard_owner.h"
#include "session/keyboard_session.h"
#include "session/state_file.h"

namespace q804::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitKeyboardError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoKeyboard = 3;
inline constexpr int kExitKeyboardInUse = 4;
inline constexpr int kExitFileError = 5;

// The exit codes as every --help states them.
inline constexpr std::string_view kExitCodesHelp =
    "Exit codes: 0 success, 1 keyboard error, 2 usage error, 3 no keyboard, 4 the keyboard is\n"
    "in use by another program (the configurator), 5 file error (a file that cannot be read,\n"
    "written or used).\n";

// The exit code of a failed operation.
int ExitCodeOf(const Error& error);

inline constexpr const char* kDefaultStateFileName = q804::kDefaultStateFileName;

struct GlobalOptions {
    bool simulate = false;
    std::optional<std::filesystem::path> stateFile;  // --simulate=FILE
    bool trace = false;
};

class CliContext {
  public:
    using Getenv = std::function<const char*(const char*)>;

    CliContext(GlobalOptions options, std::ostream& out, std::ostream& err,
               std::filesystem::path executable, Getenv getenv = nullptr);
    ~CliContext();
    CliContext(const CliContext&) = delete;
    CliContext& operator=(const CliContext&) = delete;

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }
    // Standard input, unless another stream was given (tests).
    std::istream& in();
    void UseInput(std::istream& input) { in_ = &input; }
    const GlobalOptions& options() const { return options_; }
    const ProgramPaths& programPaths() const { return programPaths_; }
    const PerUserPaths& perUserPaths() const { return perUserPaths_; }
    const Getenv& getenv() const { return getenv_; }

    // The lock file of the keyboard this command would open (the simulated one with
    // --simulate); a kFile error when the private runtime folder cannot be used.
    Result<std::filesystem::path> KeyboardLockFile() const;

    LanguageTables& Language();
    // The application profile the configurator keeps its settings in (the profile list).
    AppProfile& AppSettings();

    // The keyboard session, opened on first use; an error tells why it could not be opened
    // (a backend that cannot start, a damaged state file, a keyboard another program holds).
    Result<session::KeyboardSession*> OpenSession();

    // The simulated keyboard on a state file, taken for this program without opening it (to
    // replace its state file); kInUse while another program has it.
    Result<session::KeyboardOwner> TakeSimulatedKeyboard(const std::filesystem::path& stateFile);

    // Prints a failed operation ("q804ctl: <text>", the language text first when it has
    // one) and returns its exit code.
    int Fail(const Error& error);
    // Prints a language text (filled with the argument when it is a format) as
    // "q804ctl: <text>" on standard error.
    void PrintMessage(std::string_view languageKey, std::string_view argument = {});

    // For tests: serve the keyboard through this service (started by OpenSession), with
    // this timing.
    void UseService(std::unique_ptr<device::HidService> service);
    void UseTiming(device::EngineTiming timing) { timing_ = timing; }

  private:
    GlobalOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::istream* in_ = nullptr;
    Getenv getenv_;
    ProgramPaths programPaths_;
    UserDirs userDirs_;
    PerUserPaths perUserPaths_;
    device::EngineTiming timing_;

    std::unique_ptr<SettingsKey> settingsKey_;
    std::unique_ptr<LanguageTables> language_;
    std::unique_ptr<AppProfile> appProfile_;

    // A service given by a test, used when the keyboard is first opened.
    std::unique_ptr<device::HidService> service_;
    std::unique_ptr<session::KeyboardSession> session_;
};

}  // namespace q804::cli
