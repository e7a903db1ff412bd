// A new user's first macro, end to end under real input (Xvfb and xdotool, run by
// run_under_xvfb.sh): the configurator runs on a simulated keyboard's state file as
// `--simulate=FILE` runs it; the user names a macro, records it with its real delays,
// corrects one delay and one key in the rows, gives it to G3 with three loops, presses OK
// and Apply, and quits. The keyboard's memory then holds it, and the next start of the
// program finds it on G3 as it was left.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/sim/keyboard_memory.h"
#include "shell/app_context.h"
#include "tests/editors_gui/keyboard_readback.h"
#include "tests/editors_gui/x11_driver.h"
#include "tests/support/keyboard_rig.h"
#include "tests/support/temp_dir.h"
#include "tests/ui_skin/qt_test_app.h"
#include "ui/editors/composite_dialog.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {
namespace {

namespace fs = std::filesystem;
namespace id = composite_id;
using model::MacroAction;
using testing::kX11DelayToleranceMs;
using testing::kX11WaitMs;
using testing::MoveTo;
using testing::Xdotool;

constexpr model::KeyButtonId kG3 = 1002;
constexpr int kColumnKey = 0;
constexpr int kColumnDelay = 2;

// One start of the configurator on the state file, with its folders in home: the
// application context, the keyboard read as on its arrival, and the assignment editor as the
// main window wires it. Message boxes are recorded, not shown.
class Program {
  public:
    Program(const fs::path& home, const fs::path& state)
        : env_{{"HOME", (home / "home").string()},
               {"XDG_DATA_HOME", (home / "data").string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_RUNTIME_DIR", home.string()},
               {"LANG", "en_US.UTF-8"}},
          context(Options(state)) {}
    ~Program() {
        if (editor_) {
            editor_->CloseIfOpen();
            editor_.reset();
        }
        if (context.keyboardOpen()) {
            context.CloseKeyboard();
        }
    }

    // The keyboard opens and is read as on its arrival.
    void Arrive() {
        ASSERT_TRUE(context.OpenKeyboard());
        session().StartEvents({});
        ASSERT_TRUE(session().ReadKeyboardBasics());
        const session::ReloadOutcome reload = session().ReloadFromKeyboard();
        ASSERT_EQ(reload.kind, session::ReloadOutcome::Kind::kLoaded);
    }
    session::KeyboardSession& session() { return context.session(); }

    // The editor opened for a key button and shown, with the keyboard focus.
    Quorvane_DlgComposite& OpenEditor(model::KeyButtonId button) {
        if (!editor_) {
            EditorServices services{.session = session(),
                                    .store = session().store(),
                                    .language = context.language,
                                    .paintHooks = hooks_,
                                    .skinDir = context.paths.skinDir,
                                    .helpDir = context.paths.helpDir};
            services.enableMainApply = [this] { ++mainApplyEnabled; };
            services.showMessage = [this](std::string_view key) {
                messages.emplace_back(QString::fromUtf8(key.data(), key.size()));
            };
            services.showText = [this](const QString& text) { messages.push_back(text); };
            services.askYesNo = [this](const QString& text) {
                messages.push_back(text);
                return false;
            };
            services.appProfile = &context.appProfile;
            editor_ = std::make_unique<Quorvane_DlgComposite>(std::move(services));
        }
        EXPECT_EQ(editor_->PrepareOpen(button), Quorvane_DlgComposite::kReady);
        editor_->show();
        editor_->raise();
        editor_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor_.get(), kX11WaitMs));
        return *editor_;
    }

    int mainApplyEnabled = 0;
    std::vector<QString> messages;

  private:
    ContextOptions Options(const fs::path& state) {
        ContextOptions options;
        options.executable = fs::path(Q804_RUNTIME_DIR) / "q804-config";
        options.simulate = true;
        options.stateFile = state;
        options.getenv = [this](const char* name) -> const char* {
            auto it = env_.find(name);
            return it == env_.end() ? nullptr : it->second.c_str();
        };
        options.timing = testing::FastTiming();
        return options;
    }

    std::map<std::string, std::string> env_;
    PaintHookRegistry hooks_;
    std::unique_ptr<Quorvane_DlgComposite> editor_;

