#pragma once

// CQuorvaneDlg: the configurator's main window. It lives hidden in the notification area,
// is the target of every custom message (other instances, the device threads, itself),
// brings the keyboard link up at initialisation, and runs Apply, backup and restore.
//
// Device work that can take long (Apply, restore) runs on a worker thread while the busy
// indicator animates and the window ignores input; its result is applied on the window's
// thread.

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "shell/app_context.h"
#include "shell/presence.h"
#include "ui/main/prompter.h"
#include "ui/main/tray_host.h"
#include "ui/main/tray_policy.h"
#include "ui/main/window_messages.h"
#include "ui/skin/paint_hook.h"
#include "ui/skin/png_button.h"
#include "ui/skin/skin_dialog.h"

namespace q804 {

class BusyIndicator;
class CAboutDlg;
class CQuorvane_DlgProfile;
class KeyboardView;
class LightingController;
class LightingPanel;
class LockLamps;
class HostLockSource;
class Quorvane_DlgComposite;

// What the window asks of the desktop and the process; tests put recorders in their place.
struct MainWindowHooks {
    // Ends the process at once (the firmware gate); the default exits with the code.
    std::function<void(int exitCode)> endProcess;
    // Ends the window's run after Quit; the default quits the application's event loop.
    std::function<void()> quitApplication;
    // Starts a program detached; false when it could not be started.
    std::function<bool(const QString& program, const QStringList& arguments,
                       const QString& workingDir)>
        startDetached;
    // Opens a document or address with the desktop's handler.
    std::function<void(const QUrl& url)> openUrl;
};

struct MainWindowOptions {
    Prompter* prompter = nullptr;  // message boxes and file dialogs; the desktop's when null
    TrayHost* tray = nullptr;      // the notification-area icon; the desktop's when null
    // How often the window looks whether the notification area came or went; 0: only when
    // TrayRules().Check() is called.
    std::chrono::milliseconds trayWatchPeriod{std::chrono::seconds(2)};
    // A start that stays hidden (/Start, at login) with no notification area yet waits this
    // long for one, quietly, before it shows the window and says why; 0 shows it at once.
    // At login the panel often starts after the programs of the autostart.
    std::chrono::milliseconds trayGrace{0};
    MainWindowHooks hooks;
    PresenceTiming presenceTiming;
    // The computer's Caps, Num and Scroll Lock states for the lamps; the desktop's when null.
    HostLockSource* lockStates = nullptr;
};

class CQuorvaneDlg : public CBaseDialog {
    Q_OBJECT

  public:
    // Control ids of the window's own buttons.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdProfiles = 1005;
    static constexpr int kIdApply = 1006;
    static constexpr int kIdMacro = 1007;
    static constexpr int kIdDynamicMenu = 1009;
    static constexpr int kIdLink = 1121;
    static constexpr int kIdHelp = 1122;
    static constexpr int kIdMinimize = 1123;
    static constexpr int kIdClose = 1124;
    static constexpr int kIdVersion = 1134;
    static constexpr int kIdMenu = 1139;
    static constexpr int kIdWebSite = 1219;
    static constexpr int kIdSocial1 = 1220;
    static constexpr int kIdSocial2 = 1221;
    // Menu commands.
    static constexpr int kCmdOpen = 32771;
    static constexpr int kCmdAbout = 32773;
    static constexpr int kCmdExit = 32774;
    static constexpr int kCmdRestore = 32776;
    static constexpr int kCmdBackup = 32777;
    static constexpr int kCmdStartAtLogin = 32778;
    static constexpr int kCmdDefaultProfile = 9000;
    static constexpr int kCmdLastProfile = 9200;
    // The "Simulated keyboard" submenu of the tray menu (with --simulate).
    static constexpr int kCmdSimPlug = 33001;
    static constexpr int kCmdSimUnplug = 33002;
    static constexpr int kCmdSimGBank = 33003;
    static constexpr int kCmdSimLighting = 33004;
    static constexpr int kCmdSimIndicatorOn = 33005;
    static constexpr int kCmdSimIndicatorOff = 33006;
    // Timers.
    static constexpr int kReloadTimerId = 1051;

