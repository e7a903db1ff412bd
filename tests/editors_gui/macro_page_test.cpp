// The macro page and the recorder through the editor's widgets, on the offscreen platform:
// what the user types and clicks, what the copies hold, and what reaches the store and the
// simulated keyboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <vector>

#include "model/editor/macro_rules.h"
#include "model/key_tables.h"
#include "model/macro_area.h"
#include "tests/editors_gui/editor_fixture.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {
namespace {

namespace id = composite_id;
using model::MacroAction;
using testing::EditorFixture;
using testing::kMacroManager;

// The slot that G9 occupies in a profile's key table, used with Put and At.
constexpr model::KeySlot kSlotOfG9 = 273;

class MacroPageTest : public EditorFixture {
  protected:
    void OpenManager() {
        ShowFor(kMacroManager);
        // The macro list is visible only when the editor opened on its macro page.
        ASSERT_TRUE(Find<QComboBox>(id::kMacroList)->isVisible());
    }
    QComboBox& Macros() { return *Find<QComboBox>(id::kMacroList); }
    CReportCtrl& Rows() { return *Find<CReportCtrl>(id::kActionList); }
    const model::editor::MacroPage& Page() { return Dialog().Editor().macroPage(); }
    // Types into the combo box's line edit, which names the current macro.
    void TypeName(const QString& text) { QTest::keyClicks(Macros().lineEdit(), text); }
    void ChooseMacro(int index) {
        Macros().setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so it is emitted by hand to make the page
        // switch macros.
        emit Macros().activated(index);
    }
    void ChooseRow(int row) { Rows().SelectItem(row); }
    // Double-clicks a cell and gives the edit field that opens the text, then Enter.
    void EditCell(int row, int column, const QString& text) {
        // Deletes the editors of earlier edits that still await deleteLater, so findChild below
        // finds the field this double click opens and not an old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emit Rows().cellDoubleClicked(row, column);
        // findChild returns the first line edit under the list, which must be the one just opened.
        auto* field = Rows().findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        // Selecting all and deleting empties the field, so the text replaces the cell's old value.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        // Enter commits the edit.
        QTest::keyClick(field, Qt::Key_Return);
    }
    std::vector<std::uint32_t> Delays() {
        std::vector<std::uint32_t> delays;
        for (const MacroAction& action : Page().rows()) {
            delays.push_back(action.delayMs);
        }
        return delays;
    }
};

TEST_F(MacroPageTest, TypingInAnEmptyListMakesAMacroAndAddSkipsAClashingName) {
    OpenManager();
    EXPECT_FALSE(Find<QWidget>(id::kDeleteAction)->isEnabled()) << "no macro is current yet";
    TypeName(QStringLiteral("Greet"));
    ASSERT_EQ(Page().macros().size(), 1u);
    EXPECT_EQ(Page().macros()[0].name, u"Greet");
    EXPECT_EQ(Macros().itemText(0), QStringLiteral("Greet"));
    for (int control : {id::kRecord, id::kDeleteAction, id::kClearActions, id::kMoveTop}) {
        EXPECT_TRUE(Find<QWidget>(control)->isEnabled()) << control;
    }

    // "Macro #12" begins with "Macro #1", so the counter moves on to 2.
    TypeName(QString());
    Macros().lineEdit()->selectAll();
    TypeName(QStringLiteral("Macro #12"));
    EXPECT_EQ(Page().macros()[0].name, u"Macro #12") << "typing renames the current macro";
    // Add names the new macro "Macro #2" and gives it id 2, the next after the current macro's.
    Click(id::kMacroAdd);
    ASSERT_EQ(Macros().count(), 2);
    EXPECT_EQ(Macros().itemText(1), QStringLiteral("Macro #2"));
    EXPECT_EQ(Macros().currentIndex(), 1);
    EXPECT_EQ(Page().macros()[1].id, 2);
    EXPECT_TRUE(Find<QWidget>(id::kApply)->isEnabled());
    // No message was shown along the way.
    EXPECT_TRUE(texts.empty());
}

TEST_F(MacroPageTest, AHundredAndFirstMacroIsRefusedWithTheLimitInTheMessage) {
    // Ids 1 to 100 with names M1 to M0 repeating, for example id 10 and id 100 both named M0.
    for (std::uint16_t macroId = 1; macroId <= 100; ++macroId) {
        AddMacro(macroId, u"M" + std::u16string(1, static_cast<char16_t>(u'0' + macroId % 10)), 1);
    }
    OpenManager();
    // The hundred-and-first Add is refused: the count stays at 100 and one finished message
    // carries the limit.
    Click(id::kMacroAdd);
    EXPECT_EQ(Macros().count(), 100);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("100"))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("%d")));
}

