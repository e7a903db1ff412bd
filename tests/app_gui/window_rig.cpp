/*
 * Builds the harness that the window tests share: one QApplication for the whole test program,
 * fake prompts and a fake tray that record what the window asks of them, and WindowRig. WindowRig
 * wires either a simulated keyboard or a state file, a private environment and exit hooks into an
 * ApplicationContext and a CQuorvaneDlg. The constructor does everything except the window's Init,
 * so a test can first adjust the fakes (for example `tray.areaAvailable`) and then call Init. The
 * WaitFor helpers spin the Qt event loop until a condition holds or the timeout ends.
 */
#include "tests/app_gui/window_rig.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QtTest/QTest>

#include "common/ini_file.h"
#include "tests/support/keyboard_rig.h"
#include "ui/skin/skin_menu.h"

namespace q804::testing {

namespace {

// These live at namespace scope because QApplication keeps references to argc and argv, so both
// must outlive the application object created in SetUp.
int argc = 1;
char name[] = "app_gui_tests";
char* argv[] = {name, nullptr};
std::unique_ptr<QApplication> app;

class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // The offscreen platform is chosen only when none is set, so a run can still pick a
        // visible platform from outside.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QApplication>(argc, argv);
        // Without this, hiding or closing the tests' last window would end the event loop that the
        // WaitFor helpers rely on.
        app->setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app.reset(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The data files the program finds beside itself (language files, Help/, Skins/), copied
// to a folder of the test's; returns that folder.
std::filesystem::path CopyOfProgramData(const std::filesystem::path& folder) {
    const std::filesystem::path runtime(Q804_RUNTIME_DIR);
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        const std::string file = entry.path().filename().string();
        // Only Skins, Help and entries whose names start with "Lang" are copied; anything else
        // beside the program is left out.
        if (file == "Skins" || file == "Help" || file.starts_with("Lang")) {
            std::filesystem::copy(entry.path(), folder / file,
                                  std::filesystem::copy_options::recursive);
        }
    }
    return folder;
}

}  // namespace

QApplication& GuiApp() {
    return *app;
}

// The `whileShown` callback lets a test act while a message counts as on screen, before the call
// returns to the window.
void FakePrompter::Message(const QString& text, const QString&) {
    messages.push_back(text);
    if (whileShown) {
        whileShown();
    }
}

bool FakePrompter::OkCancel(const QString& text, const QString& title, bool) {
    okCancelPrompts.push_back(title + "|" + text);
    return okCancelAnswer;
}

// Questions go into the same `messages` list as plain messages, so a test's message checks also
// see what was asked.
bool FakePrompter::YesNo(const QString& text) {
    messages.push_back(text);
    return yesNoAnswer;
}

QString FakePrompter::OpenFile(const QString&, const QString& initialPath) {
    initialPaths.push_back(initialPath);
    return fileToOpen;
}

QString FakePrompter::SaveFile(const QString&, const QString&, const QString& initialPath) {
    initialPaths.push_back(initialPath);
    return fileToSave;
}

// Each attempt is counted, and the icon counts as shown only while an area is available. With no
// area this returns false, which is how the window learns there is nowhere to hide.
bool FakeTray::Create(int iconId, const QString& text) {
    ++creations;
    shown = areaAvailable;
    tooltip = text;
    icons.push_back(iconId);
    return shown;
}

void FakeTray::SetMenu(CTrayIcon::MenuBuilder builder, CTrayIcon::CommandHandler handler,
                       std::function<void()>) {
    builder_ = std::move(builder);
    handler_ = std::move(handler);
}

// A fresh menu is built from the stored builder on every call, so SetMenu must have run first;
// calling an empty std::function throws.
QStringList FakeTray::MenuTexts() {
    QMenu menu;
    builder_(menu);
    QStringList texts;
    for (QAction* action : menu.actions()) {
        texts.push_back(action->text());
    }
    return texts;
}

WindowRig::WindowRig(const RigOptions& options) {
    // The context reads variables only through the getenv lambda below, which looks them up in
    // this map. Home, data and config folders therefore all fall under the test's own folder, and
    // the returned c_str pointers stay valid as long as the map entry does.
    environment = {{"HOME", (dir / "home").string()},
                   {"XDG_DATA_HOME", (dir / "data").string()},
                   {"XDG_CONFIG_HOME", (dir / "config").string()},
                   {"LANG", "en_US.UTF-8"}};
    ContextOptions contextOptions;
    if (options.stateFile) {
        environment["XDG_RUNTIME_DIR"] = dir.path().string();
        contextOptions.simulate = true;
        contextOptions.stateFile = options.stateFile;
        contextOptions.ownerWait = std::chrono::milliseconds(0);
    } else {
        auto created = device::sim::SimulatedKeyboard::Create(options.keyboard);
        EXPECT_TRUE(created) << (created ? "" : created.error().message);
        // The raw pointer is taken before ownership moves into `service`, so `keyboard` stays
        // usable only while the context lives.
        keyboard = created.value().get();
        if (!options.plugged) {
            keyboard->Unplug();
        }
        contextOptions.simulator = keyboard;
        contextOptions.service = std::move(created).value();
    }
    contextOptions.executable = std::filesystem::path(Q804_RUNTIME_DIR) / "q804-config";
    // Program data is copied only when a skin option must edit files, so the shared runtime folder
    // is never changed.
    if (options.skinLink || options.skinChange) {
        contextOptions.executable = CopyOfProgramData(dir / "program") / "q804-config";
    }
    if (options.skinLink) {
        EXPECT_TRUE(WriteIniString(dir / "program" / "Skins" / "Main.ini", "SCREEN", "Link",
                                   *options.skinLink));
    }
    if (options.skinChange) {
        options.skinChange(dir / "program" / "Skins");
    }
    contextOptions.getenv = [this](const char* variable) -> const char* {
        auto it = environment.find(variable);
        return it == environment.end() ? nullptr : it->second.c_str();
    };
    contextOptions.timing = FastTiming();
    contextOptions.systemAutostartFolder = dir / "xdg-autostart";
    context = std::make_unique<ApplicationContext>(std::move(contextOptions));
    if (options.startHidden) {
        // Marking auto-open as already done stops the window from showing itself at start, which
        // is what StartHidden asks for.
        context->shell.autoOpenDone = 1;
    }
    MainWindowOptions windowOptions;
    windowOptions.prompter = &prompter;
    windowOptions.tray = &tray;
    windowOptions.lockStates = &lockStates;
    windowOptions.trayWatchPeriod = std::chrono::milliseconds(0);  // tests look when they want
    windowOptions.presenceTiming.initPoll = std::chrono::milliseconds(5);
    windowOptions.hooks.endProcess = [this](int code) {
        exitCodes.push_back(code);
        trayShownAtExit.push_back(tray.shown);
    };
    windowOptions.hooks.quitApplication = [this] { ++quitCalls; };
    windowOptions.hooks.startDetached = [this](const QString& program, const QStringList& args,
                                               const QString& cwd) {
        launched.push_back(QStringList{program} + args + QStringList{"cwd=" + cwd});
        return true;
    };
    windowOptions.hooks.openUrl = [this](const QUrl& url) { opened.push_back(url); };
    window = std::make_unique<CQuorvaneDlg>(*context, paintHooks, std::move(windowOptions));
}

// The window is reset first because it was built on a reference to the context.
WindowRig::~WindowRig() {
    window.reset();
    context.reset();
}

void WindowRig::Init() {
    Status ready = window->Init();
    ASSERT_TRUE(ready) << ready.error().message;
}

std::string WindowRig::InitSaying() {
    ::testing::internal::CaptureStderr();
    Init();
    return ::testing::internal::GetCapturedStderr();
}

bool WindowRig::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Returns false when Apply fails or never reports back; a timeout also adds a test failure.
bool WindowRig::ApplyAndWait() {
    bool finished = false;
    bool ok = false;
    window->Apply([&](bool result) {
        finished = true;
        ok = result;
    });
    const bool done = WaitFor([&] { return finished; });
    EXPECT_TRUE(done) << "Apply did not finish";
    return done && ok;
}

bool WindowRig::WaitReady(int timeoutMs) {
    return WaitFor(
        [this] {
            // Ready means init has finished, the device count matches the plug state (1 plugged, 0
            // unplugged), auto-open is done and the window is not busy.
            return context->shell.initDone == 1 &&
                   context->shell.deviceCount == (keyboard->IsPlugged() ? 1 : 0) &&
                   context->shell.autoOpenDone == 1 && !window->Busy();
        },
        timeoutMs);
}

}  // namespace q804::testing
