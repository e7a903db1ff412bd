// The assignment editor's window offscreen, against the simulated keyboard.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "foundation/per_user.h"
#include "model/key_table_codec.h"
#include "model/profiles.h"
#include "tests/editors_gui/editor_fixture.h"
#include "ui/skin/color_static.h"
#include "ui/skin/png_button.h"
#include "ui/skin/report_ctrl.h"

namespace q804 {
namespace {

namespace id = composite_id;
using model::editor::Page;
using testing::EditorFixture;

constexpr model::KeyButtonId kF1 = 1010;        // slot 0x3B
constexpr model::KeyButtonId kCapsLock = 1069;  // slot 0x3A
constexpr model::KeyButtonId kKeyA = 1058;      // slot 0x1E

class CompositeDialogTest : public EditorFixture {
  protected:
    QLineEdit* KeyField() { return Find<QLineEdit>(id::kKeyField); }
    // Sends the key to whichever widget has focus, and falls back to the key field only when
    // nothing has focus. This lets the tests exercise the dialog's own routing of keys (capture,
    // help, list navigation) instead of forcing a target.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : KeyField(), key, modifiers);
    }
    // Reports visibility, not enablement: a control hidden by a page switch gives false even when
    // it is still enabled.
    bool Shown(int controlId) { return Find<QWidget>(controlId)->isVisible(); }
};

TEST_F(CompositeDialogTest, AMediaKeyChosenInTheEditorReachesTheKeyboardsKeyTable) {
    ASSERT_TRUE(rig.session->ReadKeyboardBasics());
    ASSERT_TRUE(rig.session->LoadWorkingFile());

    // The main window's key button: a click runs the editor modally.
    QPushButton keyButton;
    int result = -99;
    // OpenForKey runs the editor modally inside the click handler and returns only when it closes.
    // The scripted choice must therefore be queued beforehand; singleShot(0) fires once the modal
    // event loop is running.
    QObject::connect(&keyButton, &QPushButton::clicked, [&] { result = Dialog().OpenForKey(kF1); });
    QTimer::singleShot(0, [&] {
        Click(id::kTabMedia);
        auto* list = Find<QComboBox>(id::kMediaList);
        ASSERT_TRUE(list->isVisible());
        // Starting from the list's first entry, one Down press selects the second entry, which is
        // stored as value 1 of type 7 in slot 0x3B.
        QTest::keyClick(list, Qt::Key_Down);  // Play/Pause, the second entry
        Click(id::kOk);
    });
    // Returns only after the queued lambda has clicked OK and the modal loop has ended, so result
    // holds the editor's return code from here on.
    QTest::mouseClick(&keyButton, Qt::LeftButton);
    ASSERT_EQ(result, Quorvane_DlgComposite::kResultOk);
    EXPECT_EQ(At(0, 0x3B), (model::AssignmentEntry{.type = 7, .value = 1}));
    EXPECT_GT(mainApplyEnabled, 0);
    // The clicked key is highlighted when the editor opens and unhighlighted when it closes, once
    // each and in that order.
    EXPECT_EQ(highlights, (std::vector<std::pair<int, bool>>{{kF1, true}, {kF1, false}}));

    // The main window's Apply.
    ASSERT_TRUE(rig.session->Apply(false));
    const model::KeyTable matrix = rig.session->deviceState().defaultMatrix.Copy();
    int position = -1;
    // Scans every matrix position for key 0x03B; if several positions held it, the last one would
    // win.
    for (int p = 0; p < model::kMatrixPositions; ++p) {
        if (model::PositionKey(matrix, p) == 0x03B) {
            position = p;
        }
    }
    ASSERT_GE(position, 0) << "F1 sits somewhere in the key table";
    const auto memory = rig.keyboard->Memory();
    const auto table = memory.KeyTable(0);
    // Each key-table entry takes three bytes, so position p starts at byte p * 3; position 10, for
    // example, reads bytes 30, 31 and 32.
    const auto at = static_cast<std::size_t>(position) * 3;
    EXPECT_EQ(table[at], 0x03);
    EXPECT_EQ(table[at + 1], 0xCD) << "consumer usage of Play/Pause, low byte";
    EXPECT_EQ(table[at + 2], 0x00);
}

TEST_F(CompositeDialogTest, ThreeRemapsAreReadBackFromTheKeyboardAfterARestart) {
    ASSERT_TRUE(rig.session->ReadKeyboardBasics());
    ASSERT_TRUE(rig.session->LoadWorkingFile());
    // Queues the choice and the OK click, then opens the editor modally, as in the test above. The
    // queued lambda captures choose by reference, which holds because it runs before OpenForKey
    // returns.
    auto edit = [&](model::KeyButtonId button, const std::function<void()>& choose) {
        QTimer::singleShot(0, [&] {
            choose();
            Click(id::kOk);
        });
        EXPECT_EQ(Dialog().OpenForKey(button), Quorvane_DlgComposite::kResultOk) << button;
    };
    edit(kCapsLock, [&] { QTest::keyClick(KeyField(), Qt::Key_Super_R); });
    // Button 1000 writes slot 256, as the entry(256) checks below show.
    edit(1000, [&] {  // G1
        Click(id::kTabMedia);
        QTest::keyClick(Find<QComboBox>(id::kMediaList), Qt::Key_Down);
    });
    // Choosing the mouse alone, with no list change, leaves the mouse list on its first entry.
    edit(kF1, [&] { Click(id::kChooseMouse); });  // the first mouse entry: left button
    ASSERT_TRUE(rig.session->Apply(false));

    // A new start without a working file: everything comes from the keyboard again.
    std::filesystem::remove(rig.session->WorkingFile());
    {
        // The fresh default store is installed while the working set's lock is held. Together with
        // the removed working file, this makes ReloadFromKeyboard rebuild every entry from
        // keyboard memory.
        auto lock = store.working.Lock();
        store.InstallNewDefaultStore();
    }
    ASSERT_EQ(rig.session->ReloadFromKeyboard().kind, session::ReloadOutcome::Kind::kLoaded);
    model::AssignmentStore& restarted = store;
    const auto entry = [&](model::KeySlot slot) { return restarted.working.EntryAt(0, slot); };
    // Keyboard and mouse codes both come back as type 2; only the value distinguishes a key
    // (0x15C) from a mouse button (0x171).
    EXPECT_EQ(entry(0x3A).type, 2);
    EXPECT_EQ(entry(0x3A).value, 0x15Cu) << "Caps Lock as Right Win";
    EXPECT_EQ(entry(256).type, 7);
    EXPECT_EQ(entry(256).value, 1u) << "G1 as Play/Pause";
    EXPECT_EQ(entry(0x3B).type, 2);
    EXPECT_EQ(entry(0x3B).value, 0x171u) << "F1 as the left mouse button";
}

TEST_F(CompositeDialogTest, TheSingleKeyPageTakesKeysAndSwallowsThem) {
    ShowFor(kKeyA);
    // Opening on a plain key lands on the single-key page, which captures keys.
    ASSERT_TRUE(Dialog().CapturingKeys());
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        model::KeyCode code;
    };
    // Rows run in order against one open editor, and each row's code must become both capturedCode
    // and the key field's name. The keypad modifier separates keys that share a Qt key: Insert
    // alone gives 0x152, while Insert with the keypad modifier gives 0x052.
    const Case cases[] = {
        {"B", Qt::Key_B, Qt::NoModifier, 0x030},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, 0x152},
        {"keypad 0, NumLock off", Qt::Key_Insert, Qt::KeypadModifier, 0x052},
        {"keypad 7, NumLock on", Qt::Key_7, Qt::KeypadModifier, 0x047},
        {"Escape does not close", Qt::Key_Escape, Qt::NoModifier, 0x001},
        {"Enter does not close", Qt::Key_Return, Qt::NoModifier, 0x01C},
        {"Tab does not move the focus", Qt::Key_Tab, Qt::NoModifier, 0x00F},
        {"F1 is a key here, not help", Qt::Key_F1, Qt::NoModifier, 0x03B},
        {"Menu", Qt::Key_Menu, Qt::NoModifier, 0x15D},
    };
    for (const auto& c : cases) {
        // Focus is recorded before each press so the test can check that no key, Tab included,
        // moves it.
        QWidget* focus = QApplication::focusWidget();
        Press(c.key, c.modifiers);
        EXPECT_EQ(Dialog().Editor().capturedCode(), c.code) << c.what;
        EXPECT_EQ(KeyField()->text(),
                  QString::fromStdString(model::KeyNameOfCode(*language, c.code)))
            << c.what;
        EXPECT_TRUE(Dialog().isVisible()) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), focus) << c.what;
    }
    // On this page F1 is captured as a key, so no help page is opened.
    EXPECT_TRUE(openedUrls.empty());
    // Any capture marks the editor as changed and enables its own Apply.
    EXPECT_TRUE(Find<QPushButton>(id::kApply)->isEnabled());

    // Held keys repeat; only the first press counts.
    int captures = 0;
    QObject::connect(&Dialog(), &Quorvane_DlgComposite::keyCaptured, [&] { ++captures; });
    // The autorepeat flag is set, so the press is ignored and the captured code stays 0x15D from
    // the Menu row.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QString("c"), true);
    QApplication::sendEvent(KeyField(), &repeat);
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(Dialog().Editor().capturedCode(), 0x15D);
    // X11 repeats as a release and a press at the same moment, not always marked as such.
    auto send = [&](QEvent::Type type, quint64 time) {
        QKeyEvent event(type, Qt::Key_C, Qt::NoModifier, QString("c"));
        event.setTimestamp(time);
        QApplication::sendEvent(KeyField(), &event);
    };
    // A release and a press with the same timestamp, 5000, are taken as a repeat and produce no
    // capture.
    send(QEvent::KeyRelease, 5000);
    send(QEvent::KeyPress, 5000);
    EXPECT_EQ(captures, 0);
    send(QEvent::KeyRelease, 5040);
    // This press comes 260 ms after the release at 5040, so it counts as a new press and captures
    // 0x02E.
    send(QEvent::KeyPress, 5300);  // pressed again
    EXPECT_EQ(captures, 1);
    EXPECT_EQ(Dialog().Editor().capturedCode(), 0x02E);
}