  public:
    ApplicationContext context;
};

class MacroWalkthrough : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::TestApp();
        if (auto why = testing::WhyNoX11Input()) {
            GTEST_SKIP() << *why;
        }
        // A keyboard fresh from the factory, as `q804ctl sim new` makes one.
        auto memory = device::sim::MakeFactoryMemory({});
        ASSERT_TRUE(memory);
        ASSERT_TRUE(device::sim::SaveStateFile(state, memory.value()));
    }

    static void ClickOn(const QWidget& widget, std::optional<QPoint> at = std::nullopt,
                        int clicks = 1) {
        QStringList arguments = MoveTo(widget, at) << QStringLiteral("click");
        if (clicks > 1) {
            arguments << QStringLiteral("--repeat") << QString::number(clicks)
                      << QStringLiteral("--delay") << QStringLiteral("80");
        }
        ASSERT_TRUE(Xdotool(arguments << QStringLiteral("1")));
    }
    // A double click on a cell of the rows, which opens its in-place editor.
    static void EditCell(CReportCtrl& rows, int row, int column) {
        const QRect cell = rows.visualItemRect(rows.item(row, column));
        ASSERT_TRUE(cell.isValid());
        ClickOn(*rows.viewport(), cell.center(), 2);
    }

    testing::TempDir home;
    fs::path state = home / "keyboard.state";
};