TEST_F(MacroPageTest, DeletingAMacroAKeyPlaysAsksFirst) {
    AddMacro(3, u"Copy", 1);
    AddMacro(8, u"Paste", 5);
    // Gives G9 in profile 0 type 4 with value 3, the id of the macro Copy, so the deletion below
    // touches a key that plays it.
    Put(0, kSlotOfG9, 4, 3);
    OpenManager();
    ChooseMacro(0);

    // No first: the question is asked and the macro stays.
    answerYes = false;
    Click(id::kMacroDelete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].toStdString(), language->LangText("MACRO_DELETE_CONFIRM_OF_KEYS"));
    EXPECT_EQ(Macros().count(), 2) << "No keeps the macro";

    answerYes = true;
    Click(id::kMacroDelete);
    ASSERT_EQ(Macros().count(), 1);
    EXPECT_EQ(Macros().itemText(0), QStringLiteral("Paste"));
    EXPECT_EQ(Macros().currentIndex(), 0);
    // OK writes the page into the working store, where the key's type is then checked.
    Click(id::kOk);
    ASSERT_EQ(store.working.macros().size(), 1u);
    EXPECT_EQ(At(0, kSlotOfG9).type, 0) << "the key that played it is back to its own function";
}

TEST_F(MacroPageTest, TypedDelaysAreRoundedAndCappedWithTheirMessage) {
    AddMacro(3, u"Copy", 1);  // delays 32, 48, 20, 0
    OpenManager();
    ChooseMacro(0);
    struct Case {
        QString typed;
        std::uint32_t stored;
        bool warned;
    };
    // Typed text, the delay kept and whether a message follows: 12345 is cut to 12340, 50000
    // capped at 40000 with a warning, 7 cut to 0, and 40000 kept without one.
    const Case cases[] = {
        {"12345", 12340, false}, {"50000", 40000, true}, {"7", 0, false}, {"40000", 40000, false}};
    for (const Case& c : cases) {
        texts.clear();
        // Row 1, column 2 is the second action's delay.
        EditCell(1, 2, c.typed);
        EXPECT_EQ(Page().rows()[1].delayMs, c.stored) << c.typed.toStdString();
        EXPECT_EQ(Rows().GetItemText(1, 2), QString::number(c.stored));
        ASSERT_EQ(texts.size(), c.warned ? 1u : 0u) << c.typed.toStdString();
        if (c.warned) {
            EXPECT_TRUE(texts[0].contains(QStringLiteral("40000"))) << texts[0].toStdString();
            EXPECT_FALSE(texts[0].contains(QStringLiteral("%d")));
        }
    }
    // An emptied field changes nothing; letters never reach the number field.
    EditCell(0, 2, QString());
    EXPECT_EQ(Page().rows()[0].delayMs, 32u);
    // Only the digits reach the field: 19 is taken and cut to 10.
    EditCell(0, 2, QStringLiteral("x-19"));
    EXPECT_EQ(Page().rows()[0].delayMs, 10u) << "only the digits 19 were taken";
}

TEST_F(MacroPageTest, RowsAreMovedDeletedAndClearedAndAnUnsendableKeyIsRefused) {
    AddMacro(3, u"Copy", 1);  // LCtrl down, C down, C up, LCtrl up
    OpenManager();
    ChooseMacro(0);
    // Row 3 is the last of the four actions, the release that moves to the top.
    ChooseRow(3);
    Click(id::kMoveTop);
    EXPECT_EQ(Page().rows()[0], (MacroAction{0, 0x01D, 1}));
    EXPECT_EQ(Page().selectedRow(), 0);
    EXPECT_EQ(Rows().GetFirstSelectedItem(), 0);
    EXPECT_EQ(Rows().GetItemText(0, 1), QStringLiteral("\u2191"));
    // Moving down follows the row, so the selection goes from 0 to 1.
    Click(id::kMoveDown);
    EXPECT_EQ(Page().selectedRow(), 1);

    // The key cell offers the key picker's entries and takes the chosen key.
    emit Rows().cellDoubleClicked(1, 0);
    auto* keys = Rows().findChild<QComboBox*>();
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->count(), model::kPickerPositionCount);
    EXPECT_EQ(keys->currentIndex(), model::PickerPositionOfCode(Page().rows()[1].code));
    // Five entries on from the current one, wrapping past the end so the choice always differs.
    const int chosen = (keys->currentIndex() + 5) % model::kPickerPositionCount;
    keys->setCurrentIndex(chosen);
    emit keys->activated(chosen);
    EXPECT_EQ(Page().rows()[1].code, model::PickerCodeAt(chosen));
    EXPECT_EQ(Rows().GetItemText(1, 0).toStdString(), model::PickerNameAt(*language, chosen));

    // Deletes the selected row, leaving three of four.
    Click(id::kDeleteAction);
    EXPECT_EQ(Page().rows().size(), 3u);
    EXPECT_EQ(Rows().GetItemCount(), 3);
    // Clearing asks first; No keeps the rows, Yes empties the list.
    answerYes = false;
    Click(id::kClearActions);
    EXPECT_EQ(Page().rows().size(), 3u) << "No keeps the rows";
    answerYes = true;
    Click(id::kClearActions);
    EXPECT_EQ(Rows().GetItemCount(), 0);
}

