// Where the window goes when there is no notification area to hide in, and when one comes
// or goes while the program runs.

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <QAction>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include "common/version.h"
#include "tests/app_gui/window_rig.h"
#include "ui/main/tray_policy.h"

namespace q804::testing {
namespace {

using Dlg = CQuorvaneDlg;

// The window must be both visible and minimised, so a hidden window never passes; this is what
// tells minimising apart from hiding.
bool Minimised(WindowRig& rig) {
    return rig.window->isVisible() && rig.window->isMinimized();
}

// Counts exact copies of the notice among all recorded messages, so a repeated notice shows up as
// 2.
int NoticeCount(WindowRig& rig) {
    return static_cast<int>(rig.prompter.messages.count(rig.Text("MAIN_NO_TRAY_NOTICE")));
}

// Opens the window menu through the same command the menu button sends, keeps the texts that are
// not separators, and closes the menu again before the next call.
QStringList WindowMenuTexts(WindowRig& rig) {
    rig.window->OnCommand(Dlg::kIdMenu);
    QStringList texts;
    for (QAction* action : rig.window->BackupMenu().actions()) {
        if (!action->isSeparator()) {
            texts.push_back(action->text());
        }
    }
    rig.window->BackupMenu().close();
    return texts;
}

std::string NoticeMark(WindowRig& rig) {
    // "0" is what a fresh settings file reads as, so the mark is "1" only once the notice has been
    // written.
    return rig.context->appProfile.GetAppProfileString(TrayPolicy::kNoticeSection,
                                                       TrayPolicy::kNoticeKey, "0");
}

struct AwayCase {
    const char* name;
    // The name doubles as the trace message and as the test-name suffix in the instantiation
    // below, so each must be unique and alphanumeric.
    std::function<void(WindowRig&)> sendAway;
};

class WithoutNotificationArea : public ::testing::TestWithParam<AwayCase> {};

// A window hidden with no notification area could only be reached again by starting the
// program anew: every way of sending it away minimises it instead.
TEST_P(WithoutNotificationArea, TheWindowMinimisesInsteadOfHiding) {
    WindowRig rig(RigOptions::StartHidden());
    // The area is set to unavailable before Init, so the policy finds no area from the very start.
    rig.tray.areaAvailable = false;
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }))
        << "started hidden, yet with nowhere to hide the window shows";
    // The window is brought out of any minimised state first, so the later check sees a change
    // caused by the send-away action alone.
    rig.window->showNormal();
    QCoreApplication::processEvents();
    ASSERT_FALSE(rig.window->isMinimized());

    GetParam().sendAway(rig);
    ASSERT_TRUE(rig.WaitFor([&] { return Minimised(rig); })) << GetParam().name;
    // Minimising must not end the program: no exit code is recorded and quit is never requested.
    EXPECT_TRUE(rig.exitCodes.empty());
    EXPECT_EQ(rig.quitCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayAway, WithoutNotificationArea,
    ::testing::Values(AwayCase{"Cancel",
                               [](WindowRig& rig) { rig.window->OnCommand(Dlg::kIdCancel); }},
                      AwayCase{"OK", [](WindowRig& rig) { rig.window->OnCommand(Dlg::kIdOk); }},
                      AwayCase{"close", [](WindowRig& rig) { rig.window->close(); }},
                      AwayCase{"unplug", [](WindowRig& rig) { rig.keyboard->Unplug(); }}),
    [](const ::testing::TestParamInfo<AwayCase>& param) { return std::string(param.param.name); });

TEST(TrayPolicyInWindow, WithoutAnAreaTheUserIsToldOnceAndQuitIsInTheWindowMenu) {
    WindowRig rig(RigOptions::StartHidden());
    rig.tray.areaAvailable = false;
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return NoticeCount(rig) == 1; }));
    EXPECT_EQ(NoticeMark(rig), "1") << "the notice is remembered at once";

    const QStringList menu = WindowMenuTexts(rig);
    EXPECT_TRUE(menu.contains(rig.Text("MENU_QUIT"))) << menu.join('|').toStdString();
    EXPECT_TRUE(menu.contains(rig.Text("MENU_1")));

    // Sending the window away again does not repeat the notice.
    rig.window->OnCommand(Dlg::kIdCancel);
    ASSERT_TRUE(rig.WaitFor([&] { return Minimised(rig); }));
    // The short wait gives any delayed second notice time to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(NoticeCount(rig), 1);

    rig.window->OnCommand(Dlg::kCmdExit);
    // The quit hook only counts the call, so the test process keeps running.
    EXPECT_EQ(rig.quitCalls, 1);
}

