#include "ui/main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "common/text_format.h"
#include "foundation/web_address.h"
#include "shell/consumer_events.h"
#include "shell/firmware_gate.h"
#include "shell/shell_messages.h"
#include "ui/editors/composite_dialog.h"
#include "ui/main/about_box.h"
#include "ui/main/app_icons.h"
#include "ui/main/busy_indicator.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_controller.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/main_tooltips.h"
#include "ui/skin/layout/skin_keys.h"

namespace q804 {

namespace {

constexpr std::string_view kDefaultLink = "https://www.veltrano.com/";

QString Hex(std::uint32_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// A skin file the window cannot start without: the user is told which, in the language.
Error SkinStartError(Error error) {
    error.message = "the main window cannot start: " + error.message;
    error.languageKey = "SKIN_START_ERROR";
    return error;
}

MainWindowHooks WithDefaults(MainWindowHooks hooks) {
    if (!hooks.endProcess) {
        hooks.endProcess = [](int code) {
            std::fflush(nullptr);
            std::_Exit(code);
        };
    }
    if (!hooks.quitApplication) {
        hooks.quitApplication = [] { QCoreApplication::exit(0); };
    }
    if (!hooks.startDetached) {
        hooks.startDetached = [](const QString& program, const QStringList& arguments,
                                 const QString& workingDir) {
            return QProcess::startDetached(program, arguments, workingDir);
        };
    }
    if (!hooks.openUrl) {
        hooks.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
    return hooks;
}

}  // namespace

CQuorvaneDlg::CQuorvaneDlg(ApplicationContext& context, PaintHookRegistry& paintHooks,
                           MainWindowOptions options)
    : CBaseDialog(context.paths.skinDir, std::string(kMainSkinFile), nullptr, Qt::Window),
      context_(context),
      paintHooks_(paintHooks),
      options_(std::move(options)),
      ownPrompter_(options_.prompter ? nullptr : std::make_unique<DialogPrompter>(this)),
      ownTray_(options_.tray ? nullptr : MakeSystemTray()),
      prompter_(options_.prompter ? options_.prompter : ownPrompter_.get()),
      tray_(options_.tray ? options_.tray : ownTray_.get()),
      trayPolicy_(std::make_unique<TrayPolicy>(
          *tray_, context.appProfile,
          [this](const std::string& line) { context_.log.Warn(line); })),
      messages_(this) {
    options_.hooks = WithDefaults(std::move(options_.hooks));
    messages_.SetHandler([this](std::uint32_t message, std::uint32_t code, std::int64_t param) {
        HandleMessage(message, code, param);
    });
    // Timer 1051: the keyboard reported a lighting change; the lighting panel reads it again.
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, [this] {
        Log("lighting-reload");
        if (lighting_ != nullptr) {
            lighting_->Reload();
        }
    });
    tray_->SetMenu([this](QMenu& menu) { BuildTrayMenu(menu); },
                   [this](int command) { OnCommand(command); }, [this] { activateWindow(); });
    trayPolicy_->SetShowIcon([this] {
        const int icon = context_.shell.trayIconId.load();
        if (icon != 0 && !quitDone_) {
            tray_->Create(icon, QString::fromStdString(context_.Text("KEYBOARD_TRAY_DESC")));
        }
    });
    connect(trayPolicy_.get(), &TrayPolicy::usableChanged, this,
            &CQuorvaneDlg::OnTrayUsableChanged);
    trayGraceTimer_.setSingleShot(true);
    connect(&trayGraceTimer_, &QTimer::timeout, this, [this] {
        if (!quitDone_ && !trayPolicy_->TrayUsable()) {
            ShowWithoutTray();
        }
    });
}

CQuorvaneDlg::~CQuorvaneDlg() {
    Shutdown();
    // The editor calls back into the keyboard view, which as an older child would go first.
    delete editor_;
    editor_ = nullptr;
    if (about_) {
        delete about_.data();
    }
}

Status CQuorvaneDlg::Init() {
    setWindowIcon(AppIcon(shell::kIconNoKeyboard));
    if (Status up = OpenDevice(); !up) {
        return up;
    }
    if (Status skin = InitSkin(); !skin) {
        return SkinStartError(skin.error());
    }
    // The skin is a data file that anyone may hand out; its link must not make the desktop
    // open a local file or run something.
    const std::string link = Skin().Link(kDefaultLink);
    link_ = QString::fromStdString(IsWebAddress(link) ? link : std::string(kDefaultLink));
    if (Status placed = PlaceControls(); !placed) {
        return SkinStartError(placed.error());
    }
    for (const std::string& warning : TakeSkinWarnings()) {
        context_.log.Warn(warning);
    }
    SetApplyEnabled(false);
    keyboard_->ApplyFlip(FlipFlag());
    LabelViewSwitch();
    ShowCaption();
    setProperty("q804WindowTag", shell::kWindowTag);
    for (const std::string& warning : context_.warnings()) {
        context_.log.Warn(warning);
    }
    // Only now that every control exists: an arrival reloads the lighting panel and the
    // keys, and a window whose skin failed has neither.
    StartPresence();
    messages_.Post(shell::kMsgInitDone, shell::kCodeInit);
    messages_.Send(shell::kMsgRelabel, shell::kCodeLang, context_.language.CurrentLanguageIndex());
    return Status::Ok();
}

void CQuorvaneDlg::ShowStartFailure(const Error& error) {
    const QString platform = QGuiApplication::platformName();
    const bool desktop =
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (options_.prompter != nullptr || desktop) {
        ShowError(error);
    }
}

Status CQuorvaneDlg::OpenDevice() {
    if (Status opened = context_.OpenKeyboard(); !opened) {
        return opened;
    }
    session::KeyboardSession& keyboard = context_.session();
    keyboard.ForgetProfile();
    keyboard.SetNotice([this](std::string_view key, std::string_view argument) {
        QMetaObject::invokeMethod(
            this, [this, k = std::string(key), a = std::string(argument)] { ShowText(k, a); },
            Qt::QueuedConnection);
    });
    return Status::Ok();
}

void CQuorvaneDlg::StartPresence() {
    session::KeyboardSession& keyboard = context_.session();
    PresenceCallbacks callbacks;
    callbacks.send = [this](std::uint32_t message, std::uint32_t code) {
        messages_.Send(message, code);
    };
    callbacks.post = [this](std::uint32_t message, std::uint32_t code) {
        messages_.Post(message, code);
    };
    callbacks.hideWindow = [this] {
        QMetaObject::invokeMethod(
            this, [this] { SendAway(); }, Qt::QueuedConnection);
    };
    callbacks.setTrayIcon = [this](int icon) { SetTrayIcon(icon); };
    callbacks.showMessage = [this](std::string_view key) {
        QMetaObject::invokeMethod(
            this, [this, k = std::string(key)] { ShowText(k); }, Qt::QueuedConnection);
    };
    callbacks.reloadFromKeyboard = [this] { ReloadOnArrival(); };
    presence_ = std::make_unique<PresenceHandler>(context_.shell, keyboard, std::move(callbacks),
                                                  options_.presenceTiming);
    session::SessionEvents events;
    events.consumerCode = [this](std::uint16_t code) { OnConsumerCode(code); };
    events.keyboardsChanged = [this](int count) { presence_->Start(count); };
    // The G-bank path never waits for the window: the service's thread may be needed by a
    // transfer the window is waiting for.
    events.gBankChanged = [this](session::GBank) {
        messages_.Post(shell::kMsgGBankRedraw, shell::kCodeLed);
    };
    events.keyboardTaken = [this] {
        context_.log.Write("keyboard taken");
        QMetaObject::invokeMethod(
            this, [this] { ShowCaption(); }, Qt::QueuedConnection);
    };
    if (const std::string busy = keyboard.KeyboardBusy(); !busy.empty()) {
        context_.log.Warn(busy + "; the keyboard is taken once it is let go");
    }
    keyboard.StartEvents(std::move(events));
    const int count = keyboard.KeyboardCount();
    presence_->Start(count);
    if (count == 0) {
        context_.shell.autoOpenDone.store(1);
    }
}

void CQuorvaneDlg::ShowCaption() {
    QString caption = QString::fromStdString(context_.Text("MAIN_CAPTION"));
    // Until another program lets the keyboard go, nothing here reaches it: say so where the
    // user looks first.
    if (context_.keyboardOpen() && !context_.session().KeyboardBusy().empty()) {
        caption +=
            QStringLiteral(" \u2014 ") + QString::fromStdString(context_.Text("KEYBOARD_BUSY"));
    }
    setWindowTitle(caption);
}

void CQuorvaneDlg::ReloadOnArrival() {
    // On the presence run's thread: the window stays responsive while the keyboard is read.
    session::KeyboardSession& keyboard = context_.session();
    const session::ReloadOutcome outcome = keyboard.ReloadFromKeyboard();
    if (outcome.problem) {
        const Error problem = *outcome.problem;
        Log("reload: " + problem.message);
        if (!problem.languageKey.empty()) {
            QMetaObject::invokeMethod(
                this, [this, key = problem.languageKey] { ShowText(key); }, Qt::QueuedConnection);
        }
    }
    // The lighting panel shows what the keyboard now holds; the profile's user mode goes
    // back into the keyboard's colour area.
    lighting_->ReloadHere(keyboard.CachedProfile());
}

void CQuorvaneDlg::HandleMessage(std::uint32_t message, std::uint32_t code, std::int64_t param) {
    Log(("message " + Hex(message, 4) + " " + Hex(code, 8)).toStdString());
    switch (message) {
        case shell::kMsgQuit:
            if (code == shell::kCodeKill) {
                Quit();
            }
            break;
        case shell::kMsgOpenOrVersion:
            if (code == shell::kCodeOpen) {
                ShowWindowFromShell();
            } else if (code == shell::kCodeVersion) {
                CheckFirmware();
            }
            break;
        case shell::kMsgInitDone:
            if (code == shell::kCodeInit) {
                OnInitDone();
            }
            break;
        case shell::kMsgProfileRefresh:
            if (code == shell::kCodeProfile) {
                OnProfileRefresh();
            }
            break;
        case shell::kMsgCloseEditors:
            CloseEditors();
            // Off the closed editor: the picture buttons take no keyboard focus, so the
            // window itself holds it until the user picks a control again.
            setFocus(Qt::OtherFocusReason);
            break;
        case shell::kMsgGBankRedraw:
            if (code == shell::kCodeLed) {
                OnGBankChanged();
            }
            break;
        case shell::kMsgRelabel:
            if (code == shell::kCodeLang) {
                Relabel(param >= 0 && param <= 3 ? static_cast<int>(param) : 0);
            }
            break;
        default:
            break;
    }
}

void CQuorvaneDlg::OnInitDone() {
    const bool shown = tray_->Create(shell::kIconNoKeyboard,
                                     QString::fromStdString(context_.Text("KEYBOARD_TRAY_DESC")));
    context_.shell.trayIconId.store(shell::kIconNoKeyboard);
    RebuildProfileMenu();
    context_.shell.initDone.store(1);
    trayPolicy_->Watch(options_.trayWatchPeriod);
    if (shown) {
        Log("tray 128");
        HideWindow();
    } else if (options_.trayGrace.count() > 0) {
        // The icon comes with the area (the policy's look makes it); the window stays hidden.
        Log("tray-waiting");
        trayGraceTimer_.start(options_.trayGrace);
    } else {
        ShowWithoutTray();
    }
}

void CQuorvaneDlg::ShowWithoutTray() {
    // Without a notification area a hidden window could never be reached again.
    context_.log.Warn("the desktop has no notification area; the window stays open");
    Log("tray-missing");
    showNormal();
    Log("shown");
    TellWhyNoTray();
}

void CQuorvaneDlg::OnTrayUsableChanged(bool usable) {
    if (quitDone_) {
        return;
    }
    if (usable) {
        Log("tray-back");
        if (trayGraceTimer_.isActive()) {
            trayGraceTimer_.stop();  // the area came in time: the start stays hidden
            Log("tray " + std::to_string(context_.shell.trayIconId.load()));
        }
        if (trayNoticeOpen_) {
            // What it said is no longer true; it may be said again should the area go.
            Log("notice-withdrawn");
            trayPolicy_->ForgetNotice();
            if (QWidget* notice = QApplication::activeModalWidget(); notice != nullptr) {
                notice->close();
            }
        }
        return;  // the window stays where it is; the next OK or Cancel hides it again
    }
    context_.log.Warn("the notification area went away; the window minimises instead of hiding");
    Log("tray-gone");
    if (!isVisible()) {
        // Hidden in an area that is gone: on the taskbar it can be reached again.
        showMinimized();
        Log("minimised");
    }
    TellWhyNoTray();
}

void CQuorvaneDlg::TellWhyNoTray() {
    if (!trayPolicy_->TakeNotice()) {
        return;
    }
    // After the window's own start is through, so the notice never holds up a message.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (trayPolicy_->TrayUsable()) {
                trayPolicy_->ForgetNotice();  // the area came meanwhile: nothing to say
                return;
            }
            trayNoticeOpen_ = true;
            ShowText("MAIN_NO_TRAY_NOTICE");
            trayNoticeOpen_ = false;
        },
        Qt::QueuedConnection);
}