TEST_F(CompositeDialogTest, AKeyTheKeyboardCannotSendIsRefusedWithAMessage) {
    ShowFor(kKeyA);
    // B is captured first, so the refused key has a prior value to fall back on.
    Press(Qt::Key_B);
    int captures = 0;
    QObject::connect(&Dialog(), &Quorvane_DlgComposite::keyCaptured, [&] { ++captures; });
    // F13 is refused with one message and no capture; the field keeps B's name and OK stores
    // 0x030.
    Press(Qt::Key_F13);
    EXPECT_EQ(messages, std::vector<std::string>{"KEY_CANNOT_SEND"});
    EXPECT_EQ(captures, 0);
    EXPECT_EQ(KeyField()->text(), QString::fromStdString(model::KeyNameOfCode(*language, 0x030)));
    Click(id::kOk);
    EXPECT_EQ(At(0, 0x1E), (model::AssignmentEntry{.type = 2, .value = 0x030}));
}

TEST_F(CompositeDialogTest, WithTheMouseChosenKeysAreSwallowedButOnlyTheWindowsKeysCount) {
    ShowFor(kKeyA);
    // Choosing the mouse disables the key field and enables the mouse list.
    Click(id::kChooseMouse);
    EXPECT_TRUE(Find<QComboBox>(id::kMouseList)->isEnabled());
    EXPECT_FALSE(KeyField()->isEnabled());
    // With the mouse chosen, B is swallowed and leaves the field empty, but Meta is still taken as
    // 0x15B and switches the choice back to the keyboard.
    Press(Qt::Key_B);
    EXPECT_EQ(KeyField()->text(), QString());
    Press(Qt::Key_Meta);
    EXPECT_EQ(KeyField()->text(), QString::fromStdString(model::KeyNameOfCode(*language, 0x15B)));
    EXPECT_TRUE(Find<QCheckBox>(id::kChooseKeyboard)->isChecked());
    Click(id::kOk);
    EXPECT_EQ(At(0, 0x1E), (model::AssignmentEntry{.type = 2, .value = 0x15B}));
}

