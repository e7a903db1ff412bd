/*
 * Drives the main window through WindowRig, which joins it to a simulated keyboard, a fake tray, a
 * prompter and a launcher, and records exits, opened URLs and messages. Each case builds a rig,
 * calls Init, and then waits with WaitReady or WaitFor, both of which keep events running. It then
 * acts through tray commands, OnCommand, shell messages or the simulated keyboard, and checks the
 * tray icon, window visibility, prompts, files on disk and keyboard memory. Edits to the working
 * store are made under the store's lock through ArrangedStore, and MarkChanged then tells the
 * window that a change is pending. The firmware gate is parameterised over version, prompt answer
 * and whether an updater is present.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <QtTest/QTest>
#include <thread>

#include "device/sim/keyboard_memory.h"
#include "model/profile_file.h"
#include "model/profiles.h"
#include "session/keyboard_owner.h"
#include "shell/firmware_gate.h"
#include "shell/shell_messages.h"
#include "tests/app_gui/window_rig.h"
#include "tests/support/arranged_store.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/composite_layout.h"
#include "ui/main/about_box.h"
#include "ui/main/busy_indicator.h"
#include "ui/main/keyboard_view.h"

namespace q804::testing {
namespace {

using Dlg = CQuorvaneDlg;

// Profile 0's entry of the A key.
model::AssignmentEntry EntryOfA(ApplicationContext& context) {
    // The entry is copied out while the working store's lock is held; the lock is released only
    // when the function returns.
    auto lock = context.session().store().working.Lock();
    return context.session().store().working.EntryAt(0, kKeyASlot);
}

// Puts a default entry with only its type set to kDisabled into profile 0's A slot; callers follow
// it with MarkChanged so that the window counts it as pending.
void DisableKeyA(WindowRig& rig) {
    model::AssignmentEntry disabled;
    disabled.type = static_cast<std::uint16_t>(model::AssignmentType::kDisabled);
    auto lock = rig.context->session().store().working.Lock();
    testing::ArrangedStore(rig.context->session()).working.SetEntry(0, kKeyASlot, disabled);
}

TEST(MainWindowPresence, NoKeyboardAtStartStaysHiddenAndSaysSoOnOpen) {
    // The simulated keyboard is absent at start-up.
    WindowRig rig(RigOptions::Unplugged());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_TRUE(rig.tray.shown);
    // With no keyboard, the program stays in the tray with the no-keyboard icon.
    EXPECT_EQ(rig.tray.Icon(), shell::kIconNoKeyboard);
    EXPECT_EQ(rig.tray.tooltip, rig.Text("KEYBOARD_TRAY_DESC"));
    // Open is refused with a prompt rather than showing the window.
    rig.tray.Choose(Dlg::kCmdOpen);
    EXPECT_TRUE(rig.prompter.HasMessage(rig.Text("MAIN_NO_DEVICE_PROMPT")));
    EXPECT_FALSE(rig.window->isVisible());
    // Plugged in later: the icon follows, the window does not open by itself.
    rig.keyboard->Plug();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.tray.Icon() == shell::kIconKeyboard; }));
    // The short pause gives the window time to open on its own, so the check that follows has
    // meaning.
    QTest::qWait(100);
    EXPECT_FALSE(rig.window->isVisible());
    rig.tray.Choose(Dlg::kCmdOpen);
    EXPECT_TRUE(rig.window->isVisible());
}

// Started while q804ctl holds the keyboard: the window says the keyboard is busy, sends
// nothing to it, and takes it as soon as q804ctl lets it go.
TEST(MainWindowPresence, AKeyboardAnotherProgramHoldsIsTakenOnceLetGo) {
    TempDir files;
    const std::filesystem::path state = files / "kb.state";
    // A factory memory is saved to a state file that both the rig's keyboard and the lock file
    // name; its text is kept to show later that nothing was written while the keyboard was held.
    auto memory = device::sim::MakeFactoryMemory({});
    ASSERT_TRUE(memory && device::sim::SaveStateFile(state, memory.value()));
    const std::string stateBefore = ReadText(state);
    RigOptions options = RigOptions::StartHidden();
    options.stateFile = state;
    WindowRig rig(options);
    // Takes the per-user keyboard lock as q804ctl with no wait, before the window starts, so the
    // window finds it held.
    auto holder = session::KeyboardOwner::Acquire(
        session::KeyboardLockFile(static_cast<unsigned>(::geteuid()), rig.dir.path().c_str(),
                                  &state),
        "q804ctl", std::chrono::milliseconds(0));
    ASSERT_TRUE(holder) << holder.error().message;

    rig.Init();
    const QString busy = rig.Text("KEYBOARD_BUSY");
    // The title check below means something only if the busy text is a real entry and not
    // "#Error".
    ASSERT_NE(busy, "#Error");
    EXPECT_TRUE(rig.window->windowTitle().contains(busy))
        << rig.window->windowTitle().toStdString();
    // initDone == 1 marks start-up as finished; the tray's Open is tried only after that.
    ASSERT_TRUE(rig.WaitFor([&] { return rig.context->shell.initDone == 1; }));
    rig.tray.Choose(Dlg::kCmdOpen);
    EXPECT_TRUE(rig.prompter.HasMessage(busy));
    // The prompt says the keyboard is busy, not that there is none.
    EXPECT_FALSE(rig.prompter.HasMessage(rig.Text("MAIN_NO_DEVICE_PROMPT")));
    EXPECT_EQ(rig.context->shell.deviceCount, 0);
    EXPECT_EQ(rig.tray.Icon(), shell::kIconNoKeyboard);
    // The state file is unchanged, so nothing was sent to the held keyboard.
    EXPECT_EQ(ReadText(state), stateBefore);

    // Once the lock is released, the window takes the keyboard: the device count, the icon and the
    // title all change together.
    holder.value().Release();
    ASSERT_TRUE(rig.WaitFor([&] {
        return rig.context->shell.deviceCount == 1 && rig.tray.Icon() == shell::kIconKeyboard &&
               !rig.window->windowTitle().contains(busy);
    }));
    EXPECT_EQ(rig.window->windowTitle(), rig.Text("MAIN_CAPTION"));
    EXPECT_TRUE(rig.context->session().Simulating());
    EXPECT_EQ(rig.context->session().KeyboardCount(), 1);
}

TEST(MainWindowPresence, ArrivalOpensOnceUnplugClosesAndHidesReplugDoesNotReopen) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    EXPECT_EQ(rig.tray.Icon(), shell::kIconKeyboard);
    // An About box that is open when the keyboard is unplugged must go hidden along with the
    // window.
    rig.window->OpenAbout();
    ASSERT_NE(rig.window->AboutBox(), nullptr);
    EXPECT_TRUE(rig.window->AboutBox()->isVisible());

    rig.keyboard->Unplug();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.tray.Icon() == shell::kIconNoKeyboard; }));
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_TRUE(rig.window->AboutBox() == nullptr || !rig.window->AboutBox()->isVisible());
    // After unplugging, -1 means that no profile is cached.
    EXPECT_EQ(rig.context->session().CachedProfile(), -1);

    // A replug changes only the icon; unlike the first arrival, it does not open the window.
    rig.keyboard->Plug();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.tray.Icon() == shell::kIconKeyboard; }));
    QTest::qWait(100);
    EXPECT_FALSE(rig.window->isVisible());
}

TEST(MainWindowPresence, StartedWithStartStaysInTheTrayUntilOpened) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    QTest::qWait(100);
    EXPECT_FALSE(rig.window->isVisible());
    // The first three tray menu items, in order.
    EXPECT_EQ(rig.tray.MenuTexts().mid(0, 3),
              (QStringList{rig.Text("MENU_11"), rig.Text("MENU_22"), rig.Text("MENU_33")}));
    rig.tray.Choose(Dlg::kCmdOpen);  // as the icon's double click does
    EXPECT_TRUE(rig.window->isVisible());
    // Opening from the tray with a keyboard present brings up no prompt.
    EXPECT_TRUE(rig.prompter.messages.isEmpty());
}

TEST(MainWindowPresence, BankSwitchTwiceSendsBothReportsAndRelabelsTheGKeys) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // Before any switch, button 1000's caption is A1; the bank letter is part of the caption.
    CPngButton* g1 = rig.window->Button(1000);
    EXPECT_EQ(g1->text(), "A1");
    using Report = std::array<std::uint8_t, 2>;
    // Each bank-switch notice makes the window send a two-byte report (05 03, then 05 02) and
    // relabel button 1000 (B1, then back to A1). The two steps show that it toggles.
    const std::pair<Report, QString> steps[] = {{{0x05, 0x03}, "B1"}, {{0x05, 0x02}, "A1"}};
    for (const auto& [report, caption] : steps) {
        rig.keyboard->SendConsumerCode(device::kConsumerGBankSwitched);
        // The report is checked in the keyboard's memory and the caption on the button.
        ASSERT_TRUE(
            rig.WaitFor([&, r = report] { return rig.keyboard->Memory().gBankReport == r; }));
        ASSERT_TRUE(rig.WaitFor([&, c = caption] { return g1->text() == c; }));
        EXPECT_EQ(rig.window->Button(1141)->text(), "");  // G7 carries no caption
    }
}

TEST(MainWindowPresence, IndicatorEventsSwitchTheIconAndBack) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // The indicator-on notice shows the busy icon, and the off notice brings back the keyboard
    // icon.
    rig.keyboard->SendConsumerCode(device::kConsumerIndicatorOn);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.tray.Icon() == shell::kIconBusy; }));
    rig.keyboard->SendConsumerCode(0x1801);  // ignored
    rig.keyboard->SendConsumerCode(device::kConsumerIndicatorOff);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.tray.Icon() == shell::kIconKeyboard; }));
}

TEST(MainWindowPresence, SimulatedKeyboardMenuDrivesEveryPath) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    EXPECT_TRUE(rig.tray.MenuTexts().contains("Simulated keyboard"));
    // The steps run in this order, and each step's icon is waited for before the next command.
    const std::pair<int, int> steps[] = {{Dlg::kCmdSimUnplug, shell::kIconNoKeyboard},
                                         {Dlg::kCmdSimPlug, shell::kIconKeyboard},
                                         {Dlg::kCmdSimIndicatorOn, shell::kIconBusy},
                                         {Dlg::kCmdSimIndicatorOff, shell::kIconKeyboard}};
    for (const auto& [command, icon] : steps) {
        rig.tray.Choose(command);
        ASSERT_TRUE(rig.WaitFor([&, i = icon] { return rig.tray.Icon() == i; })) << command;
    }
    // The G bank menu command has the same effect on the caption as the keyboard's own bank-switch
    // notice.
    rig.tray.Choose(Dlg::kCmdSimGBank);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->Button(1000)->text() == "B1"; }));
}

// One firmware case: the keyboard's version, the answer given to OK/Cancel, whether an updater
// file exists in Help, and whether a prompt and a launch are expected.
struct FirmwareCase {
    std::uint16_t version;
    bool answerOk;
    bool updaterPresent;
    bool prompted;
    bool launched;
};

class FirmwareGateTest : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareGateTest, OldFirmwarePromptsAndEnds) {
    const FirmwareCase& c = GetParam();
    RigOptions options = RigOptions::StartHidden();
    // Version 0x0100 shows as 1.00 in the notice, and the updater brings 1.09, so 0x0108 counts as
    // old and 0x0109 as current.
    options.keyboard.firmwareVersion = c.version;
    WindowRig rig(options);
    rig.prompter.okCancelAnswer = c.answerOk;
    // Help points into the rig's own folder, so each case controls whether the updater is present.
    rig.context->paths.helpDir = rig.dir / "Help";
    if (c.updaterPresent) {
        // A shell script with the updater's name, made executable, counts as an updater that can
        // run here.
        const auto updater = rig.dir.Write("Help/KB-UPDATE-0109.exe", "#!/bin/sh\n");
        ::chmod(updater.c_str(), 0755);
    }
    rig.Init();
    // Both prompted paths end the program with code 0. Without an updater the user gets a plain
    // notice; with one, an OK/Cancel prompt whatever the answer.
    if (c.prompted && !c.updaterPresent) {
        // No updater that can run here: a notice of both versions, no OK/Cancel offer.
        ASSERT_TRUE(rig.WaitFor([&] { return !rig.exitCodes.empty(); }));
        EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
        EXPECT_TRUE(rig.prompter.okCancelPrompts.isEmpty());
        ASSERT_EQ(rig.prompter.messages.size(), 1);
        const QString notice = rig.prompter.messages[0];
        // The notice names the keyboard's version, the updater's version and the updater's file.
        EXPECT_TRUE(notice.contains(" 1.00;")) << notice.toStdString();
        EXPECT_TRUE(notice.contains(" 1.09 ")) << notice.toStdString();
        EXPECT_TRUE(notice.contains("KB-UPDATE-0109.exe")) << notice.toStdString();
        // The program ended before any tray icon was shown.
        EXPECT_EQ(rig.trayShownAtExit, std::vector<bool>{false});
    } else if (c.prompted) {
        ASSERT_TRUE(rig.WaitFor([&] { return !rig.exitCodes.empty(); }));
        EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
        ASSERT_EQ(rig.prompter.okCancelPrompts.size(), 1);
        // The prompt is recorded as title, a bar, then text.
        EXPECT_EQ(rig.prompter.okCancelPrompts[0],
                  QString("Version update|") + kFirmwarePromptText);
        // At start-up the gate runs before the icon is made.
        EXPECT_EQ(rig.trayShownAtExit, std::vector<bool>{false});
    } else {
        // Current (0x0109) or unknown (0x0000) firmware passes the gate: start-up finishes and
        // nothing exits.
        ASSERT_TRUE(rig.WaitReady());
        EXPECT_TRUE(rig.exitCodes.empty());
        EXPECT_TRUE(rig.prompter.okCancelPrompts.isEmpty());
    }
    // Only OK with an updater present launches it: the updater's full path, the argument "In the
    // upgrade", and Help as the working directory.
    if (c.launched) {
        const QString help = QString::fromStdString((rig.dir / "Help").string());
        ASSERT_EQ(rig.launched.size(), 1u);
        EXPECT_EQ(rig.launched[0],
                  (QStringList{help + "/KB-UPDATE-0109.exe", "In the upgrade", "cwd=" + help}));
    } else {
        EXPECT_TRUE(rig.launched.empty());
    }
}

// 0x0000 is treated as unknown and lets the program run, as 0x0109 does.
INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareGateTest,
    ::testing::Values(FirmwareCase{0x0108, false, true, true, false},  // Cancel
                      FirmwareCase{0x0108, true, true, true, true},    // OK: updater runs
                      FirmwareCase{0x0100, true, false, true, false},  // no updater: notice
                      FirmwareCase{0x0109, true, true, false, false},
                      FirmwareCase{0x0000, true, true, false, false}));  // unknown version

TEST(FirmwareGate, OldKeyboardPluggedInLaterEndsTheRunningProgram) {
    WindowRig rig(RigOptions::Unplugged());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // Writes the firmware version bytes 00 01 into the keyboard's settings before it is plugged
    // in, so the gate sees an old version while the program is already running.
    rig.keyboard->ModifyMemory([](device::sim::KeyboardMemory& memory) {
        memory.settings[device::settings::kFirmwareVersion] = 0x00;
        memory.settings[device::settings::kFirmwareVersion + 1] = 0x01;
    });
    rig.keyboard->Plug();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.exitCodes.empty(); }));
    EXPECT_EQ(rig.prompter.messages.size(), 1) << "the notice: no updater can run here";
    // The icon goes before the program ends, so none is left behind in the tray.
    EXPECT_EQ(rig.trayShownAtExit, std::vector<bool>{false});
    EXPECT_EQ(rig.exitCodes, std::vector<int>{0});
}

TEST(MainWindowApply, NothingPendingWritesNothing) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // Profile 0's working file text and the keyboard's request count are both kept, to show that
    // Apply touches neither.
    const auto workingFile = model::ProfileFilePath(rig.context->perUser, 0);
    const std::string before = ReadText(workingFile);
    const std::size_t requests = rig.keyboard->RequestCount();
    // With nothing pending, Apply still reports success.
    EXPECT_FALSE(rig.window->ApplyPending());
    EXPECT_TRUE(rig.ApplyAndWait());
    EXPECT_EQ(rig.keyboard->RequestCount(), requests);
    EXPECT_EQ(ReadText(workingFile), before);
}

TEST(MainWindowApply, ChangeReachesTheWorkingFileAndTheKeyboard) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // A copy of the key tables, compared after Apply.
    const auto tablesBefore = rig.keyboard->Memory().keyTables;
    DisableKeyA(rig);
    rig.window->MarkChanged();
    EXPECT_TRUE(rig.window->Button(Dlg::kIdApply)->isEnabled());

    EXPECT_TRUE(rig.ApplyAndWait());
    EXPECT_FALSE(rig.window->ApplyPending());
    EXPECT_FALSE(rig.window->Button(Dlg::kIdApply)->isEnabled());
    auto file = model::ReadStoreFile(model::ProfileFilePath(rig.context->perUser, 0));
    ASSERT_TRUE(file);
    EXPECT_EQ(file.value().image.Entry(model::EntryNumber(0, kKeyASlot)).kind(),
              model::AssignmentType::kDisabled);
    const auto tablesAfter = rig.keyboard->Memory().keyTables;
    // keyTables is split at byte 378: the part before it changes when profile 0 is uploaded, and
    // nothing after it may change.
    EXPECT_FALSE(std::equal(tablesAfter.begin(), tablesAfter.begin() + 378, tablesBefore.begin()));
    EXPECT_TRUE(std::equal(tablesAfter.begin() + 378, tablesAfter.end(),
                           tablesBefore.begin() + 378));  // only the current profile
}

TEST(MainWindowApply, AChangeMadeWhileApplyRunsStaysPending) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    DisableKeyA(rig);
    rig.window->MarkChanged();
    rig.keyboard->SetLatency(std::chrono::milliseconds(2));  // the upload takes a while
    bool finished = false;
    bool ok = false;
    // Apply with a callback returns at once: Busy is true right after the call, and the callback
    // receives the result.
    rig.window->Apply([&](bool result) {
        finished = true;
        ok = result;
    });
    ASSERT_TRUE(rig.window->Busy());
    // The editor is a window of its own and is not blocked: a key changes meanwhile.
    constexpr int kKeyBSlot = 0x30;
    {
        auto lock = rig.context->session().store().working.Lock();
        // Type 1 is read back below as kDisabled.
        testing::ArrangedStore(rig.context->session()).working.SetEntry(0, kKeyBSlot, {.type = 1});
    }
    // The first Apply still succeeds, yet the change made during it stays pending and Apply stays
    // enabled.
    rig.window->MarkChanged();
    ASSERT_TRUE(rig.WaitFor([&] { return finished; }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rig.window->ApplyPending());
    EXPECT_TRUE(rig.window->Button(Dlg::kIdApply)->isEnabled());

    // The next Apply takes it to the working file and the keyboard.
    EXPECT_TRUE(rig.ApplyAndWait());
    EXPECT_FALSE(rig.window->ApplyPending());
    auto file = model::ReadStoreFile(rig.context->session().WorkingFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file.value().image.Entry(model::EntryNumber(0, kKeyBSlot)).kind(),
              model::AssignmentType::kDisabled);
}

TEST(MainWindowApply, UnplugMidwayKeepsApplyAndTheFilesSound) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    DisableKeyA(rig);
    rig.window->MarkChanged();
    // The keyboard goes away after two requests, partway through the upload.
    rig.keyboard->UnplugAfter(2);
    // The failed Apply leaves the change pending, ends the busy state, and leaves profile 0's file
    // valid.
    EXPECT_FALSE(rig.ApplyAndWait());
    EXPECT_TRUE(rig.window->ApplyPending());
    EXPECT_TRUE(rig.window->Button(Dlg::kIdApply)->isEnabled());
    EXPECT_FALSE(rig.window->Busy());
    EXPECT_EQ(model::ValidateProfileFile(model::ProfileFilePath(rig.context->perUser, 0)),
              model::kProfileValid);
}

TEST(MainWindowApply, WindowIgnoresInputWhileTheKeyboardIsWritten) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    DisableKeyA(rig);
    rig.window->MarkChanged();
    rig.keyboard->SetLatency(std::chrono::milliseconds(15));  // about a second for the upload
    bool finished = false;
    rig.window->Apply([&](bool) { finished = true; });
    ASSERT_TRUE(rig.window->Busy());
    EXPECT_TRUE(rig.window->BusyPicture().IsShown());
    // A click while the upload runs is swallowed, and the window stays open.
    QTest::mouseClick(rig.window->Button(Dlg::kIdCancel), Qt::LeftButton);
    EXPECT_TRUE(rig.window->isVisible());  // the click did not reach Cancel
    // A frame past 2 shows that the busy picture animates during the upload.
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->BusyPicture().Frame() > 2; }));
    ASSERT_TRUE(rig.WaitFor([&] { return finished; }));
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->BusyPicture().IsShown(); }));
    // Once the busy picture is hidden, the same click on Cancel hides the window.
    QTest::mouseClick(rig.window->Button(Dlg::kIdCancel), Qt::LeftButton);
    EXPECT_FALSE(rig.window->isVisible());
}

TEST(MainWindowFiles, CorruptRestoreIsRefusedAndChangesNothing) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // 40000 bytes of 'x' cannot make a valid profile file.
    rig.prompter.fileToOpen =
        QString::fromStdString(rig.dir.Write("broken.fwc", std::string(40000, 'x')).string());
    // The working image and the keyboard memory are copied before the restore and compared after
    // it.
    const auto imageBefore = *rig.context->session().store().working.image();
    const auto memoryBefore = rig.keyboard->Memory();
    rig.window->OnCommand(Dlg::kCmdRestore);
    // The refusal is reported with MAIN_PROMPT_INPORT; the wait then lets the busy state end
    // before anything is compared.
    ASSERT_TRUE(
        rig.WaitFor([&] { return rig.prompter.HasMessage(rig.Text("MAIN_PROMPT_INPORT")); }));
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->Busy(); }));
    EXPECT_TRUE(std::ranges::equal(rig.context->session().store().working.image()->bytes(),
                                   imageBefore.bytes()));
    EXPECT_EQ(rig.keyboard->Memory(), memoryBefore);
    EXPECT_FALSE(rig.window->ApplyPending());
}

TEST(MainWindowFiles, BackupThenRestoreBringsTheProfilesBack) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    const QString backup = QString::fromStdString((rig.dir / "mine.fwc").string());
    rig.prompter.fileToSave = backup;
    rig.window->OnCommand(Dlg::kCmdBackup);
    // The backup goes to the file the prompter returns and must validate as a profile file.
    ASSERT_EQ(model::ValidateProfileFile(backup.toStdString()), model::kProfileValid);

    DisableKeyA(rig);
    rig.window->MarkChanged();
    rig.prompter.fileToOpen = backup;
    rig.window->OnCommand(Dlg::kCmdRestore);
    // Restoring undoes the pending A change: A is back to default, Apply is disabled, and no
    // message is shown.
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->Busy() && !rig.window->ApplyPending(); }));
    EXPECT_EQ(EntryOfA(*rig.context).kind(), model::AssignmentType::kDefault);
    EXPECT_FALSE(rig.window->Button(Dlg::kIdApply)->isEnabled());
    EXPECT_TRUE(rig.prompter.messages.isEmpty());
}

TEST(MainWindowFiles, BackupThatCannotBeWrittenIsReported) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // A path inside a folder that does not exist; the failure comes back as exactly one message.
    rig.prompter.fileToSave = QString::fromStdString((rig.dir / "no-folder" / "x.fwc").string());
    rig.window->OnCommand(Dlg::kCmdBackup);
    EXPECT_EQ(rig.prompter.messages.size(), 1);
}

TEST(MainWindowMessages, QuitOnlyWithItsCodeAndOpenFromAnotherThread) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // Another instance's request arrives from outside the window's thread and returns only
    // once the window has handled it.
    bool delivered = false;
    // Send from another thread blocks until the window has handled it; WaitFor keeps the main
    // thread's events running so that it can.
    std::thread other([&] {
        delivered = rig.window->Messages().Send(shell::kMsgOpenOrVersion, shell::kCodeOpen);
    });
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    other.join();
    EXPECT_TRUE(delivered);

    // A quit with an unknown code is ignored: no quit call, and the window stays visible.
    rig.window->Messages().Send(shell::kMsgQuit, 0x12345678);
    EXPECT_EQ(rig.quitCalls, 0);
    EXPECT_TRUE(rig.window->isVisible());
    // The kill code quits: the window is hidden, the tray icon is removed and its id is reset to
    // 0.
    rig.window->Messages().Send(shell::kMsgQuit, shell::kCodeKill);
    EXPECT_EQ(rig.quitCalls, 1);
    EXPECT_FALSE(rig.window->isVisible());
    EXPECT_FALSE(rig.tray.shown);
    EXPECT_EQ(rig.context->shell.trayIconId, 0);
    // After quit nothing reaches the window any more, and nobody waits for it.
    EXPECT_FALSE(rig.window->Messages().Send(shell::kMsgOpenOrVersion, shell::kCodeOpen));
}

TEST(MainWindowProfiles, ProfileMenuSwitchesTheKeyboardAndAsksAboutPendingChanges) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // At start-up, the profile 1 button has the checked look.
    EXPECT_TRUE(rig.window->Button(KeyboardView::kIdProfile1)->IsCheckedLook());
    // Menu ids are kCmdDefaultProfile plus a profile number counted from 1, while CurrentProfile
    // counts from 0; so +2 gives 1.
    rig.window->OnCommand(Dlg::kCmdDefaultProfile + 2);  // the menu item of profile 2
    EXPECT_EQ(rig.keyboard->Memory().CurrentProfile(), 1);
    EXPECT_TRUE(rig.window->Button(KeyboardView::kIdProfile1 + 1)->IsCheckedLook());
    EXPECT_FALSE(rig.window->Button(KeyboardView::kIdProfile1)->IsCheckedLook());
    EXPECT_TRUE(rig.prompter.messages.isEmpty());

    // With a change pending the user is asked; No throws the change away.
    DisableKeyA(rig);
    rig.window->MarkChanged();
    // Answering No: the switch still happens and the pending change is thrown away.
    rig.prompter.yesNoAnswer = false;
    rig.window->OnCommand(Dlg::kCmdDefaultProfile + 3);
    EXPECT_TRUE(rig.prompter.HasMessage(rig.Text("PROFILE_SELECT_PROMPT")));
    // +3 selects the keyboard's profile 2.
    EXPECT_EQ(rig.keyboard->Memory().CurrentProfile(), 2);
    EXPECT_FALSE(rig.window->ApplyPending());
    EXPECT_EQ(EntryOfA(*rig.context).kind(), model::AssignmentType::kDefault);
}

TEST(MainWindowMessages, HelpOpensTheShippedPage) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    // Help opens Help/index.html as a local file URL, and that file must exist.
    rig.window->OnCommand(Dlg::kIdHelp);
    ASSERT_EQ(rig.opened.size(), 1u);
    EXPECT_TRUE(rig.opened[0].isLocalFile());
    EXPECT_TRUE(rig.opened[0].toLocalFile().endsWith("/Help/index.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(rig.opened[0].toLocalFile().toStdString()));
}

// The skin is a data file anyone may hand out: its link reaches the desktop's opener only
// when it is a web address; anything else gives way to the program's own.
TEST(MainWindowMessages, TheSkinsLinkOpensOnlyWebAddresses) {
    struct Case {
        std::string link;
        std::string opened;
    };
    // The program's own address, used whenever the skin's link is not an http or https address.
    const std::string fallback = "https://www.veltrano.com/";
    const Case cases[] = {
        {"https://shop.example.org/q804", "https://shop.example.org/q804"},
        {"http://example.org/", "http://example.org/"},
        {"file:///etc/passwd", fallback},
        {"javascript:alert(1)", fallback},
        {"/usr/bin/xterm", fallback},
        {"", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Each case builds its own rig, because the skin link is set through the rig's options.
        RigOptions options = RigOptions::StartHidden();
        options.skinLink = c.link;
        WindowRig rig(options);
        rig.Init();
        ASSERT_TRUE(rig.WaitReady());
        // The button shows the address it opens.
        EXPECT_EQ(rig.window->Button(Dlg::kIdLink)->text().toStdString(), c.opened);
        rig.window->OnCommand(Dlg::kIdLink);
        ASSERT_EQ(rig.opened.size(), 1u);
        EXPECT_EQ(rig.opened[0].toString().toStdString(), c.opened);
    }
}

TEST(MainWindowMessages, RelabelFollowsTheLanguageOfTheMessage) {
    WindowRig rig(RigOptions::StartHidden());
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    const QString english = rig.window->Button(Dlg::kIdApply)->text();
    // LangText with 1 gives the English text; the relabel message below passes 0 for Chinese.
    EXPECT_EQ(english, QString::fromStdString(rig.context->language.LangText("PROFILE_APPLY", 1)));
    rig.window->Messages().Send(shell::kMsgRelabel, shell::kCodeLang, 0);  // Chinese
    EXPECT_EQ(rig.window->Button(Dlg::kIdApply)->text(),
              QString::fromStdString(rig.context->language.LangText("PROFILE_APPLY", 0)));
    EXPECT_NE(rig.window->Button(Dlg::kIdApply)->text(), english);
}

TEST(MainWindowMacros, TheRecordDelaysChoiceOfTheMacroManagerOutlivesTheRun) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    const std::string name = rig.context->Text("MACRO_ACTION_RECORD_DELAY");
    bool opened = false;
    bool before = false;
    std::string stored;
    // The macro manager runs modal: the test acts from inside its event loop.
    QTimer::singleShot(0, [&] {
        if (!editor.IsOpen()) {
            return;
        }
        opened = true;
        auto* option = static_cast<QAbstractButton*>(editor.Control(composite_id::kRecordDelay));
        before = option->isChecked();
        QTest::mouseClick(option, Qt::LeftButton);
        // Read from the app profile right after the click, with "?" if nothing is stored.
        stored = rig.context->appProfile.GetAppProfileString("PROFILES", name, "?");
        // Cancel closes the manager; the option must stay stored, "1" when it was turned on and
        // "0" when it was turned off.
        QTest::mouseClick(static_cast<QAbstractButton*>(editor.Control(composite_id::kCancel)),
                          Qt::LeftButton);
    });
    // This click returns only after the modal manager is closed by the timer's Cancel.
    QTest::mouseClick(rig.window->Button(Dlg::kIdMacro), Qt::LeftButton);
    QTest::qWait(20);
    ASSERT_TRUE(opened);
    EXPECT_EQ(stored, before ? "0" : "1") << "kept in the user's settings, not for this run only";
}

}  // namespace
}  // namespace q804::testing