void CQuorvaneDlg::SetTrayIcon(int iconId) {
    QMetaObject::invokeMethod(
        this,
        [this, iconId] {
            if (context_.shell.initDone.load() == 0 || context_.shell.trayIconId.load() == 0) {
                return;  // no icon yet, or removed at quit
            }
            context_.shell.trayIconId.store(iconId);
            tray_->SetIcon(iconId);
            Log("tray " + std::to_string(iconId));
        },
        Qt::QueuedConnection);
}

void CQuorvaneDlg::OnConsumerCode(std::uint16_t code) {
    const ConsumerAction action = ActionOfConsumerCode(code);
    if (action == ConsumerAction::kReloadLighting) {
        QMetaObject::invokeMethod(
            this, [this] { reloadTimer_.start(0); }, Qt::QueuedConnection);
    } else if (auto icon = TrayIconForIndicator(action, context_.shell.savedTrayIconId.load())) {
        SetTrayIcon(*icon);
    }
}

void CQuorvaneDlg::OnProfileRefresh() {
    const int profile = context_.session().CachedProfile();
    keyboard_->UpdateProfileButtons(profile);
    RefreshKeyLooks();
    // Settings whose upload was cut short and could not be finished wait for Apply.
    applyPending_ = context_.session().WorkingFileNotOnKeyboard();
    ++changeCount_;  // an Apply running now ends with nothing of its own left pending
    SetApplyEnabled(applyPending_);
    RebuildProfileMenu();
}