TEST_F(CompositeDialogTest, OtherPagesLetKeysThroughAndF1OpensTheHelp) {
    // Type 8 with value 3 opens the editor on the function page with list index 3 selected.
    Put(0, 0x1E, 8, 3);
    ShowFor(kKeyA);
    EXPECT_TRUE(Shown(id::kFunctionList));
    EXPECT_FALSE(Dialog().CapturingKeys());
    auto* list = Find<QComboBox>(id::kFunctionList);
    EXPECT_EQ(list->currentIndex(), 3);
    EXPECT_EQ(QApplication::focusWidget(), list);
    // Off the single-key page, F1 goes to help, and the help URL is a local file ending in
    // Help/index.html.
    Press(Qt::Key_F1);
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_TRUE(openedUrls[0].toLocalFile().endsWith("Help/index.html"));
    Press(Qt::Key_Escape);
    Press(Qt::Key_Return);
    EXPECT_TRUE(Dialog().isVisible()) << "Enter and Escape do not close the editor";
    // Down reaches the list, moves it from 3 to 4, and OK stores 4.
    Press(Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 4) << "the list takes its keys";
    Click(id::kOk);
    EXPECT_EQ(At(0, 0x1E).value, 4u);
}

TEST_F(CompositeDialogTest, EachPageShowsOnlyItsControls) {
    ShowFor(kKeyA);
    struct Case {
        int tab;
        std::vector<int> shown;
        std::vector<int> hidden;
    };
    const Case cases[] = {
        {id::kTabMedia,
         {id::kMediaList, id::kMediaHint},
         {id::kKeyField, id::kMouseList, id::kFunctionList, id::kMacroList, id::kLoopCount}},
        {id::kTabFunction,
         {id::kFunctionList, id::kFunctionHint},
         {id::kMediaList, id::kKeyField, id::kMacroNameLabel}},
        {id::kTabMacro,
         {id::kMacroList, id::kActionList, id::kLoopCount, id::kLoopCountLabel,
          id::kMacroNameLabel},
         {id::kSingleKeyHint, id::kKeyField, id::kMediaList, id::kFunctionList}},
        {id::kTabKey,
         {id::kSingleKeyHint, id::kKeyField, id::kChooseKeyboard, id::kChooseMouse, id::kMouseList,
          id::kKeyboardLabel, id::kMouseLabel},
         {id::kMacroList, id::kMediaList, id::kFunctionHint}},
    };
    // For each tab: its controls are shown and the others hidden, only the clicked tab button has
    // the checked look, and keys are captured only on the key tab.
    for (const auto& c : cases) {
        Click(c.tab);
        for (int shown : c.shown) {
            EXPECT_TRUE(Shown(shown)) << "tab " << c.tab << " control " << shown;
        }
        for (int hidden : c.hidden) {
            EXPECT_FALSE(Shown(hidden)) << "tab " << c.tab << " control " << hidden;
        }
        for (int tab : {id::kTabKey, id::kTabMacro, id::kTabMedia, id::kTabFunction}) {
            EXPECT_EQ(Find<CPngButton>(tab)->IsCheckedLook(), tab == c.tab) << tab;
        }
        EXPECT_EQ(Dialog().CapturingKeys(), c.tab == id::kTabKey);
    }
}

