/*
 * Builds the configurator's application context from its options and opens the keyboard session
 * when asked. The constructor resolves paths, user folders, settings, language and log, sending
 * every environment lookup through the injected function or std::getenv. Problems that do not stop
 * the start are collected as warnings. OpenKeyboard does nothing once a session exists and
 * otherwise fills the session options from the stored fields. CloseKeyboard, also run by the
 * destructor, closes the session but keeps the object.
 */
#include "shell/app_context.h"

#include <cstdlib>

#include "common/utf.h"
#include "lang/locale_language.h"
#include "session/wire_trace.h"

namespace q804 {

namespace {

// An empty function, the default in ContextOptions, becomes a call to std::getenv. The earlier
// calls pass copies of options.getenv; only getenv_, initialised after the public members in
// declaration order, moves it.
std::function<const char*(const char*)> OrStdGetenv(std::function<const char*(const char*)> f) {
    if (f) {
        return f;
    }
    return [](const char* name) { return std::getenv(name); };
}

}  // namespace

ApplicationContext::ApplicationContext(ContextOptions options)
    : paths(ResolveProgramPaths(options.executable)),
      userDirs(UserDirsFromEnvironment(OrStdGetenv(options.getenv))),
      perUser(ResolvePerUserPaths(userDirs)),
      loginStart(
          LoginStartEntriesFor(userDirs.configHome, kDesktopId, options.systemAutostartFolder)),
      settingsKey(SettingsKey::Open(userDirs.configHome)),
      appProfile(userDirs.configHome),
      language(paths.dataDir, settingsKey, SystemLanguageId(OrStdGetenv(options.getenv)),
               [this](const std::string& warning) { log.Warn(warning); }),
      log(ShellLog::FromEnvironment(OrStdGetenv(options.getenv))),
      getenv_(OrStdGetenv(std::move(options.getenv))),
      simulate_(options.simulate || options.service != nullptr),
      stateFile_(std::move(options.stateFile)),
      timing_(options.timing),
      ownerWait_(options.ownerWait),
      injected_(std::move(options.service)),
      simulator_(options.simulator) {
    // The per-user folder is made before anything is read from or written to it; a folder
    // that cannot be made is reported, and every later write reports its own failure.
    if (Status made = EnsurePerUserFolder(perUser, paths.userModeTemplate); !made) {
        warnings_.push_back("per-user folder: " + made.error().message);
    }
    // Uses the key's own problem message when it has one, otherwise a generic one naming the
    // configuration folder.
    if (!settingsKey.valid()) {
        warnings_.push_back(
            (settingsKey.problem()
                 ? settingsKey.problem()->message
                 : "settings folder " + userDirs.configHome.string() + " cannot be used") +
            "; the defaults apply");
    }
}

ApplicationContext::~ApplicationContext() {
    // Closing here means no service notification reaches members that are being destroyed.
    CloseKeyboard();
}

Status ApplicationContext::OpenKeyboard() {
    // An existing session is kept as it is; the options are not read again.
    if (session_) {
        return Status::Ok();
    }
    session::SessionOptions options;
    options.paths = paths;
    options.perUser = perUser;
    options.language = &language;
    options.simulate = simulate_;
    options.stateFile = stateFile_;
    options.service = std::move(injected_);
    options.simulator = simulator_;
    options.timing = timing_;
    options.settings = &appProfile;
    // The owner name, wait and runtime folder are set only for the hardware service; an injected
    // service takes no owner lock.
    if (!options.service) {
        options.ownerName = "q804-config";
        options.ownerWait = ownerWait_;
        // The window runs for hours: a keyboard that q804ctl holds now is taken once it is
        // let go, instead of never.
        options.waitForOwner = true;
        // Set only when the variable exists; otherwise runtimeDir keeps its default.
        if (const char* runtime = getenv_("XDG_RUNTIME_DIR")) {
            options.runtimeDir = runtime;
        }
    }
    // A trace file that cannot be opened is only a warning. An empty observer, meaning the
    // variable is unset, leaves options.trace as it was.
    if (auto trace = session::TraceFromEnvironment(getenv_); !trace) {
        warnings_.push_back("wire trace: " + trace.error().message);
    } else if (trace.value()) {
        options.trace = std::move(trace).value();
    }
    auto opened = session::KeyboardSession::Open(std::move(options));
    // On failure session_ stays null, so keyboardOpen() remains false.
    if (!opened) {
        return opened.error();
    }
    session_ = std::move(opened).value();
    return Status::Ok();
}

void ApplicationContext::CloseKeyboard() {
    if (session_) {
        // The session object is kept, so session() still refers to a valid object after closing.
        session_->Close();
    }
}

}  // namespace q804