void CQuorvaneDlg::OnGBankChanged() {
    const session::GBank bank = context_.session().ActiveGBank();
    keyboard_->ShowGBank(bank);
    // The G keys now stand for the other bank's entries: their marks and tooltips follow.
    // Only with a cached profile: asking the keyboard here could wait on the service's thread.
    if (context_.session().CachedProfile() >= 0) {
        RefreshKeyLooks();
    }
    Log(std::string("gbank ") + (bank == session::GBank::kB ? "B" : "A"));
}

void CQuorvaneDlg::CheckFirmware() {
    const std::uint16_t version = ReadFirmwareVersion(context_.session());
    Log("firmware " + Hex(version, 4).toStdString());
    if (!FirmwareTooOld(version)) {
        return;
    }
    QThread::msleep(10);
    const std::filesystem::path help = context_.paths.helpDir;
    if (!UpdaterAvailable(help)) {
        // The maker's updater is a Windows program: where it cannot run, the user learns
        // what the keyboard has and needs instead of being offered a button that does nothing.
        std::string notice =
            FormatText(context_.Text("FIRMWARE_UPDATE_NOTICE"), FirmwareVersionText(version));
        notice = FormatText(notice, FirmwareVersionText(kRequiredFirmwareVersion));
        Log("firmware-notice");
        prompter_->Message(QString::fromStdString(notice),
                           QString::fromLatin1(kFirmwarePromptTitle));
        EndForOldFirmware();
        return;
    }
    const bool ok = prompter_->OkCancel(QString::fromLatin1(kFirmwarePromptText),
                                        QString::fromLatin1(kFirmwarePromptTitle), true);
    if (ok) {
        QThread::msleep(10);
        const bool started = options_.hooks.startDetached(
            QString::fromStdString(UpdaterPath(help).string()),
            {QString::fromLatin1(kUpdaterArgument)}, QString::fromStdString(help.string()));
        Log(started ? "updater started" : "updater failed");
    }
    EndForOldFirmware();
}