TEST_F(CompositeDialogTest, TheMacroManagerIsCentredAndStoresTheMacroInG9) {
    AddMacro(3, u"Copy", 1);
    AddMacro(8, u"Paste", 5);
    // Bank 1 combined with button 1143 opens the macro manager. It is centred on the primary
    // screen instead of being placed beside a key.
    bank = 1;
    onScreenKeyboard = "/usr/bin/onboard";
    ShowFor(1143);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Dialog().pos(), QPoint(screen.left() + (screen.width() - Dialog().width()) / 2,
                                     screen.top() + (screen.height() - Dialog().height()) / 2));
    // The macro manager disables the other tabs and Clear, and blanks the key tab's label.
    for (int tab : {id::kTabKey, id::kTabMedia, id::kTabFunction, id::kClear}) {
        EXPECT_FALSE(Find<QWidget>(tab)->isEnabled()) << tab;
    }
    EXPECT_EQ(Find<CPngButton>(id::kTabKey)->text(), QString());
    EXPECT_EQ(Find<ColorStatic>(id::kHeading)->Text(),
              QString::fromStdString(language->LangText("MACRO_EDIT_TISHI")));
    auto* macros = Find<QComboBox>(id::kMacroList);
    // The two macros from AddMacro appear in the order they were added; index 1 is Paste.
    ASSERT_EQ(macros->count(), 2);
    EXPECT_EQ(macros->itemText(1), QStringLiteral("Paste"));
    EXPECT_EQ(Find<CReportCtrl>(id::kActionList)->GetItemCount(), 4);

    macros->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
    // dialog's selection handler.
    emit macros->activated(1);
    // The loop count comes from Paste's AddMacro call.
    EXPECT_EQ(Find<QLineEdit>(id::kLoopCount)->text(), QStringLiteral("5"));
    QTest::keyClicks(Find<QLineEdit>(id::kLoopCount), "0");
    EXPECT_EQ(Find<QLineEdit>(id::kLoopCount)->text(), QStringLiteral("50"));
    QTest::keyClicks(Find<QLineEdit>(id::kLoopCount), "0");
    // Typing "0" after "50" would give 500, which exceeds the field's limit and is corrected to
    // 255.
    EXPECT_EQ(Find<QLineEdit>(id::kLoopCount)->text(), QStringLiteral("255")) << "corrected";
    Click(id::kOk);
    // Slot 273 gets type 4, the corrected loop count 255 in extra, and 8, the first argument given
    // to AddMacro for Paste, as value.
    EXPECT_EQ(At(0, 273), (model::AssignmentEntry{.type = 4, .extra = 255, .value = 8}));

    // The next ordinary opening has its tabs back.
    bank = 0;
    ShowFor(kKeyA);
    for (int tab :
         {id::kTabKey, id::kTabMedia, id::kTabFunction, id::kClear, id::kOnScreenKeyboard}) {
        EXPECT_TRUE(Find<QWidget>(tab)->isEnabled()) << tab;
    }
    EXPECT_EQ(Find<CPngButton>(id::kTabMedia)->text(),
              QString::fromStdString(language->LangText("MULTI_MEDIA")));
}

