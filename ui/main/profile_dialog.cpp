#include "ui/main/profile_dialog.h"

#include <QByteArray>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidgetItem>
#include <algorithm>

#include "common/profiles.h"
#include "common/text_format.h"
#include "model/profile_list.h"
#include "model/profiles.h"
#include "ui/main/profile_dialog_layout.h"
#include "ui/skin/layout/skin_keys.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {

using namespace profile_layout;

namespace {

// Paths travel with their rows as bytes: a file name need not be valid UTF-8.
QByteArray PathData(const std::filesystem::path& file) {
    return QByteArray::fromStdString(file.string());
}

QString Shown(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CQuorvane_DlgProfile::CQuorvane_DlgProfile(ProfileDialogServices services, QWidget* parent)
    : CBaseDialog(services.context.paths.skinDir, std::string(kProfileSkinFile), parent),
      services_(std::move(services)),
      ownPrompter_(services_.prompter ? nullptr : std::make_unique<DialogPrompter>(this)),
      prompter_(services_.prompter ? *services_.prompter : *ownPrompter_) {
    setModal(true);
    BuildControls();
}

CQuorvane_DlgProfile::~CQuorvane_DlgProfile() = default;

CPngButton* CQuorvane_DlgProfile::NewButton(int id) {
    auto* button = new CPngButton(services_.paintHooks, this);
    button->setFocusPolicy(Qt::NoFocus);
    controls_[id] = button;
    return button;
}

QWidget* CQuorvane_DlgProfile::Control(int id) const {
    auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void CQuorvane_DlgProfile::BuildControls() {
    for (const DialogButton& entry : kButtons) {
        NewButton(entry.id);
    }
    // The template's extra button: never shown, it does nothing.
    NewButton(kIdHidden)->hide();

    list_ = new CReportCtrl(this);
    controls_[kIdList] = list_;
    for (const Column& column : kColumns) {
        list_->InsertColumn(column.index, QString(), Qt::AlignLeft, column.width);
    }
    list_->SetGridLines(true);
    list_->SetFullRowSelect(true);
    list_->SetCheckboxes(true);
    list_->SetSingleCheck(true);
    list_->SetCheckChangedCallback([this](int row, bool checked) { OnCheckChanged(row, checked); });

    auto on = [this](int id, auto handler) {
        connect(static_cast<CPngButton*>(Control(id)), &QAbstractButton::clicked, this, handler);
    };
    on(kIdAdd, [this] { AddNewProfile(); });
    on(kIdLoad, [this] { LoadProfile(); });
    on(kIdDelete, [this] { DeleteRow(); });
    on(kIdApply, [this] { ApplyChanges(); });
    on(kIdOk, [this] {
        if (ApplyChanges()) {
            done(kIdOk);
        }
    });
    on(kIdCancel, [this] { done(kIdCancel); });
}

Status CQuorvane_DlgProfile::PlaceControls() {
    if (!imagesLoaded_) {
        auto images = LoadImageSet(kProfileImageSet);
        if (!images) {
            return images.error();
        }
        images_ = std::move(images).value();
        imagesLoaded_ = true;
    }
    for (const DialogButton& entry : kButtons) {
        PlaceSkinnedButton(*static_cast<CPngButton*>(Control(entry.id)), entry.skinKey, images_);
    }
    PlaceFromSkin(*list_, kListSkinKey);
    for (const std::string& warning : TakeSkinWarnings()) {
        services_.context.log.Warn("profile manager: " + warning);
    }
    return Status::Ok();
}

bool CQuorvane_DlgProfile::PrepareOpen() {
    if (openCount_ > 0) {
        return false;  // one opening at a time
    }
    Status skin = InitSkin();
    if (skin) {
        skin = PlaceControls();
        if (!skin) {
            ReleaseSkin();
        }
    }
    if (!skin) {
        // The user learns which file keeps the manager shut; the main window goes on.
        services_.context.log.Warn("profile manager: " + skin.error().message);
        ShowText("SKIN_DIALOG_ERROR", skin.error().argument);
        return false;
    }
    ++openCount_;
    Relabel(services_.context.language.CurrentLanguageIndex());
    FillProfileList(true);
    return true;
}

int CQuorvane_DlgProfile::Run() {
    if (!PrepareOpen()) {
        return -1;
    }
    return exec();
}

void CQuorvane_DlgProfile::CloseIfOpen() {
    if (openCount_ > 0) {
        done(kIdCancel);
    }
}

void CQuorvane_DlgProfile::done(int result) {
    if (openCount_ > 0) {
        --openCount_;
    }
    SetChanged(false);
    checkTouched_ = false;
    CBaseDialog::done(result);
}

void CQuorvane_DlgProfile::reject() {
    if (!applying_) {
        done(kIdCancel);
    }
}

void CQuorvane_DlgProfile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (services_.openHelp) {
            services_.openHelp();
        }
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

void CQuorvane_DlgProfile::Relabel(int languageIndex) {
    LanguageTables& language = services_.context.language;
    auto text = [&](std::string_view key) {
        return QString::fromStdString(language.LangText(key, languageIndex));
    };
    setWindowTitle(text("PROFILE_TITLE"));
    for (const Column& column : kColumns) {
        if (QTableWidgetItem* header = list_->horizontalHeaderItem(column.index)) {
            header->setText(text(column.titleKey));
        }
    }
    for (const DialogButton& entry : kButtons) {
        static_cast<CPngButton*>(Control(entry.id))->SetTooltip(text(entry.tooltipKey), true);
    }
    list_->setToolTip(text(kListTooltipKey));
}

std::filesystem::path CQuorvane_DlgProfile::WorkingFile() const {
    return model::ProfileFilePath(services_.context.perUser, 0);
}

void CQuorvane_DlgProfile::FillProfileList(bool /*initial*/) {
    // Rows added or removed without Apply are forgotten: the list is read again whole.
    settingChecks_ = true;
    list_->DeleteAllItems();
    const model::ProfileListing listing =
        model::ReadProfileListing(services_.context.appProfile, services_.context.perUser);
    for (const std::filesystem::path& file : listing.rows) {
        ShowRow(list_->AppendItem(QString()), file);
    }
    const int current =
        services_.context.keyboardOpen() ? services_.context.session().CachedProfile() : -1;
    confirmedCheck_ = -1;
    // Checking the row of a file whose setup the keyboard does not hold loads it.
    if (IsProfileIndex(current) && current < list_->GetItemCount() &&
        model::ProfileRowActive(listing, current, current,
                                services_.context.session().WorkingFile())) {
        list_->SetItemChecked(current, true);
        confirmedCheck_ = current;
    }
    settingChecks_ = false;
    checkTouched_ = false;
    SetChanged(false);
}

void CQuorvane_DlgProfile::ShowRow(int row, const std::filesystem::path& file) {
    QString name = Shown(model::ProfileRowName(file));
    // A file that went away or was damaged since it was listed says so; the working file is
    // the program's own and stands for what the keyboard holds.
    if (!model::SameProfileFile(file, WorkingFile())) {
        const std::string_view mark = model::ProfileStateMark(model::CheckProfileFile(file));
        if (!mark.empty()) {
            name += QLatin1Char(' ') + Text(mark);
        }
    }
    list_->SetItemText(row, kColumnName, name);
    list_->SetItemText(row, kColumnPath, Shown(model::ProfileRowFolder(file)));
    list_->SetItemData(row, PathData(file));
    // The column is narrow: the whole path shows when the pointer rests on it.
    if (QTableWidgetItem* path = list_->item(row, kColumnPath)) {
        path->setToolTip(Shown(file.string()));
    }
}

std::vector<std::filesystem::path> CQuorvane_DlgProfile::Rows() const {
    std::vector<std::filesystem::path> rows;
    for (int row = 0; row < list_->GetItemCount(); ++row) {
        rows.emplace_back(list_->GetItemData(row).toByteArray().toStdString());
    }
    return rows;
}

void CQuorvane_DlgProfile::SetChanged(bool changed) {
    changed_ = changed ? 1 : 0;
    if (QWidget* apply = Control(kIdApply)) {
        apply->setEnabled(changed);
    }
}

void CQuorvane_DlgProfile::MarkActiveRow(int profile) {
    settingChecks_ = true;
    const bool listed = profile >= 0 && profile < list_->GetItemCount();
    for (int row = 0; row < list_->GetItemCount(); ++row) {
        list_->SetItemChecked(row, listed && row == profile);
    }
    settingChecks_ = false;
    confirmedCheck_ = listed ? profile : -1;
    checkTouched_ = false;
    SetChanged(false);
}

void CQuorvane_DlgProfile::OnCheckChanged(int row, bool checked) {
    if (settingChecks_) {
        return;
    }
    if (!checked) {
        // A row cleared because another was checked is settled by that row's call; only a
        // check taken away with nothing else checked is a change of its own.
        if (list_->GetFirstCheckedItem() < 0) {
            confirmedCheck_ = -1;
            checkTouched_ = true;
            SetChanged(true);
        }
        return;
    }
    if (!IsProfileIndex(row)) {
        // The keyboard has no profile for this row: writing its index would leave the keyboard
        // with a profile the configurator cannot show.
        settingChecks_ = true;
        list_->SetItemChecked(row, false);
        if (confirmedCheck_ >= 0 && confirmedCheck_ < list_->GetItemCount()) {
            list_->SetItemChecked(confirmedCheck_, true);
        }
        settingChecks_ = false;
        ShowText("PROFILE_ROW_NOT_ONBOARD");
        return;
    }
    confirmedCheck_ = row;
    checkTouched_ = true;
    SetChanged(true);
}

bool CQuorvane_DlgProfile::ListFull() {
    if (list_->GetItemCount() < model::kMaxProfileRows) {
        return false;
    }
    ShowText("PROFILE_LIST_FULL", std::to_string(model::kMaxProfileRows));
    return true;
}

void CQuorvane_DlgProfile::AddRow(const std::filesystem::path& file) {
    if (const std::optional<int> listed = model::RowOfProfileFile(Rows(), file)) {
        ShowRow(*listed, file);
        list_->SelectItem(*listed);
        return;  // one row per file
    }
    const int row = list_->AppendItem(QString());
    ShowRow(row, file);
    list_->SelectItem(row);
}

void CQuorvane_DlgProfile::OfferPerUserFolder() {
    // The file dialogs start in the per-user folder; without it the user still picks any
    // folder.
    ApplicationContext& context = services_.context;
    if (Status folder = EnsurePerUserFolder(context.perUser, context.paths.userModeTemplate);
        !folder) {
        context.log.Warn("profile manager: " + folder.error().message);
    }
}

void CQuorvane_DlgProfile::AddNewProfile() {
    if (ListFull()) {
        return;
    }
    ApplicationContext& context = services_.context;
    OfferPerUserFolder();
    // The language text brings its own separator.
    const QString initial = Shown(context.perUser.folder.string()) + Text("PROFILE_NEW");
    const QString chosen = prompter_.SaveFile(ProfileFileFilter(), QStringLiteral("fwc"), initial);
    if (chosen.isEmpty()) {
        return;
    }
    const std::filesystem::path file = chosen.toStdString();
    if (Status listable = model::ListableProfilePath(file); !listable) {
        ShowError(listable.error());
        return;
    }
    // The file whose setup the keyboard holds gets that setup back at the next switch; a new
    // default profile over it would be undone then.
    const model::ProfileListing listing =
        model::ReadProfileListing(context.appProfile, context.perUser);
    if (listing.loaded && model::SameProfileFile(*listing.loaded, file)) {
        ShowError(Error{"the file holds the keyboard's setup", ErrorCode::kRefused,
                        "PROFILE_FILE_IN_USE", file.string()});
        return;
    }
    if (Status made = model::CreateDefaultProfileFile(file, WorkingFile()); !made) {
        context.log.Warn("profile manager: " + made.error().message);
        ShowError(made.error());
        return;
    }
    AddRow(file);
    SetChanged(true);
}

void CQuorvane_DlgProfile::LoadProfile() {
    if (ListFull()) {
        return;
    }
    ApplicationContext& context = services_.context;
    OfferPerUserFolder();
    const QString initial = Shown((context.perUser.folder / "*.fwc").string());
    const QString chosen = prompter_.OpenFile(ProfileFileFilter(), initial);
    if (chosen.isEmpty()) {
        return;
    }
    const std::filesystem::path file = chosen.toStdString();
    if (Status listable = model::ListableProfilePath(file); !listable) {
        ShowError(listable.error());
        return;
    }
    // A file that cannot become a setup never joins the list.
    if (Status usable = model::UsableProfileFile(file); !usable) {
        ShowError(usable.error());
        return;
    }
    AddRow(file);
    SetChanged(true);
}

bool CQuorvane_DlgProfile::InUse(int row) const {
    ApplicationContext& context = services_.context;
    const int current = context.keyboardOpen() ? context.session().CachedProfile() : -1;
    const model::ProfileListing listing =
        model::ReadProfileListing(context.appProfile, context.perUser);
    return model::ProfileRowInUse(Rows()[static_cast<std::size_t>(row)], row, current,
                                  listing.loaded);
}

void CQuorvane_DlgProfile::DeleteRow() {
    const int row = list_->GetFirstSelectedItem();
    if (row < 0) {
        return;
    }
    if (InUse(row)) {
        const std::string name = model::ProfileRowName(Rows()[static_cast<std::size_t>(row)]);
        const std::string question =
            FormatText(services_.context.Text("PROFILE_DELETE_ACTIVE_PROMPT"), name);
        if (!prompter_.YesNo(QString::fromStdString(question))) {
            return;
        }
    }
    settingChecks_ = true;
    list_->DeleteItem(row);
    settingChecks_ = false;
    if (confirmedCheck_ == row) {
        confirmedCheck_ = -1;
    } else if (confirmedCheck_ > row) {
        --confirmedCheck_;
    }
    list_->SelectItem(std::min(row, list_->GetItemCount() - 1));
    SetChanged(true);
}

bool CQuorvane_DlgProfile::ApplyChanges() {
    if (applying_) {
        return false;  // a switch of this Apply is still on its way
    }
    const int checked = list_->GetFirstCheckedItem();
    if (checked >= kProfileCount) {
        ShowText("PROFILE_ROW_NOT_ONBOARD");
        return false;
    }
    ApplicationContext& context = services_.context;
    const std::vector<std::filesystem::path> rows = Rows();
    if (Status saved = model::WriteProfileRows(context.appProfile, rows); !saved) {
        context.log.Warn("profile manager: " + saved.error().message);
        ShowText("PROFILE_LIST_NOT_SAVED", context.appProfile.file().string());
        return false;
    }
    // A file taken out of the list is no longer the user's profile: its setup is not written
    // back into it any more.
    const model::ProfileListing listing =
        model::ReadProfileListing(context.appProfile, context.perUser);
    if (listing.loaded && !model::RowOfProfileFile(rows, *listing.loaded)) {
        if (Status forgotten = model::WriteLoadedProfileFile(context.appProfile, std::nullopt);
            !forgotten) {
            context.log.Warn("profile manager: " + forgotten.error().message);
        }
    }
    const bool select = checkTouched_ && checked >= 0;
    // Cleared first: the switch asks about unapplied changes, and these are applied now.
    SetChanged(false);
    checkTouched_ = false;
    if (services_.listSaved) {
        services_.listSaved();
    }
    if (select && services_.selectRow) {
        // The switch may take a while (a setup's upload): the list stays as it is meanwhile.
        applying_ = true;
        setEnabled(false);
        const bool switched = services_.selectRow(checked);
        setEnabled(true);
        applying_ = false;
        if (!switched) {
            // Refused or not taken by the keyboard: the choice stays for another try, and the
            // rows show what became of their files.
            const std::vector<std::filesystem::path> shown = Rows();
            for (int row = 0; row < list_->GetItemCount(); ++row) {
                ShowRow(row, shown[static_cast<std::size_t>(row)]);
            }
            checkTouched_ = true;
            SetChanged(true);
            return false;
        }
    }
    FillProfileList(false);
    return true;
}

QString CQuorvane_DlgProfile::Text(std::string_view key) const {
    return QString::fromStdString(services_.context.Text(key));
}

void CQuorvane_DlgProfile::ShowText(std::string_view key, std::string_view argument) {
    services_.context.log.Write("message-box " + std::string(key));
    prompter_.Message(QString::fromStdString(FormatText(services_.context.Text(key), argument)),
                      QString());
}

void CQuorvane_DlgProfile::ShowError(const Error& error) {
    if (!error.languageKey.empty()) {
        ShowText(error.languageKey, error.argument);
        return;
    }
    services_.context.log.Write("message-box " + error.message);
    prompter_.Message(QString::fromStdString(error.message), QString());
}

}  // namespace q804