    CQuorvaneDlg(ApplicationContext& context, PaintHookRegistry& paintHooks,
                 MainWindowOptions options = {});
    ~CQuorvaneDlg() override;

    // Brings the keyboard link up and sets the window up. An error means the program must
    // end (no keyboard service, unusable skin); nothing is shown then.
    Status Init();
    // Tells the user why Init failed, in a message box: the caller has written it to
    // standard error. Where no desktop shows windows (the offscreen and minimal platforms)
    // nobody could answer the box, and the desktop's prompter shows none.
    void ShowStartFailure(const Error& error);

    // The custom messages.
    WindowMessages& Messages() { return messages_; }
    void HandleMessage(std::uint32_t message, std::uint32_t code, std::int64_t param);

    // Commands, as the buttons and menus give them.
    void OnCommand(int id);
    void ShowWindowFromShell();
    void Quit();
    // Apply; `then` runs on the window's thread once it ended (true: keyboard up to date).
    // A change made while the job runs stays pending.
    void Apply(std::function<void(bool ok)> then = nullptr);
    void BackupToFile();
    // The window menu's "Start at login": this user's own autostart entry, written or removed.
    void AddStartAtLoginCheck(QMenu& menu);
    void ToggleStartAtLogin();
    void RestoreFromFile();
    void OpenAbout();
    // The profile manager, modally (1005).
    void OpenProfileManager();
    void CloseEditors();

    // The working store changed: Apply becomes possible. Editors call this.
    void MarkChanged();
    bool ApplyPending() const { return applyPending_; }
    // Device work running on the worker thread.
    bool Busy() const { return job_.joinable(); }

    // Editors the window must close on removal of the keyboard and at quit.
    void RegisterEditor(QWidget* editor);
    bool EditorOpen() const;

    // Parts, for the keyboard view's owner and for tests.
    KeyboardView& Keyboard() { return *keyboard_; }
    Quorvane_DlgComposite& AssignmentEditor() { return *editor_; }
    bool ColourSelectMode() const { return colourSelectMode_; }
    // The layout flip flag of the settings: anything but "0" counts as flipped.
    bool FlipFlag() const;
    LightingPanel& Panel() { return *panel_; }
    LightingController& Lighting() { return *lighting_; }
    BusyIndicator& BusyPicture() { return *busy_; }
    LockLamps& Lamps() { return *lockLamps_; }
    CPngButton* Button(int id) const;
    CAboutDlg* AboutBox() const;
    // Made at its first use: most sessions never open it.
    CQuorvane_DlgProfile& ProfileManager();
    QMenu& ProfileMenu() { return profileMenu_; }
    QMenu& BackupMenu() { return backupMenu_; }
    // Fills a tray menu as the notification area shows it.
    void BuildTrayMenu(QMenu& menu);
    TrayHost& Tray() { return *tray_; }
    TrayPolicy& TrayRules() { return *trayPolicy_; }
    const QString& LinkAddress() const { return link_; }