TEST_F(CompositeDialogTest, TheColourSelectViewFlipsTheFlagWithoutOpening) {
    colourMode = true;
    // In colour mode OpenForKey only toggles colourSelected on entry (0, 0) and shows nothing; the
    // second call toggles it back to 0.
    EXPECT_EQ(Dialog().OpenForKey(kKeyA), Quorvane_DlgComposite::kColourSelectionServed);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(At(0, 0).colourSelected, 1u) << "A is row 0 of the key buttons";
    EXPECT_EQ(colourLooks, (std::vector<std::pair<int, bool>>{{kKeyA, true}}));
    EXPECT_EQ(mainApplyEnabled, 1);
    EXPECT_EQ(Dialog().OpenForKey(kKeyA), Quorvane_DlgComposite::kColourSelectionServed);
    EXPECT_EQ(At(0, 0).colourSelected, 0u);
    // Colour toggling never highlights keys.
    EXPECT_TRUE(highlights.empty());
}

TEST_F(CompositeDialogTest, NothingOpensForAnUnknownButtonOrWithoutAKeyboard) {
    // Unknown buttons are refused silently, with no message.
    EXPECT_EQ(Dialog().OpenForKey(1016), Quorvane_DlgComposite::kNotAKey);
    EXPECT_EQ(Dialog().OpenForKey(1174), Quorvane_DlgComposite::kNotAKey);
    EXPECT_TRUE(messages.empty());

    // With the keyboard unplugged and the profile forgotten, even a valid key is refused with the
    // no-device message, and the editor never opens.
    rig.keyboard->Unplug();
    rig.session->ForgetProfile();
    EXPECT_EQ(Dialog().OpenForKey(kKeyA), Quorvane_DlgComposite::kNotAKey);
    EXPECT_EQ(messages, std::vector<std::string>{"MAIN_NO_DEVICE_PROMPT"});
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().OpenCount(), 0);
}

