#pragma once

// The main window on a simulated keyboard, with recorders in place of the desktop: message
// boxes and file dialogs answer from the test, the notification area is a fake that always
// exists, and ending the process is only recorded. Every folder lies in a temporary folder.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/sim/simulated_keyboard.h"
#include "shell/app_context.h"
#include "tests/app_gui/fake_lock_source.h"
#include "tests/support/temp_dir.h"
#include "ui/main/main_window.h"

namespace q804::testing {

// The A key: its button and its slot in a profile of the store.
inline constexpr int kKeyA = 1058;
inline constexpr model::KeySlot kKeyASlot = 0x1E;

QApplication& GuiApp();

class FakePrompter : public Prompter {
  public:
    void Message(const QString& text, const QString& title) override;
    bool OkCancel(const QString& text, const QString& title, bool english) override;
    bool YesNo(const QString& text) override;
    QString OpenFile(const QString& filter, const QString& initialPath) override;
    QString SaveFile(const QString& filter, const QString& defaultSuffix,
                     const QString& initialPath) override;

    bool HasMessage(const QString& text) const { return messages.contains(text); }

    QStringList messages;
    // Runs while a message is up, as the user reads it: a real box runs the event loop.
    std::function<void()> whileShown;
    QStringList okCancelPrompts;  // "title|text"
    bool okCancelAnswer = false;
    bool yesNoAnswer = false;
    QString fileToOpen;
    QString fileToSave;
    // The folders and names the file dialogs started with, in order.
    QStringList initialPaths;
};

// A notification area that is there unless the test takes it away (areaAvailable).
class FakeTray : public TrayHost {
  public:
    bool Create(int iconId, const QString& tooltip) override;
    void SetIcon(int iconId) override { icons.push_back(iconId); }
    void Remove() override { shown = false; }
    bool IsShown() const override { return shown; }
    bool AreaAvailable() const override { return areaAvailable; }
    void SetMenu(CTrayIcon::MenuBuilder builder, CTrayIcon::CommandHandler handler,
                 std::function<void()> beforeMenu) override;

    int Icon() const { return icons.empty() ? 0 : icons.back(); }
    // The user picks a menu item (or double-clicks: the first item).
    void Choose(int command) { handler_(command); }
    // The texts of the menu as it would show now.
    QStringList MenuTexts();

    bool shown = false;
    bool areaAvailable = true;
    int creations = 0;
    QString tooltip;
    std::vector<int> icons;

  private:
    CTrayIcon::MenuBuilder builder_;
    CTrayIcon::CommandHandler handler_;
};

struct RigOptions {
    device::sim::SimulatedKeyboardConfig keyboard;
    bool plugged = true;
    bool startHidden = false;  // "/Start"
    // The value of the main skin's link, in a copy of the program's data files.
    std::optional<std::string> skinLink;
    // Changes made to a copy of the program's Skins folder before the window is made.
    std::function<void(const std::filesystem::path& skinDir)> skinChange;
    // The simulated keyboard on this state file, opened by the program as --simulate=FILE
    // does (its owner lock in the rig's folder), instead of one the rig injects; the rig's
    // `keyboard` is then null.
    std::optional<std::filesystem::path> stateFile;

    static RigOptions StartHidden() {
        RigOptions options;
        options.startHidden = true;
        return options;
    }
    static RigOptions Unplugged() {
        RigOptions options;
        options.plugged = false;
        return options;
    }
};

class WindowRig {
  public:
    explicit WindowRig(const RigOptions& options = {});
    ~WindowRig();

    // Init must succeed; the test then waits for what it needs.
    void Init();
    // Init, giving what the program wrote to standard error meanwhile: among it the shell
    // log's warnings about the skin.
    std::string InitSaying();
    // The window finished its start: icon shown and the presence handler's first run done.
    bool WaitReady(int timeoutMs = 10000);
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    // The main window's Apply, waited for: true when it finished and succeeded.
    bool ApplyAndWait();
    QString Text(const char* key) { return QString::fromStdString(context->Text(key)); }

    TempDir dir;
    std::map<std::string, std::string> environment;
    device::sim::SimulatedKeyboard* keyboard = nullptr;
    std::unique_ptr<ApplicationContext> context;
    PaintHookRegistry paintHooks;
    FakePrompter prompter;
    FakeTray tray;
    std::vector<int> exitCodes;
    std::vector<bool> trayShownAtExit;
    int quitCalls = 0;
    std::vector<QStringList> launched;  // program, arguments..., "cwd=" + working folder
    std::vector<QUrl> opened;
    FakeLockSource lockStates;  // Caps, Num and Scroll Lock all off
    std::unique_ptr<CQuorvaneDlg> window;
};

}  // namespace q804::testing