void CQuorvaneDlg::EndForOldFirmware() {
    tray_->Remove();
    context_.shell.trayIconId.store(0);
    Log("firmware-exit");
    options_.hooks.endProcess(0);
}

void CQuorvaneDlg::ShowWindowFromShell() {
    if (!context_.shell.DevicePresent()) {
        // A keyboard another program holds is there, only not yet this program's.
        const bool busy = context_.keyboardOpen() && !context_.session().KeyboardBusy().empty();
        Log(busy ? "keyboard-busy-prompt" : "no-device-prompt");
        prompter_->Message(
            QString::fromStdString(context_.Text(busy ? "KEYBOARD_BUSY" : "MAIN_NO_DEVICE_PROMPT")),
            QString());
        return;
    }
    showNormal();
    raise();
    activateWindow();
    Log("shown");
}

void CQuorvaneDlg::HideWindow() {
    hide();
    Log("hidden");
}

void CQuorvaneDlg::SendAway() {
    if (trayPolicy_->AwayAction() == TrayPolicy::Away::kHide) {
        HideWindow();
        return;
    }
    showMinimized();
    Log("minimised");
}

void CQuorvaneDlg::Shutdown() {
    if (quitDone_) {
        return;
    }
    quitDone_ = true;
    context_.shell.quitting.store(true);
    trayPolicy_->StopWatching();
    // Device threads waiting for the window are released before they are waited for.
    messages_.Cancel();
    if (presence_) {
        presence_->Stop();
    }
    if (job_.joinable()) {
        job_.join();
        qApp->removeEventFilter(this);
    }
    if (lighting_ != nullptr) {
        lighting_->Stop();
    }
    context_.CloseKeyboard();
}