// The recorder with a clock the test moves.
class MacroRecordingTest : public MacroPageTest {
  protected:
    // Opens the page, makes a macro named Rec, hands the recorder the test's clock and sets the
    // record-delays choice before starting.
    void StartRecording(bool recordDelays) {
        OpenManager();
        TypeName(QStringLiteral("Rec"));
        Dialog().Recorder().SetClock([this] { return now; });
        // The checkbox toggles, so it is clicked only when the current choice differs from the
        // wanted one.
        if (Dialog().Recorder().recordDelays() != recordDelays) {
            Click(id::kRecordDelay);
        }
        Click(id::kRecord);
        ASSERT_TRUE(Dialog().Recorder().recording());
    }
    // Moves the clock first, so the event happens after the given milliseconds.
    void Key(Qt::Key key, bool press, std::uint64_t after) {
        now += after;
        if (press) {
            QTest::keyPress(Rows().viewport(), key);
        } else {
            QTest::keyRelease(Rows().viewport(), key);
        }
    }
    // Starts at 1000 so the first event is not at time zero.
    std::uint64_t now = 1000;
};

TEST_F(MacroRecordingTest, KeysAndClicksAreRecordedWithTheirDelaysAndReachTheKeyboard) {
    // The working configuration as the main window has it after the keyboard arrived.
    ASSERT_TRUE(rig.session->LoadWorkingFile());
    StartRecording(true);
    // While recording, the macro list and Add are disabled so the current macro cannot change.
    EXPECT_FALSE(Macros().isEnabled());
    EXPECT_FALSE(Find<QWidget>(id::kMacroAdd)->isEnabled());
    Key(Qt::Key_A, true, 120);
    Key(Qt::Key_A, false, 80);
    now += 300;
    // A click beside the rows, so that it chooses no row to insert after.
    QWidget* label = Find<QWidget>(id::kMacroNameLabel);
    const QPoint inLabel = label->rect().center();
    QTest::mousePress(label, Qt::LeftButton, {}, inLabel);
    now += 50;
    QTest::mouseRelease(label, Qt::LeftButton, {}, inLabel);
    now += 990;
    // The click that stops the recording stays out of the macro.
    Click(id::kRecord);
    EXPECT_FALSE(Dialog().Recorder().recording());
    EXPECT_TRUE(Macros().isEnabled());

    // Each row holds the time to the next event: A press 80 before its release, the release 300
    // before the mouse press, the press 50 before its release; the last row gets 0, and the 120
    // before the first key and the 990 before stopping are kept nowhere.
    const std::vector<MacroAction> expected = {
        {80, 0x01E, 0}, {300, 0x01E, 1}, {50, model::kMouseLeft, 0}, {0, model::kMouseLeft, 1}};
    ASSERT_EQ(Page().rows(), expected);

    Click(id::kOk);
    ASSERT_EQ(store.working.macros().size(), 1u);
    // Writes the working store to the simulated keyboard, whose macro area is then decoded as the
    // program decodes it.
    const Status applied = rig.session->Apply(false);
    ASSERT_TRUE(applied) << applied.error().message;
    const auto decoded = model::DecodeMacroArea(rig.keyboard->Memory().macroArea, u"M");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded.value().size(), 1u);
    std::vector<MacroAction> onKeyboard;
    for (std::size_t i = 0; i < decoded.value()[0].usableActionCount(); ++i) {
        onKeyboard.push_back(decoded.value()[0].action(i));
    }
    // All four delays are whole steps of 10 ms, so the keyboard keeps them unchanged.
    EXPECT_EQ(onKeyboard, expected);
}

TEST_F(MacroRecordingTest, WithoutRecordedDelaysEveryRowWaitsTheFixedTime) {
    StartRecording(false);
    Key(Qt::Key_B, true, 7);
    Key(Qt::Key_B, false, 3000);
    Key(Qt::Key_C, true, 1);
    // With delays off, the recorder gives every row the same delay whatever the time given, so
    // 12345 only serves to ask for that value.
    const std::uint32_t fixed = model::editor::RecordedDelay(12345, false);
    // The 7 and 3000 ms gaps are ignored: both first rows get the fixed delay, and the last row 0.
    EXPECT_EQ(Delays(), (std::vector<std::uint32_t>{fixed, fixed, 0}));
}

