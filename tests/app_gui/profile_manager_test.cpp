// The profile manager and the profile menu on the simulated keyboard, offscreen: rows added,
// loaded, deleted and checked, the list in the settings, files that went away or were
// damaged, and named setups that land on the keyboard when chosen from the menu.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QtTest/QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "model/profile_file.h"
#include "model/profile_list.h"
#include "model/profiles.h"
#include "tests/app_gui/window_rig.h"
#include "tests/support/arranged_store.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/profile_dialog.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"
#include "ui/skin/skin_menu.h"

namespace q804::testing {
namespace {

namespace fs = std::filesystem;
using Dlg = CQuorvaneDlg;
using Manager = CQuorvane_DlgProfile;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

class ProfileManager : public ::testing::Test {
  protected:
    explicit ProfileManager(const RigOptions& options = RigOptions::StartHidden()) : rig(options) {}

    void SetUp() override {
        rig.Init();
        ASSERT_TRUE(rig.WaitReady());
        fs::create_directories(setups);
    }

    Manager& Dialog() { return rig.window->ProfileManager(); }
    void Open() {
        ASSERT_TRUE(Dialog().PrepareOpen());
        Dialog().show();
    }
    void Click(int id) { static_cast<QAbstractButton*>(Dialog().Control(id))->click(); }
    CReportCtrl& List() { return Dialog().List(); }
    QStringList Names() {
        QStringList names;
        for (int row = 0; row < List().GetItemCount(); ++row) {
            names.push_back(List().GetItemText(row, Manager::kColumnName));
        }
        return names;
    }
    bool ApplyEnabled() { return Dialog().Control(Manager::kIdApply)->isEnabled(); }

    // The user adds a new default profile file, or an existing one, named in the file dialog.
    void Add(const fs::path& file) {
        rig.prompter.fileToSave = Q(file.string());
        Click(Manager::kIdAdd);
    }
    void Load(const fs::path& file) {
        rig.prompter.fileToOpen = Q(file.string());
        Click(Manager::kIdLoad);
    }
    void Delete(int row) {
        List().SelectItem(row);
        Click(Manager::kIdDelete);
    }

    std::string Setting(const std::string& name) {
        return rig.context->appProfile.GetAppProfileString("PROFILES", name, "<none>");
    }
    QString Message(const char* key, const fs::path& file) {
        return Q(FormatText(rig.context->Text(key), file.string()));
    }
    int KeyboardProfile() { return rig.keyboard->Memory().CurrentProfile(); }
    // Chooses an item of the profile menu as it shows after button 1009.
    void ChooseFromMenu(int row) {
        rig.window->Button(Dlg::kIdDynamicMenu)->click();
        QAction* item =
            FindMenuCommand(rig.window->ProfileMenu(), Dlg::kCmdDefaultProfile + 1 + row);
        ASSERT_NE(item, nullptr);
        item->trigger();
        rig.window->ProfileMenu().hide();
        ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->Busy(); }));
    }
    std::vector<std::uint8_t> StoreBytes() {
        auto lock = rig.context->session().store().working.Lock();
        const auto bytes = rig.context->session().store().working.image()->bytes();
        return {bytes.begin(), bytes.end()};
    }

    WindowRig rig;
    fs::path setups = rig.dir / "setups";
    fs::path working = model::ProfileFilePath(rig.context->perUser, 0);
};

// A file listed for the keyboard's current profile whose setup was never loaded is not the
// active one: neither the menu nor the manager marks it until it is chosen.
TEST_F(ProfileManager, OnlyARowWhoseSetupTheKeyboardHoldsIsMarkedActive) {
    const fs::path game = setups / "Game.fwc";
    ASSERT_TRUE(rig.context->session().Backup(game));
    const std::vector<fs::path> rows{working, game, working};
    ASSERT_TRUE(model::WriteProfileRows(rig.context->appProfile, rows));
    ASSERT_TRUE(rig.context->session().SetCurrentProfile(1));
    auto checked = [&](int row) {
        rig.window->Button(Dlg::kIdDynamicMenu)->click();
        QAction* item =
            FindMenuCommand(rig.window->ProfileMenu(), Dlg::kCmdDefaultProfile + 1 + row);
        rig.window->ProfileMenu().hide();
        return item != nullptr && item->isChecked();
    };
    EXPECT_FALSE(checked(1));
    EXPECT_TRUE(checked(-1));  // the keyboard's own setup
    Open();
    EXPECT_EQ(List().GetFirstCheckedItem(), -1);
    Click(Manager::kIdCancel);

    ChooseFromMenu(1);  // Game's setup goes to the keyboard
    EXPECT_EQ(KeyboardProfile(), 1);
    EXPECT_TRUE(checked(1));
    Open();
    EXPECT_EQ(List().GetFirstCheckedItem(), 1);
}