void CQuorvaneDlg::Quit() {
    if (quitDone_) {
        return;
    }
    HideWindow();
    CloseEditors();
    tray_->Remove();
    context_.shell.trayIconId.store(0);
    applyPending_ = false;
    SetApplyEnabled(false);
    Shutdown();
    if (context_.keyboardOpen()) {
        context_.session().ReleaseStore();
    }
    Log("quit");
    options_.hooks.quitApplication();
}

void CQuorvaneDlg::Relabel(int languageIndex) {
    if (about_) {
        about_->Relabel(languageIndex);
    }
    LanguageTables& language = context_.language;
    auto text = [&](const char* key) {
        return QString::fromStdString(language.LangText(key, languageIndex));
    };
    ShowMainTooltips(*this, language, languageIndex);
    panel_->Relabel(language, languageIndex);
    lighting_->Relabel();
    LabelViewSwitch();
    const std::pair<int, const char*> captions[] = {
        {KeyboardView::kIdProfile1, "PROFILE_1"},
        {KeyboardView::kIdProfile1 + 1, "PROFILE_2"},
        {KeyboardView::kIdProfile1 + 2, "PROFILE_3"},
        {kIdMacro, "PROFILE_MACRO"},
        {KeyboardView::kIdDefaults, "PROFILE_DEFAULT"},
        {kIdOk, "PROFILE_OK"},
        {kIdCancel, "PROFILE_CANCLE"},
        {kIdApply, "PROFILE_APPLY"},
    };
    for (const auto& [id, key] : captions) {
        CPngButton* button = Button(id);
        button->setText(text(key));
        button->SetCaptionStyle(true, id == kIdApply ? 10 : 9, QStringLiteral("Arial Unicode MS"),
                                Qt::white, Qt::white, Qt::white, QColor(0x7F, 0x7F, 0x7F),
                                Qt::white);
    }
    emit relabelled(languageIndex);
}

void CQuorvaneDlg::ShowText(std::string_view languageKey, std::string_view argument) {
    const std::string text = FormatText(context_.Text(languageKey), argument);
    Log("message-box " + std::string(languageKey));
    prompter_->Message(QString::fromStdString(text), QString());
}

void CQuorvaneDlg::ShowError(const Error& error) {
    if (!error.languageKey.empty()) {
        ShowText(error.languageKey, error.argument);
        return;
    }
    Log("message-box " + error.message);
    prompter_->Message(QString::fromStdString(error.message), QString());
}

void CQuorvaneDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();  // never closes or confirms the window
            return;
        case Qt::Key_F1:
            OnCommand(kIdHelp);
            return;
        default:
            CBaseDialog::keyPressEvent(event);
    }
}

void CQuorvaneDlg::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CBaseDialog::keyReleaseEvent(event);
}

void CQuorvaneDlg::closeEvent(QCloseEvent* event) {
    // The window's close command sends it away, as Cancel does; only Quit ends the program.
    event->ignore();
    OnCommand(kIdCancel);
}

void CQuorvaneDlg::showEvent(QShowEvent* event) {
    CBaseDialog::showEvent(event);
    TellPreviewWhetherShown();
}

void CQuorvaneDlg::hideEvent(QHideEvent* event) {
    CBaseDialog::hideEvent(event);
    TellPreviewWhetherShown();
}

void CQuorvaneDlg::changeEvent(QEvent* event) {
    CBaseDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        TellPreviewWhetherShown();
    }
}

void CQuorvaneDlg::TellPreviewWhetherShown() {
    if (lighting_ != nullptr) {
        lighting_->SetWindowShown(isVisible() && !isMinimized());
    }
}

void CQuorvaneDlg::reject() {
    OnCommand(kIdCancel);
}

bool CQuorvaneDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool input = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
                       type == QEvent::KeyRelease || type == QEvent::Wheel ||
                       type == QEvent::ShortcutOverride;
    if (input && job_.joinable()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
            return true;  // the window ignores input while device work runs
        }
    }
    if (panel_ != nullptr && watched == &panel_->EffectList() &&
        (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left ||
            key == Qt::Key_Right) {
            return true;
        }
    }
    return CBaseDialog::eventFilter(watched, event);
}

}  // namespace q804
