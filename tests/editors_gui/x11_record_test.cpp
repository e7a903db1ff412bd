// The recorder under real input: an X server (Xvfb) with keys and clicks sent by xdotool,
// the recording started and stopped by clicking the record button, then OK and the main
// window's Apply, and the simulated keyboard's macro area and key table read back. Run by
// run_under_xvfb.sh.
//
// Delays are checked against the waits xdotool made, within a tolerance: what is asserted is
// that the measured times are recorded, not how fast this machine is.

#include <gtest/gtest.h>

#include <QTest>
#include <span>
#include <vector>

#include "model/key_tables.h"
#include "tests/editors_gui/editor_fixture.h"
#include "tests/editors_gui/keyboard_readback.h"
#include "tests/editors_gui/x11_driver.h"
#include "ui/editors/macro_recorder.h"

namespace q804 {
namespace {

namespace id = composite_id;
using model::MacroAction;
using testing::kX11DelayToleranceMs;
using testing::kX11WaitMs;
using testing::MoveTo;
using testing::Xdotool;

constexpr model::KeyButtonId kG1 = 1000;
constexpr quint32 kXKeyB = 56;

// One key event xdotool sends, and the wait before the next one.
struct Step {
    QString key;  // a key symbol, or an X key code
    bool down;
    int waitMs;
    model::KeyCode code;  // the key the recorder should name
};

QStringList Typing(std::span<const Step> steps) {
    QStringList arguments;
    for (const Step& step : steps) {
        arguments << (step.down ? QStringLiteral("keydown") : QStringLiteral("keyup")) << step.key;
        if (step.waitMs > 0) {
            arguments << QStringLiteral("sleep") << QString::number(step.waitMs / 1000.0, 'f', 3);
        }
    }
    return arguments;
}

QString Code(int xKeyCode) {
    return QString::number(xKeyCode);
}

class X11Record : public testing::EditorFixture {
  protected:
    void SetUp() override {
        if (auto why = testing::WhyNoX11Input()) {
            GTEST_SKIP() << *why;
        }
        // The working configuration as the main window has it after the keyboard arrived.
        ASSERT_TRUE(rig.session->LoadWorkingFile());
        ShowFor(kG1);
        Dialog().raise();
        Dialog().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog(), kX11WaitMs));
        Click(id::kTabMacro);
        Click(id::kMacroAdd);
        ASSERT_EQ(Page().macros().size(), 1u);
    }

    const model::editor::MacroPage& Page() { return Dialog().Editor().macroPage(); }
    MacroRecorder& Recorder() { return Dialog().Recorder(); }

    void SetRecordDelays(bool on) {
        if (Recorder().recordDelays() != on) {
            Click(id::kRecordDelay);
        }
        ASSERT_EQ(Recorder().recordDelays(), on);
    }
    // A click on the record button, as the user starts or stops a recording.
    void ClickRecord(bool recordingAfter) {
        ASSERT_TRUE(Xdotool(MoveTo(*Find<QWidget>(id::kRecord))
                            << QStringLiteral("click") << QStringLiteral("1")));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Recorder().recording() == recordingAfter; }, kX11WaitMs))
            << "recording should be " << recordingAfter;
    }
    // Waits for the rows the events should have made, and gives them.
    std::vector<MacroAction> RowsOnceThere(std::size_t count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Page().rows().size() >= count; }, kX11WaitMs))
            << Page().rows().size() << " rows";
        // Nothing more is coming: the events were all sent before.
        QTest::qWait(50);
        return Page().rows();
    }
    // OK, the main window's Apply, and what the keyboard then holds.
    void OkApplyAndReadBack(testing::KeyboardReadBack& back) {
        ASSERT_TRUE(Xdotool(MoveTo(*Find<QWidget>(id::kOk))
                            << QStringLiteral("click") << QStringLiteral("1")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Dialog().isVisible(); }, kX11WaitMs));
        EXPECT_GT(mainApplyEnabled, 0);
        const Status applied = rig.session->Apply(false);
        ASSERT_TRUE(applied) << applied.error().message;
        back = testing::ReadBack(rig.keyboard->Memory(), rig.session->CurrentProfile(),
                                 model::GKeySlotOfButton(kG1, 0));
    }
    // The keyboard holds exactly the recorded macro, played by G1.
    void ExpectOnKeyboard(const std::vector<MacroAction>& recorded) {
        testing::KeyboardReadBack back;
        ASSERT_NO_FATAL_FAILURE(OkApplyAndReadBack(back));
        ASSERT_TRUE(back.problem.empty()) << back.problem;
        ASSERT_EQ(back.macros.size(), 1u);
        EXPECT_EQ(testing::ActionsOf(back.macros[0]), testing::AsKept(recorded));
        EXPECT_EQ(back.key.type, static_cast<std::uint16_t>(model::AssignmentType::kMacro));
        EXPECT_EQ(back.key.value, 1u) << "G1 plays the first macro";
    }
};