TEST_F(MacroRecordingTest, HeldKeysDoubleClicksAndPrintScreenAreRecordedOnce) {
    StartRecording(true);
    Key(Qt::Key_D, true, 10);
    // A held key repeats as a press, as a release and a press both marked as repeats, or (on
    // X11, when the toolkit could not pair them) as a plain release and a repeated press.
    auto repeat = [&](QEvent::Type type, bool markedRepeat) {
        QKeyEvent event(type, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"), markedRepeat);
        QApplication::sendEvent(Rows().viewport(), &event);
    };
    // A press marked as a repeat, a marked release and press pair, then a plain release followed
    // by a marked press: none of them adds a row.
    repeat(QEvent::KeyPress, true);
    repeat(QEvent::KeyRelease, true);
    repeat(QEvent::KeyPress, true);
    repeat(QEvent::KeyRelease, false);
    repeat(QEvent::KeyPress, true);
    Key(Qt::Key_D, false, 10);
    // Nothing follows the release: it is recorded a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Page().rows().size() == 2; }, 2000));
    // Press, release, double click, release: the double click is the second press.
    QWidget* label = Find<QWidget>(id::kMacroNameLabel);
    const QPoint inLabel = label->rect().center();
    QTest::mouseClick(label, Qt::LeftButton, {}, inLabel);
    QMouseEvent second(QEvent::MouseButtonDblClick, inLabel, label->mapToGlobal(inLabel),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &second);
    QTest::mouseRelease(label, Qt::LeftButton, {}, inLabel);
    // A Print Screen whose press the desktop kept gets its press added; a whole one does not.
    Key(Qt::Key_Print, false, 10);
    Key(Qt::Key_Print, true, 10);
    Key(Qt::Key_Print, false, 10);
    // The last release waits for a repeat that does not come; stopping records it.
    Click(id::kRecord);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> events;
    for (const MacroAction& action : Page().rows()) {
        events.emplace_back(action.code, action.release);
    }
    using model::kMouseLeft;
    using model::kPrintScreen;
    EXPECT_EQ(events, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x020, 0},
                                                                            {0x020, 1},
                                                                            {kMouseLeft, 0},
                                                                            {kMouseLeft, 1},
                                                                            {kMouseLeft, 1},
                                                                            {kPrintScreen, 0},
                                                                            {kPrintScreen, 1},
                                                                            {kPrintScreen, 0},
                                                                            {kPrintScreen, 1}}));
}

TEST_F(MacroPageTest, TheRecordDelaysChoiceIsKeptUnderTheNameInTheUsersLanguage) {
    const std::string name = language->LangText("MACRO_ACTION_RECORD_DELAY");
    struct Case {
        const char* stored;
        bool on;
        const char* normalised;
    };
    // Stored "1" turns the choice on; "7" and "" turn it off and are rewritten as "0".
    for (const Case& c : {Case{"1", true, "1"}, Case{"7", false, "0"}, Case{"", false, "0"}}) {
        ASSERT_TRUE(appProfile.WriteAppProfileString("PROFILES", name, c.stored));
        OpenManager();
        EXPECT_EQ(Find<QCheckBox>(id::kRecordDelay)->isChecked(), c.on) << c.stored;
        EXPECT_EQ(appProfile.GetAppProfileString("PROFILES", name, "?"), c.normalised);
        // Cancel closes the dialog so the next round opens it afresh and reads the stored value
        // again.
        Click(id::kCancel);
    }
    OpenManager();
    // Checking the box writes "1" under the same name at once.
    Click(id::kRecordDelay);
    EXPECT_TRUE(Dialog().Recorder().recordDelays());
    EXPECT_EQ(appProfile.GetAppProfileString("PROFILES", name, "?"), "1");
}

TEST_F(MacroRecordingTest, LeavingThePageOrEditingADelayStopsTheRecording) {
    StartRecording(true);
    Key(Qt::Key_E, true, 10);
    // Editing a delay while recording stops the recording and keeps the typed 70.
    EditCell(0, 2, QStringLiteral("70"));
    EXPECT_FALSE(Dialog().Recorder().recording());
    EXPECT_EQ(Page().rows()[0].delayMs, 70u);
    // Starts recording again, so that OK must stop it as it leaves the page.
    Click(id::kRecord);
    Click(id::kOk);
    EXPECT_FALSE(Dialog().Recorder().recording());
}

}  // namespace
}  // namespace q804