  signals:
    // The window was relabelled in a language; editors relabel themselves with it.
    void relabelled(int languageIndex);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Shown, hidden, minimised or restored: the lighting preview animates only on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void TellPreviewWhetherShown();
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Initialisation steps. The keyboard is opened (and held) before the skin is read, so
    // that a keyboard another program holds is said first; its notifications and presence
    // runs start only once the window's controls exist.
    Status OpenDevice();
    void StartPresence();
    // The presence run's reload: the working store from the keyboard, the effect list.
    void ReloadOnArrival();
    // An error names the skin picture the window cannot do without.
    Status PlaceControls();
    void ConnectCommands();
    // Message handlers.
    void OnInitDone();
    void OnProfileRefresh();
    void OnGBankChanged();
    void CheckFirmware();
    void EndForOldFirmware();
    void Relabel(int languageIndex);
    // Device notifications (service thread).
    void OnConsumerCode(std::uint16_t code);
    void SetTrayIcon(int iconId);
    // Runs work on the worker thread with the window busy; `done` gets its result on the
    // window's thread. False when a job runs already.
    bool RunJob(std::function<int()> work, std::function<void(int result)> done);
    void FinishJob(int result);
    void SetApplyEnabled(bool enabled);
    void RebuildProfileMenu();
    // The profile switch: planned by the session, the window's questions, then committed.
    // False when the switch was refused or failed.
    bool SelectProfile(int profile);
    // The profile manager and the profile menu's rows.
    void CreateProfileManager();
    void SelectProfileRow(int row);
    // Runs work on the worker thread as RunJob does and waits for it, the window's events
    // going on meanwhile.
    Status RunJobAndWait(const std::function<Status()>& work);
    // The keyboard view and its assignment editor.
    void CreateEditor();
    void OnProfileClicked(int profile);
    // What follows a switch the keyboard took: buttons, lighting panel, view switch.
    void ShowSwitchedProfile(int profile);
    void OnViewCommand(int id);
    void RestoreDefaults();
    void ToggleFlip();
    void ToggleViewSwitch();
    void LabelViewSwitch();
    // The window's title: the caption, and while another program holds the keyboard, that.
    void ShowCaption();
    void SetReportRate(int index);
    // The keys' colour-select pictures in the colour-select view, their ordinary ones else.
    void RedrawColourFlags();
    // Marks and tooltips of every key from the store, for the profile and bank shown.
    void RefreshKeyLooks();
    void ShowMenuAtCursor(QMenu& menu);
    void ShowText(std::string_view languageKey, std::string_view argument = {});
    // A failed operation: its language text when it has one, else its detail.
    void ShowError(const Error& error);
    void HideWindow();
    // OK, Cancel, the close command, an unplugged keyboard: hidden in the notification area,
    // or minimised where there is none (TrayPolicy).
    void SendAway();
    void OnTrayUsableChanged(bool usable);
    // Says once per user why the window stays out of the notification area.
    void TellWhyNoTray();
    // No notification area to hide in: the window shows and says why.
    void ShowWithoutTray();
    bool ApplySync();
    // Releases the device threads and the keyboard; the first half of Quit, also run when
    // the window goes without a Quit.
    void Shutdown();
    void Log(const std::string& line) const { context_.log.Write(line); }

    ApplicationContext& context_;
    PaintHookRegistry& paintHooks_;
    MainWindowOptions options_;
    std::unique_ptr<Prompter> ownPrompter_;
    std::unique_ptr<TrayHost> ownTray_;
    Prompter* prompter_;
    TrayHost* tray_;
    std::unique_ptr<TrayPolicy> trayPolicy_;

    WindowMessages messages_;
    std::unique_ptr<PresenceHandler> presence_;
    KeyboardView* keyboard_ = nullptr;
    Quorvane_DlgComposite* editor_ = nullptr;
    bool colourSelectMode_ = false;
    LightingPanel* panel_ = nullptr;
    LightingController* lighting_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    LockLamps* lockLamps_ = nullptr;
    std::map<int, CPngButton*> buttons_;
    QPointer<CAboutDlg> about_;
    CQuorvane_DlgProfile* profiles_ = nullptr;
    std::vector<QPointer<QWidget>> editors_;
    QMenu profileMenu_;
    QMenu backupMenu_;
    QString link_;

    bool applyPending_ = false;
    // The question a profile switch asks about unapplied edits is on screen.
    bool switchQuestionOpen_ = false;
    // Counts the changes to the working store; an Apply clears "pending" only when no change
    // came while it ran.
    std::uint64_t changeCount_ = 0;
    bool quitDone_ = false;
    std::thread job_;
    std::function<void(int)> jobDone_;
    QTimer reloadTimer_;  // 1051
    // Running while a hidden start waits for a notification area (trayGrace).
    QTimer trayGraceTimer_;
    // The notice that there is no notification area is on screen; withdrawn if one comes.
    bool trayNoticeOpen_ = false;
};

}  // namespace q804