TEST_F(X11Record, HeldKeysAndATypedWordAreRecordedWithTheTimesBetweenThem) {
    SetRecordDelays(true);
    ClickRecord(true);
    EXPECT_TRUE(Page().rows().empty()) << "the click that started the recording is not in it";
    // Right Ctrl held, "b" held past the X server's repeat delay (its repeats are not
    // recorded), then "word" typed with a different wait after every event.
    const Step steps[] = {
        {Code(testing::kXKeyRightCtrl), true, 300, 0x11D},
        {Code(testing::kXKeyRightCtrl), false, 150, 0x11D},
        {"b", true, 900, 0x030},
        {"b", false, 120, 0x030},
        {"w", true, 80, 0x011},
        {"w", false, 130, 0x011},
        {"o", true, 60, 0x018},
        {"o", false, 170, 0x018},
        {"r", true, 110, 0x013},
        {"r", false, 50, 0x013},
        {"d", true, 90, 0x020},
        {"d", false, 0, 0x020},
    };
    testing::XInputLog input;
    ASSERT_TRUE(Xdotool(Typing(steps)));
    const std::vector<MacroAction> rows = RowsOnceThere(std::size(steps));
    ClickRecord(false);
    ASSERT_GT(input.Presses(kXKeyB), 1) << "the X server did not repeat the held key";
    ASSERT_EQ(rows.size(), std::size(steps));
    const std::vector<quint64> times = input.UserEventTimes();
    ASSERT_GE(times.size(), std::size(steps));
    ASSERT_EQ(Page().rows(), rows) << "the click that stopped the recording is not in it";

    // Each row waits from its own event to the next one, as the X server timed them (what
    // xdotool waited, stretched by whatever kept it waiting longer); the last one has
    // nothing to wait for. So the press of a held key waits as long as the key was held.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(rows[i].code, step.code) << i;
        EXPECT_EQ(rows[i].release, step.down ? 0 : 1) << i;
        if (i + 1 == rows.size()) {
            EXPECT_EQ(rows[i].delayMs, 0u);
        } else {
            const auto waited = static_cast<int>(times[i + 1] - times[i]);
            EXPECT_NEAR(static_cast<int>(rows[i].delayMs), waited, kX11DelayToleranceMs)
                << "row " << i << " (" << step.key.toStdString() << "), xdotool slept "
                << step.waitMs << " ms";
        }
    }
    ExpectOnKeyboard(rows);
}

TEST_F(X11Record, WithoutRecordedDelaysEveryRowWaitsTheFixedTime) {
    SetRecordDelays(false);
    ClickRecord(true);
    // Right Shift + t, with waits far from the fixed time.
    const Step steps[] = {
        {Code(testing::kXKeyRightShift), true, 250, 0x036},
        {"t", true, 10, 0x014},
        {"t", false, 200, 0x014},
        {Code(testing::kXKeyRightShift), false, 0, 0x036},
    };
    ASSERT_TRUE(Xdotool(Typing(steps)));
    const std::vector<MacroAction> rows = RowsOnceThere(std::size(steps));
    ClickRecord(false);
    const std::vector<MacroAction> expected = {
        {50, 0x036, 0}, {50, 0x014, 0}, {50, 0x014, 1}, {0, 0x036, 1}};
    ASSERT_EQ(rows, expected);
    ExpectOnKeyboard(rows);
}

TEST_F(X11Record, ClicksAndADoubleClickAreRecordedButNotTheRecordButtonsOwn) {
    SetRecordDelays(true);
    ClickRecord(true);
    // Beside the rows, so that no click chooses a row to insert after.
    QWidget& label = *Find<QWidget>(id::kMacroNameLabel);
    // A click, a double click once the first can no longer pair with it, a right click;
    // pressed and released one by one, so that every wait between them is known.
    const QStringList clicks =
        MoveTo(label) + QStringList{
                            "mousedown", "1", "sleep", "0.04", "mouseup", "1", "sleep", "0.8",
                            "mousedown", "1", "sleep", "0.03", "mouseup", "1", "sleep", "0.09",
                            "mousedown", "1", "sleep", "0.03", "mouseup", "1", "sleep", "0.3",
                            "mousedown", "3", "sleep", "0.05", "mouseup", "3",
                        };
    testing::XInputLog input;
    ASSERT_TRUE(Xdotool(clicks));
    const std::vector<MacroAction> rows = RowsOnceThere(7);
    std::vector<quint64> times = input.UserEventTimes();
    ClickRecord(false);
    ASSERT_EQ(Page().rows(), rows);

    // The double click's second press is left out; both its releases are in.
    std::vector<std::pair<model::KeyCode, std::uint16_t>> events;
    for (const MacroAction& action : rows) {
        events.emplace_back(action.code, action.release);
    }
    using model::kMouseLeft;
    using model::kMouseRight;
    const std::vector<std::pair<model::KeyCode, std::uint16_t>> expected = {
        {kMouseLeft, 0}, {kMouseLeft, 1},  {kMouseLeft, 0}, {kMouseLeft, 1},
        {kMouseLeft, 1}, {kMouseRight, 0}, {kMouseRight, 1}};
    EXPECT_EQ(events, expected);
    // Each row waits until the next recorded event, as the X server timed them: the double
    // click's second press is not one, so its first release waits on to its second one.
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_EQ(times.size(), 8u);
    times.erase(times.begin() + 4);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        EXPECT_NEAR(static_cast<int>(rows[i].delayMs), static_cast<int>(times[i + 1] - times[i]),
                    kX11DelayToleranceMs)
            << "row " << i;
    }
    ExpectOnKeyboard(rows);
}

}  // namespace
}  // namespace q804