class ProfileManagerWithoutKeyboard : public ProfileManager {
  protected:
    ProfileManagerWithoutKeyboard() : ProfileManager(RigOptions::Unplugged()) {}
};

TEST_F(ProfileManagerWithoutKeyboard, ShowsTheThreeRowsWithNoneChecked) {
    Open();
    EXPECT_EQ(Names(), QStringList({"$Profile0", "$Profile0", "$Profile0"}));
    EXPECT_EQ(List().GetFirstCheckedItem(), -1);
    EXPECT_FALSE(ApplyEnabled());
}

// The working file's internal name never reaches the menu or the button that shows it.
TEST_F(ProfileManager, TheMenuNamesTheWorkingFilesRowsAfterTheKeyboardsProfiles) {
    rig.window->Button(Dlg::kIdDynamicMenu)->click();
    QStringList items;
    for (int row = 0; row < 3; ++row) {
        QAction* item =
            FindMenuCommand(rig.window->ProfileMenu(), Dlg::kCmdDefaultProfile + 1 + row);
        ASSERT_NE(item, nullptr);
        items.push_back(item->text());
    }
    rig.window->ProfileMenu().hide();
    EXPECT_EQ(items,
              QStringList({rig.Text("PROFILE_1"), rig.Text("PROFILE_2"), rig.Text("PROFILE_3")}));
    EXPECT_TRUE(rig.window->Button(Dlg::kIdDynamicMenu)->text().startsWith(rig.Text("PROFILE_1")));
    EXPECT_FALSE(rig.window->Button(Dlg::kIdDynamicMenu)->text().contains("$Profile0"));
}

TEST_F(ProfileManager, OpensOnceWithTheCurrentProfileCheckedAndCancelForgetsTheChanges) {
    Open();
    EXPECT_EQ(Names(), QStringList({"$Profile0", "$Profile0", "$Profile0"}));
    EXPECT_EQ(List().GetItemText(0, Manager::kColumnPath), Q(model::ProfileRowFolder(working)));
    EXPECT_EQ(List().GetFirstCheckedItem(), 0);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Dialog().OpenCount(), 1);
    // A second opening while it is on screen shows nothing.
    EXPECT_FALSE(Dialog().PrepareOpen());
    EXPECT_EQ(Dialog().Run(), -1);
    EXPECT_EQ(Dialog().OpenCount(), 1);

    List().SetItemChecked(1, true);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_TRUE(Dialog().IsChanged());
    EXPECT_EQ(List().GetFirstCheckedItem(), 1);
    Click(Manager::kIdCancel);
    EXPECT_EQ(Dialog().OpenCount(), 0);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Setting("PROFILE00"), "<none>");
    EXPECT_EQ(KeyboardProfile(), 0);

    Open();
    EXPECT_EQ(List().GetFirstCheckedItem(), 0);
    // Quit and a removal close it as Cancel does.
    rig.window->CloseEditors();
    EXPECT_EQ(Dialog().OpenCount(), 0);
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(ProfileManager, AddWritesANewDefaultFileAndApplyKeepsTheListInTheSettings) {
    Open();
    const fs::path work = setups / "Work.fwc";
    Add(work);
    EXPECT_EQ(rig.prompter.initialPaths.back(),
              Q(rig.context->perUser.folder.string()) + rig.Text("PROFILE_NEW"));
    EXPECT_EQ(model::ValidateProfileFile(work), model::kProfileValid);
    EXPECT_EQ(fs::file_size(work), model::kStoreImageSize);
    EXPECT_EQ(Names().back(), "Work");
    EXPECT_EQ(List().GetFirstSelectedItem(), 3);
    EXPECT_TRUE(ApplyEnabled());

    // A folder that does not exist: said, and no row.
    const fs::path nowhere = rig.dir / "no-such-folder" / "Game.fwc";
    Add(nowhere);
    EXPECT_TRUE(rig.prompter.HasMessage(Message("PROFILE_NEW_FAILED", nowhere)));
    EXPECT_EQ(List().GetItemCount(), 4);
    // The same file again: its row, not a second one.
    Add(work);
    EXPECT_EQ(List().GetItemCount(), 4);

    Click(Manager::kIdApply);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Setting("PROFILE00"), "4");
    EXPECT_EQ(Setting("PROFILE01"), working.string());  // the real path, no ".fwc" added
    EXPECT_EQ(Setting("PROFILE04"), work.string());
    EXPECT_EQ(KeyboardProfile(), 0);
    // The menu lists the new file too, but it stands for no profile of the keyboard.
    QAction* item = FindMenuCommand(rig.window->ProfileMenu(), Dlg::kCmdDefaultProfile + 4);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Work");
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(ProfileManager, AListThatCannotBeSavedIsSaidAndTheDialogKeepsItsChanges) {
    Open();
    Add(setups / "Work.fwc");
    // The settings' folder is a file now: nothing can be written there.
    fs::remove_all(rig.dir / "config" / "Quorvane_Palimar");
    rig.dir.Write("config/Quorvane_Palimar", "not a folder");
    rig.prompter.messages.clear();
    Click(Manager::kIdOk);
    EXPECT_EQ(rig.prompter.messages,
              QStringList{Message("PROFILE_LIST_NOT_SAVED", rig.context->appProfile.file())});
    EXPECT_EQ(Dialog().OpenCount(), 1);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(List().GetItemCount(), 4);
}

