#pragma once

// CQuorvane_DlgProfile: the profile manager. It lists the profile files that stand for the
// keyboard's three on-board profiles (row r is profile r + 1), lets the user add a new
// default profile file, add an existing one and remove rows, and mark one of the first three
// rows as the keyboard's profile. Apply (or OK) saves the list and, when the user marked
// another row, switches to it as the profile menu does (model/profile_list.h says what a row
// brings along).
//
// One instance lives as long as the main window and is run modally on demand; its rows are
// read again at every opening, so what was not applied is forgotten on Cancel. What the main
// window calls:
//   Run()                   the profile button (1005)
//   CloseIfOpen()           when the keyboard goes away and at quit
//   IsChanged()             a profile switch asks first while the list has unapplied changes
//   MarkActiveRow(profile)  after a profile switch made while the dialog is open

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/app_context.h"
#include "ui/main/prompter.h"
#include "ui/skin/paint_hook.h"
#include "ui/skin/skin_dialog.h"
#include "ui/skin/skin_image.h"

namespace q804 {

class CPngButton;
class CReportCtrl;

// What the profile manager needs from the application and the main window.
struct ProfileDialogServices {
    ApplicationContext& context;
    PaintHookRegistry& paintHooks;
    // Message boxes and file dialogs; the desktop's, over this dialog, when null.
    Prompter* prompter = nullptr;
    // The main window's switch to the profile of a row, with its questions and the setup the
    // row's file brings; false when it was refused or did not reach the keyboard.
    std::function<bool(int row)> selectRow = nullptr;
    // The list was saved: the profile menu follows it.
    std::function<void()> listSaved = nullptr;
    std::function<void()> openHelp = nullptr;
};

class CQuorvane_DlgProfile : public CBaseDialog {
    Q_OBJECT

  public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdList = 1007;
    static constexpr int kIdLoad = 1008;
    static constexpr int kIdAdd = 1010;
    static constexpr int kIdDelete = 1011;
    static constexpr int kIdApply = 1012;
    static constexpr int kIdHidden = 1013;
    // Columns of the list.
    static constexpr int kColumnActive = 0;
    static constexpr int kColumnName = 1;
    static constexpr int kColumnPath = 2;

    CQuorvane_DlgProfile(ProfileDialogServices services, QWidget* parent = nullptr);
    ~CQuorvane_DlgProfile() override;

    // Runs the dialog modally; -1 without showing anything while it is open already or when
    // its skin cannot be loaded, else the dialog's result (1 OK, 2 Cancel).
    int Run();
    // Run's set-up up to showing; false when nothing may be shown (tests show it themselves).
    bool PrepareOpen();
    // Closes the dialog as Cancel does when it is open.
    void CloseIfOpen();

    bool IsChanged() const { return changed_ != 0; }
    int OpenCount() const { return openCount_; }
    // Checks the row of the profile (none for -1) and forgets the unapplied changes' mark.
    void MarkActiveRow(int profile);
    // The rows of the saved list, the current profile's row checked; Apply disabled.
    void FillProfileList(bool initial);
    // Apply (1012): saves the list and switches to a row the user checked. False when
    // something was refused; the dialog then keeps its changes.
    bool ApplyChanges();
    void Relabel(int languageIndex);

    // The paths of the rows, in order.
    std::vector<std::filesystem::path> Rows() const;
    CReportCtrl& List() const { return *list_; }
    QWidget* Control(int id) const;

  protected:
    void done(int result) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildControls();
    CPngButton* NewButton(int id);
    // An error names the first picture that cannot be used.
    Status PlaceControls();
    void OfferPerUserFolder();
    void AddNewProfile();
    void LoadProfile();
    void DeleteRow();
    void OnCheckChanged(int row, bool checked);
    // Appends a row for the file, or selects the row that lists it already.
    void AddRow(const std::filesystem::path& file);
    void ShowRow(int row, const std::filesystem::path& file);
    void SetChanged(bool changed);
    bool ListFull();
    bool InUse(int row) const;
    void ShowText(std::string_view key, std::string_view argument = {});
    void ShowError(const Error& error);
    QString Text(std::string_view key) const;
    std::filesystem::path WorkingFile() const;

    ProfileDialogServices services_;
    std::unique_ptr<Prompter> ownPrompter_;
    Prompter& prompter_;
    std::map<int, QWidget*> controls_;
    CReportCtrl* list_ = nullptr;
    bool imagesLoaded_ = false;
    ImageSet images_;

    int changed_ = 0;
    int openCount_ = 0;
    // The row checked before the last click: a click that is refused goes back to it.
    int confirmedCheck_ = -1;
    // The user changed the check since the list was filled: Apply switches to it.
    bool checkTouched_ = false;
    // Check changes the dialog makes itself are no user's choice.
    bool settingChecks_ = false;
    bool applying_ = false;
};

}  // namespace q804