TEST_F(CompositeDialogTest, AnEntryWithoutAPageSurvivesOkAndCancel) {
    // A type 3 entry with text has no page of its own in the editor, so the key field opens empty.
    Put(0, 0x3A, 3, 0, u"/usr/bin/xterm");
    const model::AssignmentEntry before = At(0, 0x3A);
    // Cancel runs first and OK second; both must leave the entry and its text exactly as they
    // were.
    for (int button : {id::kCancel, id::kOk}) {
        ShowFor(kCapsLock);
        EXPECT_EQ(KeyField()->text(), QString());
        Click(button);
        EXPECT_FALSE(Dialog().isVisible());
        EXPECT_EQ(At(0, 0x3A), before) << button;
        ASSERT_TRUE(store.working.TextAt(0x3A)) << button;
        EXPECT_EQ(*store.working.TextAt(0x3A), u"/usr/bin/xterm") << button;
    }
}

TEST_F(CompositeDialogTest, ClearOnTheMediaPageThenOkRestoresTheFactoryFunction) {
    Put(0, 0x3B, 7, 6);
    ShowFor(kF1);
    // Clear switches from the media page to an empty key field, and OK then writes an all-zero
    // entry.
    Click(id::kClear);
    EXPECT_TRUE(Shown(id::kKeyField));
    EXPECT_EQ(KeyField()->text(), QString());
    Click(id::kOk);
    EXPECT_EQ(At(0, 0x3B), model::AssignmentEntry{});
}

TEST_F(CompositeDialogTest, TheEditorsApplyStoresRefreshesTheKeysAndEnablesTheMainApply) {
    ShowFor(kCapsLock);
    auto* apply = Find<QPushButton>(id::kApply);
    // The editor's Apply starts disabled and turns on only after a capture.
    EXPECT_FALSE(apply->isEnabled());
    QTest::keyClick(KeyField(), Qt::Key_Meta);
    ASSERT_TRUE(apply->isEnabled());
    const auto before = rig.keyboard->Memory().keyTables;
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(At(0, 0x3A).value, 0x15Bu);
    EXPECT_EQ(mainApplyEnabled, 1);
    // The editor's Apply changes only the working set; keyboard memory stays as it was until the
    // main Apply.
    EXPECT_EQ(rig.keyboard->Memory().keyTables, before) << "only the main Apply writes";
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(Dialog().isVisible()) << "Apply leaves the editor open";
    // Apply refreshes the looks of all 115 key buttons, not just the edited one.
    ASSERT_EQ(looks.size(), 115u);
    const auto caps = std::find_if(looks.begin(), looks.end(),
                                   [](const auto& look) { return look.button == kCapsLock; });
    ASSERT_NE(caps, looks.end());
    EXPECT_TRUE(caps->marked);
    // The tooltip joins the key's name, two prompt texts and the assigned key's name, then a
    // closing parenthesis.
    EXPECT_EQ(caps->tooltip, language->LangText("IDS_KEYBOARD_CAPS") +
                                 language->LangText("KEY_PROMPT_SET") +
                                 language->LangText("KEY_PROMPT_SINGLE") +
                                 model::KeyNameOfCode(*language, 0x15B) + ")");
}