TEST(TrayPolicyInWindow, ANoticeShownInAnEarlierRunIsNotShownAgain) {
    WindowRig rig(RigOptions::StartHidden());
    rig.tray.areaAvailable = false;
    // Writing the mark before Init makes it look like it was left by an earlier run.
    ASSERT_TRUE(rig.context->appProfile.WriteAppProfileString(TrayPolicy::kNoticeSection,
                                                              TrayPolicy::kNoticeKey, "1"));
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(NoticeCount(rig), 0);
}

TEST(TrayPolicyInWindow, WithAnAreaTheWindowHidesAndTheMenuHasNoQuit) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    EXPECT_FALSE(WindowMenuTexts(rig).contains(rig.Text("MENU_QUIT")));
    rig.window->OnCommand(Dlg::kIdCancel);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->isVisible(); }));
    EXPECT_EQ(NoticeCount(rig), 0);
    EXPECT_EQ(NoticeMark(rig), "0");
}

// The desktop's panel crashes or is replaced while the window is hidden in it.
TEST(TrayPolicyInWindow, AnAreaThatGoesBringsTheWindowBackAndOneThatComesTakesTheIcon) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    rig.window->OnCommand(Dlg::kIdCancel);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->isVisible(); }));

    rig.tray.areaAvailable = false;
    // The rig sets the tray watch period to zero, so the check is run by hand here.
    rig.window->TrayRules().Check();
    ASSERT_TRUE(rig.WaitFor([&] { return Minimised(rig); }))
        << "a window hidden in a vanished area must be reachable from the taskbar";
    ASSERT_TRUE(rig.WaitFor([&] { return NoticeCount(rig) == 1; }));
    EXPECT_TRUE(WindowMenuTexts(rig).contains(rig.Text("MENU_QUIT")));

    // A new area without our icon: the icon is made again and the window hides there again.
    rig.tray.shown = false;
    rig.tray.areaAvailable = true;
    const int creations = rig.tray.creations;
    rig.window->TrayRules().Check();
    EXPECT_EQ(rig.tray.creations, creations + 1);
    EXPECT_TRUE(rig.tray.shown);
    // The window was minimised when the area vanished, so it is restored before Cancel sends it
    // away to the tray again.
    rig.window->showNormal();
    rig.window->OnCommand(Dlg::kIdCancel);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->isVisible(); }));
    EXPECT_FALSE(WindowMenuTexts(rig).contains(rig.Text("MENU_QUIT")));
    // The count stays at 1 because the notice from the earlier loss is still in the list and no
    // new one was added.
    EXPECT_EQ(NoticeCount(rig), 1);
}

// The window menu's "Start at login" shows and sets whether the desktop starts the program,
// through the user's own entry: the installed one is never touched.
TEST(StartAtLogin, TheWindowMenuCheckHidesAndRestoresTheInstalledEntry) {
    WindowRig rig;
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    const std::string installed =
        "[Desktop Entry]\nType=Application\nExec=q804-config /Start\nTryExec=q804-config\n";
    // This folder is the one the rig passes as the system autostart folder, so the installed entry
    // lives inside the test's own folder.
    const auto system =
        rig.dir.Write("xdg-autostart/" + std::string(kDesktopId) + ".desktop", installed);
    const auto user = rig.dir / "config" / "autostart" / (std::string(kDesktopId) + ".desktop");
    // Returns nullopt when the menu has no such item, so a missing item fails differently from an
    // unchecked one.
    auto checked = [&] {
        rig.window->OnCommand(Dlg::kIdMenu);
        std::optional<bool> state;
        for (QAction* action : rig.window->BackupMenu().actions()) {
            if (action->text() == rig.Text("MENU_START_AT_LOGIN")) {
                state = action->isCheckable() && action->isChecked();
            }
        }
        rig.window->BackupMenu().close();
        return state;
    };
    EXPECT_EQ(checked(), std::optional<bool>(true));

    rig.window->OnCommand(Dlg::kCmdStartAtLogin);
    EXPECT_EQ(checked(), std::optional<bool>(false));
    // Turning the option off writes a user entry that hides the installed one, rather than editing
    // the installed file.
    EXPECT_NE(ReadText(user).find("Hidden=true"), std::string::npos);

    rig.window->OnCommand(Dlg::kCmdStartAtLogin);
    EXPECT_EQ(checked(), std::optional<bool>(true));
    // Turning it back on removes the user entry, which restores the installed one; the installed
    // file itself keeps its exact text.
    EXPECT_FALSE(std::filesystem::exists(user));
    EXPECT_EQ(ReadText(system), installed);
}

}  // namespace
}  // namespace q804::testing
