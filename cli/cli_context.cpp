/*
 * Implements the context every q804ctl command runs in. The constructor resolves the program's
 * folders, the user's directories from the environment and the per-user paths. The language
 * tables, the application profile and the keyboard session are built on first call and then kept
 * for the rest of the command. OpenSession pulls in Language and AppSettings, hands over any
 * service a test gave, and sends session notices through PrintMessage to standard error. Fail and
 * ExitCodeOf turn an Error into printed text and one of the documented exit codes, and every
 * environment lookup goes through the stored getenv function.
 */
#include "cli/cli_context.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <ostream>
#include <system_error>

#include "common/text_format.h"
#include "lang/locale_language.h"
#include "session/wire_trace.h"

namespace q804::cli {

namespace fs = std::filesystem;

namespace {

// q804ctl waits this long for another program's hold on the keyboard to end: long enough for
// one command of another q804ctl, short enough to tell at once that the configurator runs.
constexpr std::chrono::milliseconds kOwnerWait{2000};

}  // namespace

// The parameter getenv has already been moved into getenv_ when userDirs_ is built, so
// this->getenv_ must be used. userDirs_ needs getenv_, and perUserPaths_ needs userDirs_; this
// works only because the members are declared in that order. A null getenv falls back to
// std::getenv.
CliContext::CliContext(GlobalOptions options, std::ostream& out, std::ostream& err,
                       fs::path executable, Getenv getenv)
    : options_(std::move(options)),
      out_(out),
      err_(err),
      getenv_(getenv ? std::move(getenv) : [](const char* name) { return std::getenv(name); }),
      programPaths_(ResolveProgramPaths(executable)),
      userDirs_(UserDirsFromEnvironment(this->getenv_)),
      perUserPaths_(ResolvePerUserPaths(userDirs_)) {}

// The connection stops the service before the link and the engine go.
CliContext::~CliContext() = default;

std::istream& CliContext::in() {
    return in_ != nullptr ? *in_ : std::cin;
}

// Built once. The settings key lives in its own member beside language_, so it lasts as long as
// the tables built from it. Load warnings reach standard error with the program's prefix.
LanguageTables& CliContext::Language() {
    if (!language_) {
        settingsKey_ = std::make_unique<SettingsKey>(SettingsKey::Open(userDirs_.configHome));
        language_ = std::make_unique<LanguageTables>(
            programPaths_.dataDir, *settingsKey_, SystemLanguageId(getenv_),
            [this](const std::string& warning) { err_ << "q804ctl: " << warning << '\n'; });
    }
    return *language_;
}

// Created on first use from the user's config home and kept; later calls return the same profile.
AppProfile& CliContext::AppSettings() {
    if (!appProfile_) {
        appProfile_ = std::make_unique<AppProfile>(userDirs_.configHome);
    }
    return *appProfile_;
}

// Takes effect only if called before the first OpenSession, which moves service_ into the
// session's options.
void CliContext::UseService(std::unique_ptr<device::HidService> service) {
    service_ = std::move(service);
}

// The first successful call builds the session and keeps it; later calls return the same pointer.
// A failed Open leaves session_ empty and returns the error.
Result<session::KeyboardSession*> CliContext::OpenSession() {
    if (!session_) {
        session::SessionOptions options;
        options.paths = programPaths_;
        options.perUser = perUserPaths_;
        options.language = &Language();
        options.simulate = options_.simulate;
        options.stateFile = options_.stateFile;
        options.timing = timing_;
        options.settings = &AppSettings();
        options.service = std::move(service_);
        // Only the real backend, with no test service, waits up to kOwnerWait for another owner
        // and gets the runtime folder for its lock.
        if (!options.service) {
            // A configurator that runs keeps the keyboard for its whole run: say so at once.
            options.ownerName = "q804ctl";
            options.ownerWait = kOwnerWait;
            if (const char* runtime = getenv_("XDG_RUNTIME_DIR")) {
                options.runtimeDir = runtime;
            }
        }
        if (options_.trace) {
            options.trace = session::TraceTo(err_);
        }
        auto opened = session::KeyboardSession::Open(std::move(options));
        if (!opened) {
            return opened.error();
        }
        session_ = std::move(opened).value();
        session_->SetNotice([this](std::string_view key, std::string_view argument) {
            PrintMessage(key, argument);
        });
        // Notices are wired before events start, so that any notice the events raise is printed.
        session_->StartEvents({});
    }
    return session_.get();
}

// The lock file is keyed by the effective user id and the state file. Two programs on the same
// state file therefore contend for one lock, and kInUse comes back after kOwnerWait.
Result<session::KeyboardOwner> CliContext::TakeSimulatedKeyboard(const fs::path& stateFile) {
    auto folder = PrivateRuntimeFolder(getenv_("XDG_RUNTIME_DIR"), perUserPaths_);
    if (!folder) {
        return folder.error();
    }
    return session::KeyboardOwner::Acquire(
        session::KeyboardLockFile(static_cast<unsigned>(::geteuid()), folder.value(), &stateFile),
        "q804ctl", kOwnerWait);
}

Result<fs::path> CliContext::KeyboardLockFile() const {
    auto folder = PrivateRuntimeFolder(getenv_("XDG_RUNTIME_DIR"), perUserPaths_);
    if (!folder) {
        return folder.error();
    }
    // With a bare --simulate, the default state file of the per-user paths is used. Without
    // --simulate, no state file is passed, so the lock named is the real keyboard's.
    const fs::path stateFile = options_.stateFile.value_or(DefaultStateFile(perUserPaths_));
    return session::KeyboardLockFile(static_cast<unsigned>(::geteuid()), folder.value(),
                                     options_.simulate ? &stateFile : nullptr);
}

void CliContext::PrintMessage(std::string_view languageKey, std::string_view argument) {
    const std::string text = Language().LangText(languageKey);
    // An empty argument prints the text as it stands, unformatted.
    err_ << "q804ctl: " << (argument.empty() ? text : FormatText(text, argument)) << '\n';
}

// When the error has a language key, two lines come out: the translated text, then the English
// message.
int CliContext::Fail(const Error& error) {
    if (!error.languageKey.empty()) {
        PrintMessage(error.languageKey, error.argument);
    }
    err_ << "q804ctl: " << error.message << '\n';
    return ExitCodeOf(error);
}

// For example, kInUse gives 4. Any code not listed, such as a protocol failure, gives 1.
int ExitCodeOf(const Error& error) {
    switch (error.code) {
        case ErrorCode::kNoKeyboard:
            return kExitNoKeyboard;
        case ErrorCode::kInUse:
            return kExitKeyboardInUse;
        case ErrorCode::kFile:
            return kExitFileError;
        default:
            return kExitKeyboardError;
    }
}

}  // namespace q804::cli