TEST_F(CompositeDialogTest, ClosingFromTheMainWindowCancelsAndLetsTheKeysGo) {
    ShowFor(kKeyA);
    ASSERT_TRUE(Dialog().CapturingKeys());
    QTest::keyClick(KeyField(), Qt::Key_B);
    EXPECT_EQ(Dialog().OpenCount(), 1);
    // Closing from outside counts as Cancel: the captured B is dropped, the open count returns to
    // 0, capture stops, and the key is unhighlighted.
    Dialog().CloseIfOpen();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().result(), Quorvane_DlgComposite::kResultCancel);
    EXPECT_EQ(Dialog().OpenCount(), 0);
    EXPECT_FALSE(Dialog().CapturingKeys());
    EXPECT_EQ(At(0, 0x1E).type, 0) << "nothing applied";
    EXPECT_EQ(highlights.back(), std::make_pair(int{kKeyA}, false));
}

TEST_F(CompositeDialogTest, PlacedBesideTheClickedKey) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    keyRect = QRect(screen.left() + 10, screen.top() + 10, 40, 30);
    ShowFor(kKeyA);
    // The editor's top-left corner goes to the key's bottom-right: left 10 + 40 = 50 and top 10 +
    // 30 = 40 past the screen origin.
    EXPECT_EQ(Dialog().pos(), QPoint(screen.left() + 50, screen.top() + 40)) << "below-right";
    Dialog().CloseIfOpen();
    // At the bottom-right corner there is room only above-left.
    keyRect = QRect(screen.right() - 40, screen.bottom() - 30, 40, 30);
    ShowFor(kKeyA);
    // Near the bottom-right corner, the editor's bottom-right corner meets the key's top-left
    // instead.
    EXPECT_EQ(Dialog().pos(),
              QPoint(keyRect->left() - Dialog().width(), keyRect->top() - Dialog().height()));
}

TEST_F(CompositeDialogTest, TheOnScreenKeyboardButtonStartsOneOnlyWhenInstalled) {
    ShowFor(kKeyA);
    // With no on-screen keyboard program set, the button is disabled.
    EXPECT_FALSE(Find<QWidget>(id::kOnScreenKeyboard)->isEnabled());
    Dialog().CloseIfOpen();
    onScreenKeyboard = "/usr/bin/onboard";
    ShowFor(kKeyA);
    Click(id::kOnScreenKeyboard);
    // Once a path is set, one click starts that program exactly once.
    EXPECT_EQ(startedPrograms, std::vector<QString>{"/usr/bin/onboard"});
}

TEST_F(CompositeDialogTest, KeyLooksAndFactoryDefaultsFollowTheBankShown) {
    // Slots 258 and 267 hold the same G3 key in banks A and B, with different types and values.
    Put(0, 258, 7, 1);  // G3, bank A
    Put(0, 267, 8, 2);  // G3, bank B
    bank = 1;
    Dialog().RefreshAllKeyTooltips();
    ASSERT_EQ(looks.size(), 115u);
    // In bank 1, looks[2] belongs to button 1002 and its tooltip is built from bank B's entry.
    EXPECT_EQ(looks[2].button, 1002);
    EXPECT_TRUE(looks[2].tooltip.find(language->LangText("FUNC_KEY_DESC3")) != std::string::npos)
        << looks[2].tooltip;

    ShowFor(1002);
    // Opening 1002 in bank 1 targets slot 267, so the function list shows that entry's index 2.
    EXPECT_EQ(Dialog().Editor().target().slot, 267);
    EXPECT_EQ(Find<QComboBox>(id::kFunctionList)->currentIndex(), 2);
    Click(id::kCancel);

    bank = 0;
    // Reset with bank 0 zeroes every byte of bank A's G3 entry, leaves bank B alone, unmarks the
    // key and enables the main Apply.
    Dialog().ResetProfileKeys();
    EXPECT_EQ(At(0, 258).type, 0);
    EXPECT_EQ(At(0, 258), model::AssignmentEntry{}) << "every byte of the entry zero";
    EXPECT_EQ(At(0, 267).type, 8) << "bank B untouched";
    EXPECT_FALSE(looks[2].marked);
    EXPECT_EQ(mainApplyEnabled, 1);
}

