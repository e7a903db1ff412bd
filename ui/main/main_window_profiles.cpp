// The main window's profiles: the profile menu, the profile switch with the setup a profile
// file brings, and the profile manager.

#include <QEventLoop>
#include <memory>

#include "model/profile_list.h"
#include "model/profiles.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/main_window.h"
#include "ui/main/profile_dialog.h"
#include "ui/skin/skin_menu.h"

namespace q804 {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A file name as a menu shows it: '&' would mark a shortcut.
QString MenuText(const std::string& name) {
    QString text = QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

void CQuorvaneDlg::CreateProfileManager() {
    ProfileDialogServices services{
        .context = context_,
        .paintHooks = paintHooks_,
        .prompter = options_.prompter,
    };
    services.selectRow = [this](int row) {
        if (!SelectProfile(row) || context_.session().CachedProfile() != row) {
            return false;
        }
        ShowSwitchedProfile(row);
        return true;
    };
    services.listSaved = [this] { RebuildProfileMenu(); };
    services.openHelp = [this] { OnCommand(kIdHelp); };
    profiles_ = new CQuorvane_DlgProfile(std::move(services), this);
    connect(this, &CQuorvaneDlg::relabelled, profiles_, &CQuorvane_DlgProfile::Relabel);
}

CQuorvane_DlgProfile& CQuorvaneDlg::ProfileManager() {
    if (profiles_ == nullptr) {
        CreateProfileManager();
    }
    return *profiles_;
}

void CQuorvaneDlg::OpenProfileManager() {
    if (ProfileManager().Run() < 0 && profiles_->OpenCount() == 0) {
        Log("profile manager not opened");
    }
}

void CQuorvaneDlg::RebuildProfileMenu() {
    profileMenu_.clear();
    AddMenuCommand(profileMenu_, kCmdDefaultProfile, Q(context_.Text("DEFAULT_PROFILE_NAME")));
    profileMenu_.addSeparator();
    const model::ProfileListing listing =
        model::ReadProfileListing(context_.appProfile, context_.perUser);
    const std::filesystem::path working = model::ProfileFilePath(context_.perUser, 0);
    const int current = context_.keyboardOpen() ? context_.session().CachedProfile() : -1;
    int checkedId = kCmdDefaultProfile;
    for (std::size_t i = 0; i < listing.rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const std::filesystem::path& file = listing.rows[i];
        const bool isWorking = model::SameProfileFile(file, working);
        const std::string_view nameKey = model::ProfileRowNameKey(file, row, working);
        QString text =
            nameKey.empty() ? MenuText(model::ProfileRowName(file)) : Q(context_.Text(nameKey));
        bool usable = true;
        // The working file stands for what the keyboard holds; other files may have gone or
        // been damaged since they were listed.
        if (!isWorking) {
            const model::ProfileFileState state = model::CheckProfileFile(file);
            usable = state == model::ProfileFileState::kUsable;
            if (!usable) {
                text += QLatin1Char(' ') + Q(context_.Text(model::ProfileStateMark(state)));
            }
        }
        QAction* item = AddMenuCommand(profileMenu_, kCmdDefaultProfile + 1 + row, text);
        // Rows past the keyboard's three profiles are listed but stand for none.
        item->setEnabled(usable && IsProfileIndex(row));
        // Only the row whose file the keyboard's setup came from: a file listed for the
        // current profile but never loaded stands for a setup the keyboard does not hold.
        if (model::ProfileRowActive(listing, row, current, working)) {
            checkedId = kCmdDefaultProfile + 1 + row;
        }
    }
    for (QAction* action : profileMenu_.actions()) {
        action->setCheckable(MenuCommandId(action) >= 0);
        action->setChecked(MenuCommandId(action) == checkedId);
    }
    if (QAction* checked = FindMenuCommand(profileMenu_, checkedId)) {
        QString name = checked->text();
        name.replace(QStringLiteral("&&"), QStringLiteral("&"));
        CPngButton* profiles = Button(kIdProfiles);
        profiles->setText(name);
        profiles->SetTooltip(Q(context_.Text("PROFILE_TIP")) + name, true);
        CPngButton* menu = Button(kIdDynamicMenu);
        menu->setText(name + QStringLiteral("  \u25BE"));
        menu->SetTooltip(Q(context_.Text("PROFILE_MENU_TIP")) + name, true);
    }
}

bool CQuorvaneDlg::SelectProfile(int profile) {
    session::KeyboardSession& keyboard = context_.session();
    auto refreshView = [this] {
        keyboard_->UpdateProfileButtons(context_.session().CachedProfile());
        RefreshKeyLooks();
        RebuildProfileMenu();
    };
    if (EditorOpen()) {
        ShowText("PROFILE_SEELCT_PROMPT2");
        return false;
    }
    const Result<session::ProfileSwitchPlan> planned = keyboard.PlanProfileSwitch(profile);
    if (!planned) {
        ShowError(planned.error());
        refreshView();
        return false;
    }
    const session::ProfileSwitchPlan& plan = planned.value();
    // With changes pending the profile manager's row is left as it is: its own changes stay.
    const bool pending = applyPending_ || (profiles_ != nullptr && profiles_->IsChanged());
    // A second switch arriving while the question is on screen goes straight through.
    if (pending && !switchQuestionOpen_) {
        switchQuestionOpen_ = true;
        const bool apply = prompter_->YesNo(Q(context_.Text("PROFILE_SELECT_PROMPT")));
        switchQuestionOpen_ = false;
        if (apply) {
            (void)ApplySync();  // a failed Apply has said why and stays pending
        } else {
            applyPending_ = false;
            ++changeCount_;
            SetApplyEnabled(false);
            (void)keyboard.DiscardEdits();  // without a working file there is nothing to go back to
        }
    }

    session::ProfileSwitchOutcome outcome;
    if (plan.Long()) {
        auto committed = std::make_shared<session::ProfileSwitchOutcome>();
        const Status ran = RunJobAndWait([&keyboard, committed, plan] {
            *committed = keyboard.CommitProfileSwitch(plan);
            return Status::Ok();
        });
        outcome = ran ? *committed : session::ProfileSwitchOutcome{.tell = ran.error()};
    } else {
        outcome = keyboard.CommitProfileSwitch(plan);
    }
    if (outcome.setupLoaded) {
        Log("profile file " + plan.setup->file.string() +
            (outcome.uploaded ? " loaded" : " loaded, upload failed"));
        // A setup the keyboard did not take stays pending, so Apply can retry it.
        ++changeCount_;
        applyPending_ = !outcome.uploaded.ok();
        SetApplyEnabled(applyPending_);
    }
    if (outcome.tell) {
        ShowError(*outcome.tell);
    }
    if (outcome.selected && plan.profile >= 0 && !pending && profiles_ != nullptr &&
        profiles_->OpenCount() > 0) {
        profiles_->MarkActiveRow(plan.profile);
    }
    refreshView();
    return outcome.selected;
}

void CQuorvaneDlg::SelectProfileRow(int row) {
    if (row >= kProfileCount) {
        // Their menu items are disabled; a command that names one anyway changes nothing.
        ShowText("PROFILE_ROW_NOT_ONBOARD");
        return;
    }
    if (!SelectProfile(row) || row < 0 || context_.session().CachedProfile() != row) {
        return;
    }
    ShowSwitchedProfile(row);
}

Status CQuorvaneDlg::RunJobAndWait(const std::function<Status()>& work) {
    auto outcome = std::make_shared<Status>(
        Error{"the keyboard is busy with other work", ErrorCode::kRefused});
    bool finished = false;
    QEventLoop loop;
    const bool started = RunJob(
        [outcome, work]() -> int {
            *outcome = work();
            return outcome->ok() ? 1 : 0;
        },
        [&finished, &loop](int) {
            finished = true;
            loop.quit();
        });
    if (started && !finished) {
        loop.exec();
    }
    return *outcome;
}

}  // namespace q804