TEST_F(MacroWalkthrough, ARecordedAndCorrectedMacroIsOnItsGKeyAfterARestart) {
    std::vector<MacroAction> expected;
    const model::KeySlot g3 = model::GKeySlotOfButton(kG3, 0);
    {
        Program program(home.path(), state);
        ASSERT_NO_FATAL_FAILURE(program.Arrive());
        Quorvane_DlgComposite& editor = program.OpenEditor(kG3);
        const auto& page = editor.Editor().macroPage();
        auto& rows = *static_cast<CReportCtrl*>(editor.Control(id::kActionList));
        auto& names = *static_cast<QComboBox*>(editor.Control(id::kMacroList));
        auto& loops = *static_cast<QLineEdit*>(editor.Control(id::kLoopCount));

        // The macro page; typing a name into the empty list makes the macro.
        ClickOn(*editor.Control(id::kTabMacro));
        ASSERT_TRUE(names.isVisible());
        ClickOn(names);
        ASSERT_TRUE(Xdotool({"type", "--delay", "20", "Greeting"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return names.currentText() == "Greeting"; }, kX11WaitMs));
        ASSERT_EQ(page.macros().size(), 1u);
        EXPECT_EQ(page.macros()[0].name, u"Greeting");

        // Record "hi" with the real waits between the keys.
        if (!editor.Recorder().recordDelays()) {
            ClickOn(*editor.Control(id::kRecordDelay));
        }
        ASSERT_TRUE(editor.Recorder().recordDelays());
        ClickOn(*editor.Control(id::kRecord));
        ASSERT_TRUE(editor.Recorder().recording());
        testing::XInputLog input;
        ASSERT_TRUE(Xdotool({"keydown", "h", "sleep", "0.12", "keyup", "h", "sleep", "0.2",
                             "keydown", "i", "sleep", "0.09", "keyup", "i"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.rows().size() == 4; }, kX11WaitMs));
        ClickOn(*editor.Control(id::kRecord));
        ASSERT_FALSE(editor.Recorder().recording());
        const std::vector<MacroAction> recorded = page.rows();
        ASSERT_EQ(recorded.size(), 4u);
        // The waits between the keys as the X server timed them (xdotool slept 120, 200
        // and 90 ms).
        const std::vector<quint64> times = input.UserEventTimes();
        ASSERT_GE(times.size(), 4u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(static_cast<int>(recorded[i].delayMs),
                        static_cast<int>(times[i + 1] - times[i]), kX11DelayToleranceMs)
                << "row " << i;
        }

        // The wait after h's release becomes 750 ms; i's press becomes a press of Y.
        ASSERT_NO_FATAL_FAILURE(EditCell(rows, 1, kColumnDelay));
        ASSERT_TRUE(Xdotool({"key", "ctrl+a", "type", "750"}));
        ASSERT_TRUE(Xdotool({"key", "Return"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.rows()[1].delayMs == 750; }, kX11WaitMs));
        EXPECT_EQ(rows.GetItemText(1, kColumnDelay), QStringLiteral("750"));
        ASSERT_NO_FATAL_FAILURE(EditCell(rows, 2, kColumnKey));
        ASSERT_TRUE(Xdotool({"type", "y"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.rows()[2].code == 0x015; }, kX11WaitMs))
            << rows.GetItemText(2, kColumnKey).toStdString();
        EXPECT_EQ(rows.GetItemText(2, kColumnKey), QStringLiteral("Y"));
        expected = recorded;
        expected[1].delayMs = 750;
        expected[2].code = 0x015;
        ASSERT_EQ(page.rows(), expected) << "nothing else changed";

        // Three loops, OK, and the main window's Apply.
        ClickOn(loops);
        ASSERT_TRUE(Xdotool({"key", "ctrl+a", "type", "3"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return loops.text() == "3"; }, kX11WaitMs));
        ClickOn(*editor.Control(id::kOk));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isVisible(); }, kX11WaitMs));
        EXPECT_GT(program.mainApplyEnabled, 0);
        const Status applied = program.session().Apply(false);
        ASSERT_TRUE(applied) << applied.error().message;
        EXPECT_TRUE(program.messages.empty()) << program.messages.front().toStdString();
    }

    // The keyboard itself, as its state file keeps it.
    auto memory = device::sim::LoadStateFile(state);
    ASSERT_TRUE(memory) << memory.error().message;
    const int profile = memory.value().CurrentProfile();
    const testing::KeyboardReadBack back = testing::ReadBack(memory.value(), profile, g3);
    ASSERT_TRUE(back.problem.empty()) << back.problem;
    ASSERT_EQ(back.macros.size(), 1u);
    EXPECT_EQ(back.macros[0].name(), u"Greeting");
    EXPECT_EQ(back.macros[0].loopCount(), 3);
    EXPECT_EQ(testing::ActionsOf(back.macros[0]), testing::AsKept(expected));
    EXPECT_EQ(back.key.type, static_cast<std::uint16_t>(model::AssignmentType::kMacro));
    EXPECT_EQ(back.key.value, 1u);

    // The next start finds it on G3, in the store and in the editor.
    Program again(home.path(), state);
    ASSERT_NO_FATAL_FAILURE(again.Arrive());
    const model::WorkingStore& working = again.session().store().working;
    ASSERT_EQ(working.macros().size(), 1u);
    const model::MacroRecord& macro = working.macros()[0];
    EXPECT_EQ(macro.name(), u"Greeting");
    EXPECT_EQ(macro.loopCount(), 3);
    // The working file keeps the delays to the millisecond, where the keyboard keeps steps
    // of 10 ms; the keyboard's macro is what these encode to, so they are kept.
    EXPECT_EQ(testing::ActionsOf(macro), expected);
    const model::AssignmentEntry entry = working.EntryAt(profile, g3);
    EXPECT_EQ(entry.type, static_cast<std::uint16_t>(model::AssignmentType::kMacro));
    EXPECT_EQ(entry.value, macro.id());

    Quorvane_DlgComposite& editor = again.OpenEditor(kG3);
    EXPECT_EQ(editor.Editor().shownPage(), model::editor::Page::kMacro);
    EXPECT_EQ(static_cast<QComboBox*>(editor.Control(id::kMacroList))->currentText(),
              QStringLiteral("Greeting"));
    EXPECT_EQ(static_cast<QLineEdit*>(editor.Control(id::kLoopCount))->text(), QStringLiteral("3"));
    auto& rows = *static_cast<CReportCtrl*>(editor.Control(id::kActionList));
    ASSERT_EQ(rows.GetItemCount(), 4);
    EXPECT_EQ(rows.GetItemText(1, kColumnDelay), QStringLiteral("750"));
    EXPECT_EQ(rows.GetItemText(2, kColumnKey), QStringLiteral("Y"));
}

}  // namespace
}  // namespace q804