TEST_F(CompositeDialogTest, ASkinWithoutAButtonsPlaceStillWorksButOneWithoutAPictureSaysWhich) {
    // A copy of the skin whose layout has no place for Clear.
    const std::filesystem::path skins = dir / "Skins";
    std::filesystem::copy(std::filesystem::path(Q804_RUNTIME_DIR) / "Skins", skins);
    std::string layout = testing::ReadText(skins / "Composite.ini");
    const auto line = layout.find("CONTROL_CLEAR=");
    ASSERT_NE(line, std::string::npos);
    // Erases the CONTROL_CLEAR line together with its newline, so the layout keeps no place for
    // Clear.
    layout.erase(line, layout.find('\n', line) - line + 1);
    dir.Write("Skins/Composite.ini", layout);
    EditorServices services = Services();
    services.skinDir = skins;
    {
        Quorvane_DlgComposite dialog(services);
        ASSERT_EQ(dialog.PrepareOpen(kF1), Quorvane_DlgComposite::kReady);
        dialog.show();
        auto* clear = static_cast<CPngButton*>(dialog.Control(id::kClear));
        // A button with no place in the layout is disabled and parked at a 1x1 rectangle.
        EXPECT_FALSE(clear->isEnabled());
        EXPECT_EQ(clear->geometry(), QRect(1, 1, 1, 1));
        // A page change re-enables controls, but it must not re-enable a button the layout lacks.
        QTest::mouseClick(static_cast<CPngButton*>(dialog.Control(id::kTabMedia)), Qt::LeftButton);
        EXPECT_TRUE(dialog.Control(id::kMediaList)->isVisible());
        EXPECT_FALSE(clear->isEnabled()) << "a page change must not bring it back";
        dialog.CloseIfOpen();
    }
    // Without the media set its page would show blank buttons: the editor stays shut and
    // says which file it misses.
    std::filesystem::remove(skins / "media_over.jpg");
    Quorvane_DlgComposite dialog(services);
    // Without media_over.jpg, PrepareOpen refuses and reports, in one text, the full path of the
    // missing file.
    EXPECT_EQ(dialog.PrepareOpen(kF1), Quorvane_DlgComposite::kNotAKey);
    EXPECT_FALSE(dialog.IsOpen());
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_TRUE(texts[0].contains(QString::fromStdString((skins / "media_over.jpg").string())))
        << texts[0].toStdString();
}

TEST_F(CompositeDialogTest, RelabelsInTheLanguageItIsGiven) {
    ShowFor(kKeyA);
    for (int index : {0, 1}) {
        // Relabel takes a language index and relabels tabs, buttons and hints in that language.
        Dialog().Relabel(index);
        EXPECT_EQ(Find<CPngButton>(id::kTabMacro)->text(),
                  QString::fromStdString(language->LangText("MACRO_SETTING", index)));
        EXPECT_EQ(Find<CPngButton>(id::kOk)->text(),
                  QString::fromStdString(language->LangText("MACRO_OK", index)));
        EXPECT_EQ(Find<ColorStatic>(id::kSingleKeyHint)->Text(),
                  QString::fromStdString(language->LangText("SINGLE_STATIC", index)));
    }
    // The two indexes give different OK labels, so the loop above really checks a language switch.
    EXPECT_NE(language->LangText("MACRO_OK", 0), language->LangText("MACRO_OK", 1));
}

}  // namespace
}  // namespace q804
