#include "app/application.h"

#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "app/instance_server.h"
#include "common/version.h"
#include "shell/app_context.h"
#include "shell/command_line.h"
#include "shell/instance_channel.h"
#include "shell/shell_messages.h"
#include "ui/main/main_window.h"

namespace q804 {

namespace {

// "/Kill" waits until the running instance has carried the quit out; an instance busy with
// a long upload may take a while.
constexpr std::chrono::seconds kHandOverTimeout{30};

// The window could not start (no keyboard service, an unusable skin, the keyboard held by
// another program): a failure, which a launcher or script must be able to tell from a quit.
constexpr int kExitStartFailed = 1;

void Warn(const std::string& text) {
    std::fprintf(stderr, "q804-config: %s\n", text.c_str());
}

// The companion daemon is outside the configurator: started when it is there, its outcome
// not examined.
// How long a hidden start waits for a notification area: about what a slow login takes to
// bring its panel up. Q804_TRAY_GRACE_SECONDS (0-600) changes it, for the desktop tests and
// for a login slower still.
std::chrono::milliseconds TrayGrace() {
    constexpr std::chrono::seconds kDefault{30};
    const char* text = std::getenv("Q804_TRAY_GRACE_SECONDS");
    if (text == nullptr || *text == '\0') {
        return kDefault;
    }
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds < 0 || seconds > 600) {
        return kDefault;
    }
    return std::chrono::seconds(seconds);
}

void StartCompanionDaemon(const std::filesystem::path& daemon) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(daemon, ec) && ::access(daemon.c_str(), X_OK) == 0) {
        (void)QProcess::startDetached(QString::fromStdString(daemon.string()), {});
    }
}

}  // namespace

int CQuorvaneApp::Run(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const StartOptions options = ParseCommandLine(arguments);
    // Answered before anything starts: no hand-over, no display, no files.
    if (options.help || options.version) {
        const std::string text = options.help ? CommandLineUsage() : VersionLine();
        std::fputs(text.c_str(), stdout);
        // Text that could not be written (a closed pipe, a full disk) is not a success.
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : kExitStartFailed;
    }
    const unsigned userId = ::geteuid();
    // Without a private folder for them there is no socket to hand over to, and no lock.
    const Result<InstancePaths> instancePaths = InstancePathsFor(userId);
    const InstancePaths instance = instancePaths ? instancePaths.value() : InstancePaths{};

    if (options.kill) {
        // Whether or not an instance answered, this process ends here.
        (void)DeliverToRunningInstance(instance.socket, userId, {shell::kMsgQuit, shell::kCodeKill},
                                       kHandOverTimeout);
        return 0;
    }
    InstanceLock lock;
    std::string why = instancePaths ? std::string() : instancePaths.error().message;
    const InstanceLock::Outcome outcome = instancePaths ? lock.TryAcquire(instance.lockFile, &why)
                                                        : InstanceLock::Outcome::kUnavailable;
    if (outcome == InstanceLock::Outcome::kHeld) {
        // Another instance runs: it opens its window; this one starts nothing.
        (void)DeliverToRunningInstance(instance.socket, userId,
                                       {shell::kMsgOpenOrVersion, shell::kCodeOpen},
                                       kHandOverTimeout);
        return 0;
    }
    if (outcome == InstanceLock::Outcome::kUnavailable) {
        Warn(why + "; running without the single-instance hand-over");
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName(QStringLiteral("q804-config"));
    // A Wayland desktop finds the window's menu entry and icon by this name; an X desktop by
    // the application name above, which the entry gives as StartupWMClass.
    app.setDesktopFileName(
        QString::fromUtf8(kDesktopId.data(), static_cast<qsizetype>(kDesktopId.size())));

    ContextOptions contextOptions;
    contextOptions.executable = CurrentExecutablePath();
    contextOptions.simulate = options.simulate;
    contextOptions.stateFile = options.stateFile;
    ApplicationContext context(std::move(contextOptions));
    context.log.Write("start");
    if (options.start) {
        context.shell.autoOpenDone.store(1);
    }
    StartCompanionDaemon(context.paths.daemonPath);

    InstanceServer* serverRef = nullptr;
    MainWindowOptions windowOptions;
    if (options.start) {
        windowOptions.trayGrace = TrayGrace();
    }
    windowOptions.hooks.endProcess = [&serverRef, &context](int code) {
        if (serverRef != nullptr) {
            serverRef->Close();  // the next start needs no stale-socket recovery
        }
        context.log.Write("exit " + std::to_string(code));
        std::fflush(nullptr);
        std::_Exit(code);
    };
    PaintHookRegistry paintHooks;
    CQuorvaneDlg window(context, paintHooks, std::move(windowOptions));
    InstanceServer server(instance.socket, userId, [&window](const InstanceRequest& request) {
        window.Messages().Send(request.message, request.param);
    });
    serverRef = &server;
    if (outcome == InstanceLock::Outcome::kAcquired) {
        if (server.Listen(&why)) {
            context.log.Write("listening " + instance.socket.string());
        } else {
            context.log.Warn(why + "; running without the single-instance hand-over");
        }
    }
    if (Status ready = window.Init(); !ready) {
        // The keyboard service or the skin is unusable, or another program holds the keyboard:
        // said on standard error (naming the file when a file is the cause) and, where the
        // desktop shows windows, in a message box.
        context.log.Warn(ready.error().message);
        context.log.Write("init failed");
        server.Close();  // a launch meanwhile starts afresh instead of handing over to this one
        window.ShowStartFailure(ready.error());
        context.log.Write("exit " + std::to_string(kExitStartFailed));
        return kExitStartFailed;
    }
    app.exec();
    server.Close();
    context.log.Write("exit 0");
    return 0;
}

}  // namespace q804
