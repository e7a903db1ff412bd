// The main window's controls, commands, menus and device jobs (Apply, backup, restore).

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>

#include "shell/login_start.h"
#include "shell/shell_messages.h"
#include "ui/main/about_box.h"
#include "ui/main/busy_indicator.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/lock_lamps.h"
#include "ui/main/main_window.h"
#include "ui/main/profile_dialog.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/skin_menu.h"
#include "ui/skin/skin_style.h"

namespace q804 {

namespace {

struct WindowButton {
    int id;
    std::string_view key;
};

// PlaceControls makes one skinned button for each of these 14 rows, stores it under the row's id
// and routes its click to OnCommand with that id. The Dynamic Menu button is placed separately
// because it gets a caption style of its own.
constexpr WindowButton kWindowButtons[] = {
    {CQuorvaneDlg::kIdLink, "ZELTRA_LINK"},         {CQuorvaneDlg::kIdProfiles, "FUNC_PROFILES"},
    {CQuorvaneDlg::kIdMacro, "FUNC_MACRO"},         {CQuorvaneDlg::kIdOk, "CONTROL_OK"},
    {CQuorvaneDlg::kIdCancel, "CONTROL_CANCEL"},    {CQuorvaneDlg::kIdHelp, "CONTROL_HELP"},
    {CQuorvaneDlg::kIdClose, "CONTROL_CLOSE"},      {CQuorvaneDlg::kIdMinimize, "CONTROL_MINIMIZE"},
    {CQuorvaneDlg::kIdMenu, "CONTROL_MENU"},        {CQuorvaneDlg::kIdApply, "CONTROL2_APPLY"},
    {CQuorvaneDlg::kIdVersion, "ZELTRA_VER"},       {CQuorvaneDlg::kIdWebSite, "CONTROL_Network"},
    {CQuorvaneDlg::kIdSocial1, "CONTROL_Facebook"}, {CQuorvaneDlg::kIdSocial2, "CONTROL_twitter"},
};

// The maker's web site and social pages of the three link buttons.
constexpr const char* kWebSite = "https://www.veltrano.com/";
// OnCommand opens this and the next page through the openUrl hook, for kIdSocial1 and kIdSocial2.
constexpr const char* kSocialPage1 = "https://www.facebook.com/veltrano";
constexpr const char* kSocialPage2 = "https://twitter.com/veltrano";

// OnCommand looks each id up here after its switch. A match is passed to the session's Simulate
// only while the keyboard is open and the session is simulating.
constexpr std::pair<int, session::SimulatorAction> kSimulatorCommands[] = {
    {CQuorvaneDlg::kCmdSimPlug, session::SimulatorAction::kPlug},
    {CQuorvaneDlg::kCmdSimUnplug, session::SimulatorAction::kUnplug},
    {CQuorvaneDlg::kCmdSimGBank, session::SimulatorAction::kSwitchGBank},
    {CQuorvaneDlg::kCmdSimLighting, session::SimulatorAction::kLightingChanged},
    {CQuorvaneDlg::kCmdSimIndicatorOn, session::SimulatorAction::kIndicatorOn},
    {CQuorvaneDlg::kCmdSimIndicatorOff, session::SimulatorAction::kIndicatorOff},
};

}  // namespace

Status CQuorvaneDlg::PlaceControls() {
    // Every picture is checked before anything is placed; none is decoded yet (the buttons
    // cut their faces when they first show them).
    auto pictures = LoadImageSet(kMainImageSet);
    if (!pictures) {
        return pictures.error();
    }
    auto arrows = LoadStatePicture(kMainArrowPicture, PictureFit::kAnySize);
    auto colourOff = LoadStatePicture(kMainColourUnselectedPicture);
    auto colourOn = LoadStatePicture(kMainColourSelectedPicture);
    // The three state pictures are checked in order: arrows, colour unselected, colour selected.
    // The first one that failed is returned, before any widget is made.
    for (const auto* picture : {&arrows, &colourOff, &colourOn}) {
        if (!*picture) {
            return picture->error();
        }
    }
    const ImageSet& mainSet = pictures.value();
    keyboard_ = new KeyboardView(*this, paintHooks_, mainSet, arrows.value());
    keyboard_->SetColourPictures(colourOff.value(), colourOn.value());
    // The lamps are three of the keyboard view's own buttons, so the view must exist before
    // LockLamps is made.
    const std::array<CPngButton*, 3> lamps = {keyboard_->Button(KeyboardView::kIdLockCaps),
                                              keyboard_->Button(KeyboardView::kIdLockNum),
                                              keyboard_->Button(KeyboardView::kIdLockScroll)};
    // Without a lock source in the options, the two-argument constructor is used, which reads the
    // desktop's states.
    lockLamps_ = options_.lockStates != nullptr
                     ? new LockLamps(lamps, mainSet, *options_.lockStates, this)
                     : new LockLamps(lamps, mainSet, this);
    const LockStates& told = lockLamps_->Shown();
    // The log says shown when at least one of Caps, Num or Scroll is on in the first states read.
    Log(told.caps || told.num || told.scroll ? "lock-lamps shown" : "lock-lamps hidden");
    for (const WindowButton& entry : kWindowButtons) {
        auto* button = new CPngButton(paintHooks_, this);
        PlaceSkinnedButton(*button, entry.key, mainSet);
        const int id = entry.id;
        // The id is captured by value, so each button reports its own row's id, not the loop's
        // last one.
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        buttons_[id] = button;
    }
    // The "Dynamic Menu" button opens the profile menu; a skin without a place for it keeps
    // it hidden.
    auto* dynamicMenu = new CPngButton(paintHooks_, this);
    PlaceSkinnedButton(*dynamicMenu, kProfileMenuSkinKey, mainSet);
    // Visibility follows the enabled state that PlaceSkinnedButton left.
    dynamicMenu->setVisible(dynamicMenu->isEnabled());
    dynamicMenu->SetCaptionStyle(true, 9, QStringLiteral("Arial Unicode MS"), Qt::white, Qt::white,
                                 Qt::white, QColor(0x7F, 0x7F, 0x7F), Qt::white,
                                 caption::kVCentre | caption::kSingleLine);
    dynamicMenu->SetCaptionInsets(12, 8, 0, 0);
    connect(dynamicMenu, &QAbstractButton::clicked, this, [this] { OnCommand(kIdDynamicMenu); });
    buttons_[kIdDynamicMenu] = dynamicMenu;

    CPngButton* link = Button(kIdLink);
    // The caption shows link_, the same address that kIdLink opens and the about box gets.
    link->setText(link_);
    link->SetCaptionStyle(true, 9, QStringLiteral("Arial Unicode MS"),
                          QColor::fromRgb(style::kTextDim), Qt::white,
                          QColor::fromRgb(style::kAccent), Qt::gray, Qt::white,
                          caption::kVCentre | caption::kSingleLine);
    link->SetCaptionInsets(6, 0, 0, 0);
    CPngButton* version = Button(kIdVersion);
    // The version button starts with no text and disabled, so it takes no clicks.
    version->setText(QString());
    version->SetCaptionStyle(true, 8, QStringLiteral("Verdana Unicode MS"), Qt::white, Qt::white,
                             Qt::white, Qt::gray, Qt::white);
    version->setEnabled(false);

    panel_ = new LightingPanel(*this);
    // Events of the effect list pass through this window's eventFilter.
    panel_->EffectList().installEventFilter(this);
    busy_ = new BusyIndicator(*this);

    // The editor is made last, after the panel and busy indicator exist.
    CreateEditor();

    // Menu actions reach OnCommand with their ids, the same path the buttons take.
    ConnectMenuCommands(profileMenu_, [this](int id) { OnCommand(id); });
    ConnectMenuCommands(backupMenu_, [this](int id) { OnCommand(id); });
    StyleMenu(profileMenu_);
    StyleMenu(backupMenu_);
    return Status::Ok();
}

// The window's own buttons are searched first, then the keyboard view's. The result is null when
// neither has the id, or when the view is not made yet.
CPngButton* CQuorvaneDlg::Button(int id) const {
    if (auto it = buttons_.find(id); it != buttons_.end()) {
        return it->second;
    }
    return keyboard_ != nullptr ? keyboard_->Button(id) : nullptr;
}

void CQuorvaneDlg::OnCommand(int id) {
    // Profile commands become rows offset by one: 9000 gives row -1, 9001 row 0 and 9200 row 199.
    if (id >= kCmdDefaultProfile && id <= kCmdLastProfile) {
        SelectProfileRow(id - (kCmdDefaultProfile + 1));
        return;
    }
    switch (id) {
        case kIdOk:
            // OK sends the window away once Apply ends, whatever its result. If a job is already
            // running, Apply answers false at once and the window still goes.
            Apply([this](bool) { SendAway(); });
            break;
        case kIdCancel:
            SendAway();
            break;
        case kIdApply:
            Apply();
            break;
        case kIdMacro:
            // The macro-only mode of the assignment editor opens for G9.
            if (keyboard_->onKeyClicked) {
                keyboard_->onKeyClicked(1143);
            }
            break;
        case kIdProfiles:
            OpenProfileManager();
            break;
        case kIdDynamicMenu:
            // The files may have gone or changed since the menu was last filled.
            RebuildProfileMenu();
            ShowMenuAtCursor(profileMenu_);
            break;
        case kIdLink:
            options_.hooks.openUrl(QUrl(link_));
            break;
        case kIdHelp:
            options_.hooks.openUrl(QUrl::fromLocalFile(
                QString::fromStdString((context_.paths.helpDir / "index.html").string())));
            break;
        case kIdMinimize:
            showMinimized();
            break;
        case kIdClose:
        case kCmdExit:
            Quit();
            break;
        case kIdMenu:
            // The window menu is rebuilt on every opening, so the login check and the Exit entry
            // follow the current state.
            backupMenu_.clear();
            AddMenuCommand(backupMenu_, kCmdRestore,
                           QString::fromStdString(context_.Text("MENU_1")));
            AddMenuCommand(backupMenu_, kCmdBackup,
                           QString::fromStdString(context_.Text("MENU_2")));
            backupMenu_.addSeparator();
            AddStartAtLoginCheck(backupMenu_);
            if (trayPolicy_->QuitInWindowMenu()) {
                // The tray menu's Exit is out of reach without a notification area.
                backupMenu_.addSeparator();
                AddMenuCommand(backupMenu_, kCmdExit,
                               QString::fromStdString(context_.Text("MENU_QUIT")));
            }
            ShowMenuAtCursor(backupMenu_);
            break;
        case kIdWebSite:
            options_.hooks.openUrl(QUrl(QString::fromLatin1(kWebSite)));
            break;
        case kIdSocial1:
            options_.hooks.openUrl(QUrl(QString::fromLatin1(kSocialPage1)));
            break;
        case kIdSocial2:
            options_.hooks.openUrl(QUrl(QString::fromLatin1(kSocialPage2)));
            break;
        case kCmdOpen:
            ShowWindowFromShell();
            break;
        case kCmdAbout:
            OpenAbout();
            break;
        case kCmdRestore:
            RestoreFromFile();
            break;
        case kCmdBackup:
            BackupToFile();
            break;
        case kCmdStartAtLogin:
            ToggleStartAtLogin();
            break;
        default:
            break;
    }
    // This runs for every id after the switch, so only ids listed in kSimulatorCommands have an
    // effect here.
    if (context_.keyboardOpen() && context_.session().Simulating()) {
        for (const auto& [command, action] : kSimulatorCommands) {
            if (id == command) {
                context_.session().Simulate(action);
            }
        }
    }
}

void CQuorvaneDlg::BuildTrayMenu(QMenu& menu) {
    AddMenuCommand(menu, kCmdOpen, QString::fromStdString(context_.Text("MENU_11")));
    AddMenuCommand(menu, kCmdAbout, QString::fromStdString(context_.Text("MENU_22")));
    AddMenuCommand(menu, kCmdExit, QString::fromStdString(context_.Text("MENU_33")));
    // The condition matches the one in OnCommand, so the simulator entries are shown only when
    // their commands would act.
    if (context_.keyboardOpen() && context_.session().Simulating()) {
        // A developer's tool for trying every path without hardware; English on purpose.
        QMenu* sim = menu.addMenu(QStringLiteral("Simulated keyboard"));
        AddMenuCommand(*sim, kCmdSimPlug, QStringLiteral("Plug in"));
        AddMenuCommand(*sim, kCmdSimUnplug, QStringLiteral("Unplug"));
        AddMenuCommand(*sim, kCmdSimGBank, QStringLiteral("Switch G bank"));
        AddMenuCommand(*sim, kCmdSimLighting, QStringLiteral("Lighting changed"));
        AddMenuCommand(*sim, kCmdSimIndicatorOn, QStringLiteral("Indicator on"));
        AddMenuCommand(*sim, kCmdSimIndicatorOff, QStringLiteral("Indicator off"));
    }
}

void CQuorvaneDlg::ShowMenuAtCursor(QMenu& menu) {
    activateWindow();
    // popup returns at once; the chosen action reaches OnCommand later through
    // ConnectMenuCommands.
    menu.popup(QCursor::pos());
}

CAboutDlg* CQuorvaneDlg::AboutBox() const {
    return about_.data();
}

void CQuorvaneDlg::OpenAbout() {
    if (about_) {
        return;  // one at a time
    }
    about_ = new CAboutDlg(
        context_.language, link_, [this] { OnCommand(kIdHelp); },
        [this](const QString& url) { options_.hooks.openUrl(QUrl(url)); });
    about_->show();
    // The new box is labelled in the language that is current at the moment it opens.
    about_->Relabel(context_.language.CurrentLanguageIndex());
}

void CQuorvaneDlg::RegisterEditor(QWidget* editor) {
    // A QPointer turns null when its widget is deleted, so EditorOpen and CloseEditors skip
    // deleted editors. Entries are never removed, and registering the same editor twice is not
    // checked.
    editors_.emplace_back(editor);
}

bool CQuorvaneDlg::EditorOpen() const {
    for (const QPointer<QWidget>& editor : editors_) {
        if (editor && editor->isVisible()) {
            return true;
        }
    }
    return false;
}

void CQuorvaneDlg::CloseEditors() {
    // Hidden editors are left as they are. The profile manager is closed only if it was ever made.
    for (const QPointer<QWidget>& editor : editors_) {
        if (editor && editor->isVisible()) {
            editor->close();
        }
    }
    if (about_) {
        about_->close();
    }
    if (profiles_ != nullptr) {
        profiles_->CloseIfOpen();
    }
}

void CQuorvaneDlg::MarkChanged() {
    // Apply compares this count before and after its job to tell whether an edit came in
    // meanwhile.
    ++changeCount_;
    applyPending_ = true;
    SetApplyEnabled(true);
}

void CQuorvaneDlg::SetApplyEnabled(bool enabled) {
    if (CPngButton* apply = Button(kIdApply)) {
        apply->setEnabled(enabled);
    }
}

bool CQuorvaneDlg::RunJob(std::function<int()> work, std::function<void(int result)> done) {
    // Only one job runs at a time, and none after quit. When a job is refused, done is never
    // called; Apply calls its own `then` itself.
    if (job_.joinable() || quitDone_) {
        return false;
    }
    jobDone_ = std::move(done);
    busy_->Show();
    // The application-wide filter lets this window see input for every widget while the job runs.
    qApp->installEventFilter(this);
    job_ = std::thread([this, work = std::move(work)] {
        const int result = work();
        // The result is posted queued, so FinishJob and done run on the window's thread, not the
        // worker's.
        QMetaObject::invokeMethod(
            this, [this, result] { FinishJob(result); }, Qt::QueuedConnection);
    });
    return true;
}

void CQuorvaneDlg::FinishJob(int result) {
    // A FinishJob still queued after Shutdown joined the thread must do nothing.
    if (!job_.joinable()) {
        return;  // joined at quit already
    }
    job_.join();
    qApp->removeEventFilter(this);
    busy_->Hide();
    // done is moved out and cleared before it is called, so it can start another job that sets
    // jobDone_ anew.
    std::function<void(int)> done = std::move(jobDone_);
    jobDone_ = nullptr;
    if (done) {
        done(result);
    }
}

void CQuorvaneDlg::Apply(std::function<void(bool ok)> then) {
    const bool pending = applyPending_;
    // For example, count 5 at start and one edit during the job makes 6: even if the job succeeds,
    // the store stays pending and Apply stays enabled.
    const std::uint64_t changesAtStart = changeCount_;
    // The shared Status carries the full result from the worker to the done handler; the int only
    // encodes 1 or 0.
    auto outcome = std::make_shared<Status>();
    const bool started = RunJob(
        [this, pending, outcome]() -> int {
            // With nothing pending, the keyboard is not written.
            if (pending) {
                *outcome = context_.session().Apply(false);
            }
            return outcome->ok() ? 1 : 0;
        },
        [this, pending, changesAtStart, outcome, then](int) {
            if (!outcome->ok()) {
                Log("apply failed: " + outcome->error().message);
                // Apply stays enabled; only failures with a text of their own are shown.
                if (!outcome->error().languageKey.empty()) {
                    ShowError(outcome->error());
                }
            } else {
                Log("apply ok");
                // A change made while the job ran (the editor is not blocked) is not on the
                // keyboard yet: it stays pending.
                if (pending && changeCount_ == changesAtStart) {
                    applyPending_ = false;
                    SetApplyEnabled(false);
                }
            }
            if (then) {
                then(outcome->ok());
            }
        });
    // A refused job calls `then(false)` before Apply returns.
    if (!started && then) {
        then(false);
    }
}

bool CQuorvaneDlg::ApplySync() {
    bool finished = false;
    bool ok = false;
    QEventLoop loop;
    Apply([&](bool result) {
        ok = result;
        finished = true;
        loop.quit();
    });
    // The callback may already have run synchronously when Apply was refused; exec would then wait
    // for a quit that had already happened. While exec runs, window events go on, including
    // FinishJob.
    if (!finished) {
        loop.exec();
    }
    return ok;
}

void CQuorvaneDlg::AddStartAtLoginCheck(QMenu& menu) {
    QAction* login = AddMenuCommand(menu, kCmdStartAtLogin,
                                    QString::fromStdString(context_.Text("MENU_START_AT_LOGIN")));
    login->setCheckable(true);
    // The check is read from the entry on disk each time the menu is built, not from a cached
    // flag.
    login->setChecked(StartsAtLogin(context_.loginStart));
    // Without a settings folder there is no user entry to write.
    login->setEnabled(!context_.loginStart.user.empty());
}

void CQuorvaneDlg::ToggleStartAtLogin() {
    // The toggle writes the opposite of the current entry. After a failure, the next menu build
    // shows the entry as it actually is.
    const bool on = !StartsAtLogin(context_.loginStart);
    Log(on ? "start-at-login on" : "start-at-login off");
    if (Status set = SetStartAtLogin(context_.loginStart, on); !set) {
        ShowError(set.error());
    }
}

void CQuorvaneDlg::BackupToFile() {
    // An empty path ends the backup without doing anything; "fwc" is the suffix the dialog is
    // given.
    const QString path = prompter_->SaveFile(ProfileFileFilter(), QStringLiteral("fwc"), QString());
    if (path.isEmpty()) {
        return;
    }
    // The backup runs on the window's thread, not as a job, so it blocks the window until it
    // returns.
    if (Status saved = context_.session().Backup(path.toStdString()); !saved) {
        // Never let a backup that was not written look like one that was.
        Log("backup failed: " + saved.error().message);
        ShowError(saved.error());
        return;
    }
    Log("backup " + path.toStdString());
}

void CQuorvaneDlg::RestoreFromFile() {
    const QString path = prompter_->OpenFile(ProfileFileFilter(), QString());
    if (path.isEmpty()) {
        return;
    }
    const std::filesystem::path file = path.toStdString();
    auto outcome = std::make_shared<Status>();
    // RunJob's result is ignored: while a job is running, the restore silently does not happen.
    RunJob(
        [this, file, outcome]() -> int {
            *outcome = context_.session().Restore(file);
            return outcome->ok() ? 1 : 0;
        },
        [this, outcome](int) {
            if (!outcome->ok()) {
                Log("restore failed: " + outcome->error().message);
                if (!outcome->error().languageKey.empty()) {
                    ShowError(outcome->error());
                }
                // A refused file leaves the key looks, the change count and pending as they were.
                if (outcome->error().code == ErrorCode::kRefused) {
                    return;  // the file was refused: nothing changed
                }
            } else {
                Log("restore ok");
            }
            // After success, and after any failure other than refusal, the key looks are redrawn,
            // since the store may now differ.
            RefreshKeyLooks();
            // A restore the keyboard did not take stays pending, so Apply can retry it.
            ++changeCount_;
            applyPending_ = !outcome->ok();
            SetApplyEnabled(applyPending_);
        });
}

}  // namespace q804