TEST_F(ProfileManager, LoadRefusesFilesThatCannotBeSetupsAndTouchesNothing) {
    Open();
    const std::vector<std::uint8_t> store = StoreBytes();
    const auto memory = rig.keyboard->Memory();
    const struct {
        const char* what;
        fs::path file;
        const char* key;
    } cases[] = {
        {"damaged", rig.dir.Write("setups/Broken.fwc", std::string(40000, 'x')),
         "PROFILE_FORMAT_ERROR"},
        {"cut short", rig.dir.Write("setups/Short.fwc", "fwc"), "PROFILE_FORMAT_ERROR"},
        {"missing", setups / "Gone.fwc", "PROFILE_FILE_MISSING"},
        {"a folder", setups, "PROFILE_FILE_UNREADABLE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.file);
        EXPECT_TRUE(rig.prompter.HasMessage(Message(c.key, c.file)));
        EXPECT_EQ(List().GetItemCount(), 3);
    }
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(StoreBytes(), store);
    EXPECT_EQ(rig.keyboard->Memory(), memory);
    EXPECT_EQ(rig.prompter.initialPaths.back(),
              Q((rig.context->perUser.folder / "*.fwc").string()));

    rig.prompter.fileToSave = Q((setups / "Good.fwc").string());
    ASSERT_TRUE(rig.context->session().Backup(setups / "Good.fwc"));
    Load(setups / "Good.fwc");
    EXPECT_EQ(Names().back(), "Good");
    EXPECT_EQ(StoreBytes(), store);  // listed, not loaded
}

TEST_F(ProfileManager, AFileRenamedOnDiskShowsAsMissingAndComesBackUnderItsNewName) {
    Open();
    const fs::path work = setups / "Work.fwc";
    Add(work);
    Delete(2);
    Delete(1);
    List().SetItemChecked(1, true);  // Work is now the second profile's file
    ASSERT_TRUE(Dialog().ApplyChanges());
    EXPECT_EQ(KeyboardProfile(), 1);
    EXPECT_EQ(Setting("LoadedFile"), work.string());
    Click(Manager::kIdCancel);

    const fs::path office = setups / "Office.fwc";
    fs::rename(work, office);
    rig.window->Button(Dlg::kIdDynamicMenu)->click();
    rig.window->ProfileMenu().hide();
    QAction* item = FindMenuCommand(rig.window->ProfileMenu(), Dlg::kCmdDefaultProfile + 2);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Work " + rig.Text("PROFILE_MARK_MISSING"));
    EXPECT_FALSE(item->isEnabled());

    Open();
    EXPECT_EQ(Names(), QStringList({"$Profile0", "Work " + rig.Text("PROFILE_MARK_MISSING")}));
    // Chosen all the same (profile 1 first, so that Work would have to be loaded again).
    rig.window->OnCommand(Dlg::kCmdDefaultProfile + 1);
    EXPECT_EQ(KeyboardProfile(), 0);
    rig.prompter.messages.clear();
    rig.window->OnCommand(Dlg::kCmdDefaultProfile + 2);
    EXPECT_TRUE(rig.prompter.HasMessage(Message("PROFILE_FILE_MISSING", work)));
    EXPECT_EQ(KeyboardProfile(), 0);
    EXPECT_FALSE(fs::exists(work));  // nothing was written in its place

    rig.prompter.yesNoAnswer = true;
    Delete(1);
    Load(office);
    EXPECT_EQ(Names(), QStringList({"$Profile0", "Office"}));
    List().SetItemChecked(1, true);
    ASSERT_TRUE(Dialog().ApplyChanges());
    EXPECT_EQ(KeyboardProfile(), 1);
    EXPECT_EQ(Setting("PROFILE02"), office.string());
}

TEST_F(ProfileManager, DeletingTheRowInUseAsksFirst) {
    Open();
    rig.prompter.yesNoAnswer = false;
    Delete(0);
    const QString question =
        Q(FormatText(rig.context->Text("PROFILE_DELETE_ACTIVE_PROMPT"), "$Profile0"));
    EXPECT_TRUE(rig.prompter.HasMessage(question));
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_FALSE(ApplyEnabled());

    rig.prompter.messages.clear();
    Delete(2);  // not in use: no question
    EXPECT_TRUE(rig.prompter.messages.isEmpty());
    EXPECT_EQ(List().GetItemCount(), 2);

    rig.prompter.yesNoAnswer = true;
    Delete(0);
    EXPECT_TRUE(rig.prompter.HasMessage(question));
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(List().GetFirstCheckedItem(), -1);
    ASSERT_TRUE(Dialog().ApplyChanges());
    EXPECT_EQ(Setting("PROFILE00"), "1");
    EXPECT_EQ(KeyboardProfile(), 0);  // nothing checked: the keyboard keeps its profile
}

TEST_F(ProfileManager, ACheckedRowPastTheKeyboardsThreeProfilesIsRefused) {
    Open();
    const fs::path extra = setups / "Extra.fwc";
    Add(extra);
    List().SetItemChecked(3, true);
    EXPECT_TRUE(rig.prompter.HasMessage(rig.Text("PROFILE_ROW_NOT_ONBOARD")));
    EXPECT_FALSE(List().IsItemChecked(3));
    EXPECT_EQ(List().GetFirstCheckedItem(), 0);  // the check it had
    ASSERT_TRUE(Dialog().ApplyChanges());
    EXPECT_EQ(KeyboardProfile(), 0);
    EXPECT_EQ(Setting("LoadedFile"), "<none>");
    // From nothing checked as well.
    List().SetItemChecked(0, false);
    List().SetItemChecked(3, true);
    EXPECT_EQ(List().GetFirstCheckedItem(), -1);
}

TEST_F(ProfileManager, ApplyAfterAProfileSwitchKeepsTheProfileSwitchedTo) {
    Open();
    EXPECT_EQ(List().GetFirstCheckedItem(), 0);
    rig.window->OnCommand(Dlg::kCmdDefaultProfile + 3);  // the menu, while the dialog is open
    EXPECT_EQ(KeyboardProfile(), 2);
    EXPECT_EQ(List().GetFirstCheckedItem(), 2);
    EXPECT_FALSE(Dialog().IsChanged());
    Click(Manager::kIdOk);
    EXPECT_EQ(Dialog().OpenCount(), 0);
    EXPECT_EQ(KeyboardProfile(), 2);
    EXPECT_EQ(Setting("PROFILE00"), "3");

    // With the dialog's own change unapplied, a switch asks first and leaves the change.
    Open();
    List().SetItemChecked(1, true);
    rig.prompter.yesNoAnswer = false;
    rig.window->OnCommand(Dlg::kCmdDefaultProfile + 1);
    EXPECT_TRUE(rig.prompter.HasMessage(rig.Text("PROFILE_SELECT_PROMPT")));
    EXPECT_EQ(KeyboardProfile(), 0);
    EXPECT_EQ(List().GetFirstCheckedItem(), 1);
    ASSERT_TRUE(Dialog().ApplyChanges());
    EXPECT_EQ(KeyboardProfile(), 1);
}

// The profile 1 entry of a key, disabled.
void DisableKey(WindowRig& rig, int profile, int slot) {
    model::AssignmentEntry disabled;
    disabled.type = static_cast<std::uint16_t>(model::AssignmentType::kDisabled);
    auto lock = rig.context->session().store().working.Lock();
    testing::ArrangedStore(rig.context->session()).working.SetEntry(profile, slot, disabled);
}

// A new user keeps three setups as files, "Work", "Game" and "Stream", and switches between
// them from the profile menu; each lands on the keyboard as it was left.
TEST_F(ProfileManager, ThreeNamedSetupsSwitchedFromTheProfileMenuEachLandOnTheKeyboard) {
    Open();
    rig.prompter.yesNoAnswer = true;  // the working file's rows go, the one in use after asking
    for (int row = 2; row >= 0; --row) {
        Delete(row);
    }
    const std::vector<std::string> names = {"Work", "Game", "Stream"};
    for (const std::string& name : names) {
        Add(setups / (name + ".fwc"));
    }
    EXPECT_EQ(Names(), QStringList({"Work", "Game", "Stream"}));
    List().SetItemChecked(0, true);
    Click(Manager::kIdOk);
    ASSERT_EQ(Dialog().OpenCount(), 0);
    EXPECT_EQ(KeyboardProfile(), 0);
    EXPECT_EQ(Setting("LoadedFile"), (setups / "Work.fwc").string());

    // The menu as button 1009 shows it, and the button says which setup is on.
    rig.window->Button(Dlg::kIdDynamicMenu)->click();
    QStringList items;
    for (QAction* action : rig.window->ProfileMenu().actions()) {
        items.push_back(action->isSeparator() ? "-" : action->text());
    }
    rig.window->ProfileMenu().hide();
    EXPECT_EQ(items,
              QStringList({rig.Text("DEFAULT_PROFILE_NAME"), "-", "Work", "Game", "Stream"}));
    EXPECT_TRUE(
        FindMenuCommand(rig.window->ProfileMenu(), Dlg::kCmdDefaultProfile + 1)->isChecked());
    EXPECT_FALSE(rig.window->Button(Dlg::kIdDynamicMenu)->isHidden());
    EXPECT_TRUE(rig.window->Button(Dlg::kIdDynamicMenu)->text().startsWith("Work"));

    // Each setup gets a key of its own profile disabled and applied.
    const int keySlots[] = {0x1E, 0x1F, 0x20};  // A, S, D
    std::vector<device::sim::KeyboardMemory> landed;
    for (int setup = 0; setup < 3; ++setup) {
        if (setup > 0) {
            ChooseFromMenu(setup);
        }
        ASSERT_EQ(KeyboardProfile(), setup);
        DisableKey(rig, setup, keySlots[setup]);
        rig.window->MarkChanged();
        ASSERT_TRUE(rig.ApplyAndWait());
        landed.push_back(rig.keyboard->Memory());
    }
    for (int setup : {0, 2, 1, 0, 1, 2}) {
        SCOPED_TRACE(names[static_cast<std::size_t>(setup)]);
        ChooseFromMenu(setup);
        EXPECT_EQ(KeyboardProfile(), setup);
        EXPECT_EQ(rig.keyboard->Memory().keyTables,
                  landed[static_cast<std::size_t>(setup)].keyTables);
        EXPECT_EQ(rig.keyboard->Memory().macroArea,
                  landed[static_cast<std::size_t>(setup)].macroArea);
        EXPECT_TRUE(rig.window->Button(KeyboardView::kIdProfile1 + setup)->IsCheckedLook());
        EXPECT_FALSE(rig.window->ApplyPending());
    }
    EXPECT_TRUE(rig.prompter.messages.filter(rig.Text("PROFILE_ROW_NOT_ONBOARD")).isEmpty());
    // The files hold their setups: Work's key A is disabled in its first profile only.
    auto work = model::ReadStoreFile(setups / "Work.fwc");
    ASSERT_TRUE(work);
    EXPECT_EQ(work.value().image.Entry(model::EntryNumber(0, 0x1E)).kind(),
              model::AssignmentType::kDisabled);
    EXPECT_EQ(work.value().image.Entry(model::EntryNumber(1, 0x1F)).kind(),
              model::AssignmentType::kDefault);
}

}  // namespace
}  // namespace q804::testing
