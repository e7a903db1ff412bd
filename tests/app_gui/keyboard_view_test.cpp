// The main window's keyboard view with its assignment editor, on the simulated keyboard.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QEvent>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "common/ini_file.h"
#include "device/sim/keyboard_memory.h"
#include "model/editor/edit_target.h"
#include "model/key_table_codec.h"
#include "shell/shell_messages.h"
#include "tests/app_gui/window_rig.h"
#include "tests/support/arranged_store.h"
#include "ui/editors/composite_dialog.h"
#include "ui/main/keyboard_view.h"
#include "ui/main/lighting_controller.h"
#include "ui/skin/layout/skin_layout.h"

namespace q804::testing {
namespace {

using Dlg = CQuorvaneDlg;
using model::AssignmentType;
namespace id = composite_id;

// Button id of the F1 key.
constexpr int kF1 = 1010;  // slot 0x3B
constexpr model::KeySlot kF1Slot = 0x3B;
constexpr int kEnter = 1070;
constexpr int kBesideEnter = 1055;
constexpr int kBesideFlipGroups = 1014;
constexpr int kG1 = 1000;
constexpr int kG3 = 1002;
// The G keys' bank-A and bank-B entries sit nine slots apart: 256/265 for G1, 258/267 for G3.
constexpr model::KeySlot kG1SlotA = 256;
constexpr model::KeySlot kG1SlotB = 265;
constexpr model::KeySlot kG3SlotA = 258;
constexpr model::KeySlot kG3SlotB = 267;

// Reads the working store under its lock. The lock is released when the function returns.
model::AssignmentEntry At(WindowRig& rig, model::KeySlot slot, int profile = 0) {
    auto lock = rig.context->session().store().working.Lock();
    return rig.context->session().store().working.EntryAt(profile, slot);
}

// Read-modify-write: fields other than type and value keep their current contents. At's lock is
// already released before the store is locked again here.
void Put(WindowRig& rig, model::KeySlot slot, AssignmentType type, std::uint32_t value = 0) {
    model::AssignmentEntry entry = At(rig, slot);
    entry.type = static_cast<std::uint16_t>(type);
    entry.value = value;
    auto lock = rig.context->session().store().working.Lock();
    testing::ArrangedStore(rig.context->session()).working.SetEntry(0, slot, entry);
}

// The window shown on a plugged keyboard whose profile 0 is current.
void StartShown(WindowRig& rig) {
    rig.Init();
    ASSERT_TRUE(rig.WaitReady());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->isVisible(); }));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.context->session().CachedProfile() == 0; }));
}

// Asserting on a missing or disabled button turns a click that would silently do nothing into a
// test failure.
void ClickButton(WindowRig& rig, int buttonId) {
    CPngButton* button = rig.window->Button(buttonId);
    ASSERT_NE(button, nullptr) << buttonId;
    ASSERT_TRUE(button->isEnabled()) << buttonId;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks a key button; while the editor runs modally, picks the second media function
// (Play/Pause) and presses OK.
void AssignPlayPause(WindowRig& rig, int buttonId) {
    // The zero timer is queued before the click. The click runs the editor modally, and the
    // editor's nested event loop fires the timer while the editor is open. An ASSERT inside the
    // lambda only leaves the lambda, which is why served is checked afterwards.
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    bool served = false;
    QTimer::singleShot(0, [&] {
        served = true;
        ASSERT_TRUE(editor.IsOpen());
        QTest::mouseClick(static_cast<QAbstractButton*>(editor.Control(id::kTabMedia)),
                          Qt::LeftButton);
        auto* list = static_cast<QComboBox*>(editor.Control(id::kMediaList));
        ASSERT_TRUE(list->isVisible());
        // Down moves the list from its first entry to the second.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(static_cast<QAbstractButton*>(editor.Control(id::kOk)), Qt::LeftButton);
    });
    ClickButton(rig, buttonId);
    EXPECT_TRUE(served) << "the editor did not open for " << buttonId;
    EXPECT_FALSE(editor.IsOpen());
}

TEST(KeyboardView, MediaFunctionChosenForAKeyReachesTheKeyboardAndMarksTheKey) {
    WindowRig rig;
    StartShown(rig);
    CPngButton* f1 = rig.window->Button(kF1);
    EXPECT_FALSE(f1->IsCheckedLook());
    const QString tooltipBefore = f1->TooltipText();
    EXPECT_FALSE(tooltipBefore.isEmpty()) << "every key carries its tooltip after arrival";

    AssignPlayPause(rig, kF1);
    // The editor stores the pick as type 7, value 1.
    EXPECT_EQ(At(rig, kF1Slot), (model::AssignmentEntry{.type = 7, .value = 1}));
    EXPECT_TRUE(f1->IsCheckedLook());
    EXPECT_NE(f1->TooltipText(), tooltipBefore);
    EXPECT_FALSE(f1->TooltipText().isEmpty());
    EXPECT_TRUE(rig.window->ApplyPending());
    EXPECT_TRUE(rig.window->Button(Dlg::kIdApply)->isEnabled());

    ClickButton(rig, Dlg::kIdApply);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->ApplyPending() && !rig.window->Busy(); }));
    // Finds the matrix position holding F1's slot. If several positions match, the loop keeps the
    // last one.
    const model::KeyTable matrix = rig.context->session().deviceState().defaultMatrix.Copy();
    int position = -1;
    for (int p = 0; p < model::kMatrixPositions; ++p) {
        if (model::PositionKey(matrix, p) == kF1Slot) {
            position = p;
        }
    }
    ASSERT_GE(position, 0);
    const auto memory = rig.keyboard->Memory();
    const auto table = memory.KeyTable(0);
    // The key table holds three bytes per matrix position, so position 5 occupies bytes 15 to 17.
    const auto at = static_cast<std::size_t>(position) * 3;
    EXPECT_EQ(table[at], 0x03);
    EXPECT_EQ(table[at + 1], 0xCD) << "consumer usage of Play/Pause";
    EXPECT_EQ(table[at + 2], 0x00);
}

TEST(KeyboardView, BankBEditsTheBankBSlotOfAGKeyAndCaptionsIt) {
    WindowRig rig;
    StartShown(rig);
    CPngButton* g3 = rig.window->Button(kG3);
    // Each consumer code toggles the G bank. The G3 caption changes from "A3" to "B3" once the
    // view has followed.
    rig.keyboard->SendConsumerCode(device::kConsumerGBankSwitched);
    ASSERT_TRUE(rig.WaitFor([&] { return g3->text() == "B3"; }));
    EXPECT_EQ(rig.window->Button(1140)->text(), "") << "G6 carries no caption";

    const model::AssignmentEntry bankA = At(rig, kG3SlotA);
    AssignPlayPause(rig, kG3);
    EXPECT_EQ(At(rig, kG3SlotB).kind(), AssignmentType::kMedia);
    // Editing in bank B leaves G3's bank-A entry exactly as it was.
    EXPECT_EQ(At(rig, kG3SlotA), bankA);
    EXPECT_TRUE(g3->IsCheckedLook());

    // Back in bank A the G key shows the untouched bank-A entry, and bank B's again after.
    rig.keyboard->SendConsumerCode(device::kConsumerGBankSwitched);
    ASSERT_TRUE(rig.WaitFor([&] { return g3->text() == "A3"; }));
    EXPECT_FALSE(g3->IsCheckedLook());
    rig.keyboard->SendConsumerCode(device::kConsumerGBankSwitched);
    ASSERT_TRUE(rig.WaitFor([&] { return g3->text() == "B3"; }));
    EXPECT_TRUE(g3->IsCheckedLook());
}

TEST(KeyboardView, RestoreDefaultsAsksThenClearsTheShownBankAndAppliesKeepingBankB) {
    WindowRig rig;
    StartShown(rig);
    Put(rig, kKeyASlot, AssignmentType::kDisabled);
    Put(rig, kG1SlotA, AssignmentType::kMedia, 1);
    Put(rig, kG1SlotB, AssignmentType::kMedia, 2);
    const model::AssignmentEntry bankB = At(rig, kG1SlotB);
    // Switching to another profile and back forces a reload, which draws the marks for the entries
    // written by Put.
    ClickButton(rig, KeyboardView::kIdProfile1 + 1);  // any reload draws the marks
    ClickButton(rig, KeyboardView::kIdProfile1);
    ASSERT_TRUE(rig.WaitFor([&] { return rig.window->Button(kKeyA)->IsCheckedLook(); }));

    // No keeps everything.
    rig.prompter.yesNoAnswer = false;
    ClickButton(rig, KeyboardView::kIdDefaults);
    EXPECT_TRUE(rig.prompter.HasMessage(rig.Text("MAIN_PROMPT_DEFAULT")));
    // Answering no leaves the store unchanged and nothing pending to apply.
    EXPECT_EQ(At(rig, kKeyASlot).kind(), AssignmentType::kDisabled);
    EXPECT_FALSE(rig.window->ApplyPending());

    rig.prompter.yesNoAnswer = true;
    // Taking a baseline of device requests proves the restore writes to the keyboard without Apply
    // being pressed.
    const std::size_t requests = rig.keyboard->RequestCount();
    ClickButton(rig, KeyboardView::kIdDefaults);
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.window->Busy() && !rig.window->ApplyPending(); }));
    EXPECT_GT(rig.keyboard->RequestCount(), requests) << "restore defaults applies at once";
    EXPECT_EQ(At(rig, kKeyASlot), model::AssignmentEntry{}) << "all sixteen bytes zero";
    EXPECT_EQ(At(rig, kG1SlotA), model::AssignmentEntry{}) << "the G key's code too";
    // Bank B is not the shown bank, so G1's bank-B entry survives the restore.
    EXPECT_EQ(At(rig, kG1SlotB), bankB);
    EXPECT_FALSE(rig.window->Button(kKeyA)->IsCheckedLook());
    EXPECT_FALSE(rig.window->Button(kG1)->IsCheckedLook());
}

// stored is the raw Flip value put into the profile; flipped is the state expected from it. Of the
// cases, only "0" means not flipped.
struct FlipCase {
    const char* stored;
    bool flipped;
};

class KeyboardViewFlip : public ::testing::TestWithParam<FlipCase> {};

// Whether both arrows beside the flip buttons sit at their places and show the pictures of
// the flip flag: "UP_ARROW_*1" when flipped, "DOWN_ARROW_*1" when not.
bool ArrowsShow(WindowRig& rig, bool flipped) {
    // Both arrows must exist, fill their skin rectangle exactly, and draw from the origin of the
    // up or down picture. A missing button counts as false.
    const SkinLayout& skin = rig.window->Skin();
    struct Side {
        int id;
        const char* place;
        const char* up;
        const char* down;
    };
    const Side sides[] = {
        {KeyboardView::kIdLeftArrow, "LEFT_ARROW", "UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1"},
        {KeyboardView::kIdRightArrow, "RIGHT_ARROW", "UP_ARROW_RIGHT1", "DOWN_ARROW_RIGHT1"}};
    for (const Side& side : sides) {
        CPngButton* arrow = rig.window->Keyboard().Button(side.id);
        const SkinRect place = skin.Rect(side.place);
        const SkinRect picture = skin.PictureRect(flipped ? side.up : side.down);
        if (arrow == nullptr || arrow->geometry() != QRect(place.x, place.y, place.w, place.h) ||
            arrow->SourcePosition() != QPoint(picture.x, picture.y)) {
            return false;
        }
    }
    return true;
}

TEST_P(KeyboardViewFlip, StoredValueChoosesTheLiveKeysAndTheButtonsWriteZeroOrOne) {
    WindowRig rig;
    ASSERT_TRUE(
        rig.context->appProfile.WriteAppProfileString("PROFILES", "Flip", GetParam().stored));
    StartShown(rig);
    // The skin draws the two arrow pictures at different places, or nothing here could show.
    ASSERT_NE(rig.window->Skin().PictureRect("UP_ARROW_LEFT1").x,
              rig.window->Skin().PictureRect("DOWN_ARROW_LEFT1").x);
    // Exactly one of F1 and the first extra key is enabled at a time. The lambda reports the extra
    // key, which is the one enabled when flipped.
    auto live = [&] {
        const bool f1 = rig.window->Button(kF1)->isEnabled();
        const bool extra = rig.window->Button(KeyboardView::kIdFirstExtraKey)->isEnabled();
        EXPECT_NE(f1, extra);
        return extra;
    };
    // Where the mouse leaves the flip buttons, so that they repaint in their normal look.
    auto away = [&] { QTest::mouseMove(rig.window.get(), QPoint(1, 1)); };
    EXPECT_EQ(live(), GetParam().flipped);
    EXPECT_TRUE(rig.WaitFor([&] { return ArrowsShow(rig, GetParam().flipped); }, 2000));
    // Each flip button toggles the state and writes "0" or "1", whatever value was stored before.
    // Left flips it, right flips it back.
    ClickButton(rig, KeyboardView::kIdFlipLeft);
    away();
    EXPECT_EQ(rig.context->appProfile.GetAppProfileString("PROFILES", "Flip", "?"),
              GetParam().flipped ? "0" : "1");
    EXPECT_EQ(live(), !GetParam().flipped);
    EXPECT_TRUE(rig.WaitFor([&] { return ArrowsShow(rig, !GetParam().flipped); }, 2000));
    ClickButton(rig, KeyboardView::kIdFlipRight);
    away();
    EXPECT_EQ(rig.context->appProfile.GetAppProfileString("PROFILES", "Flip", "?"),
              GetParam().flipped ? "1" : "0");
    EXPECT_EQ(live(), GetParam().flipped);
    EXPECT_TRUE(rig.WaitFor([&] { return ArrowsShow(rig, GetParam().flipped); }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Values, KeyboardViewFlip,
                         ::testing::Values(FlipCase{"0", false}, FlipCase{"1", true},
                                           FlipCase{"2", true}, FlipCase{"yes", true},
                                           FlipCase{"-1", true}));

// Counts the paints of the buttons it watches.
class PaintCounter : public QObject {
  public:
    // The filter returns false, so every paint still reaches the button. Counts are keyed by the
    // widget pointer, and Of gives 0 for a widget never painted.
    void Watch(QWidget* widget) { widget->installEventFilter(this); }
    int Of(QWidget* widget) const { return counts_.contains(widget) ? counts_.at(widget) : 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++counts_[watched];
        }
        return false;
    }

  private:
    std::map<QObject*, int> counts_;
};

// governor is the button whose repaint must repaint every id in repainted.
struct Coupling {
    const char* what;
    int governor;
    std::vector<int> repainted;  // with the flip flag 0
};

TEST(KeyboardView, RepaintedIndicatorsRepaintTheKeysTheyGovern) {
    WindowRig rig;
    StartShown(rig);
    EXPECT_TRUE(rig.paintHooks.HasHook()) << "the keyboard view couples repaints by the hook";
    const Coupling couplings[] = {
        {"G-bank lamp",
         KeyboardView::kIdGBank,
         {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143}},
        {"Enter", kEnter, {kBesideEnter}},
        {"flip indicator",
         KeyboardView::kIdFlipIndicator,
         {1010, 1011, 1012, 1013, kBesideFlipGroups, KeyboardView::kIdFlipLeft,
          KeyboardView::kIdFlipRight}},
    };
    for (const Coupling& c : couplings) {
        // Lets pending paints finish before a new counter starts. Only paints caused by the update
        // below are then counted.
        QTest::qWait(50);  // the window's own paints are over
        PaintCounter counter;
        for (int id : c.repainted) {
            counter.Watch(rig.window->Button(id));
        }
        rig.window->Button(c.governor)->update();
        EXPECT_TRUE(rig.WaitFor(
            [&] {
                return std::ranges::all_of(
                    c.repainted, [&](int id) { return counter.Of(rig.window->Button(id)) > 0; });
            },
            2000))
            << c.what;
    }

    // A flip redraws the indicator; flipped, it governs the extra keys instead of F1-F4.
    PaintCounter flip;
    CPngButton* indicator = rig.window->Button(KeyboardView::kIdFlipIndicator);
    flip.Watch(indicator);
    ClickButton(rig, KeyboardView::kIdFlipLeft);
    EXPECT_TRUE(rig.WaitFor([&] { return flip.Of(indicator) > 0; }, 2000));
    // Lets the flip's own repaints finish before the extra keys are watched.
    QTest::qWait(50);
    PaintCounter extra;
    for (int i = 0; i < KeyboardView::kExtraKeyCount; ++i) {
        extra.Watch(rig.window->Button(KeyboardView::kIdFirstExtraKey + i));
    }
    indicator->update();
    EXPECT_TRUE(rig.WaitFor(
        [&] {
            for (int i = 0; i < KeyboardView::kExtraKeyCount; ++i) {
                if (extra.Of(rig.window->Button(KeyboardView::kIdFirstExtraKey + i)) == 0) {
                    return false;
                }
            }
            return true;
        },
        2000));
}

TEST(KeyboardView, OverlappingButtonsOfASkinDoNotRepaintEachOtherForever) {
    // A skin whose key "]" reaches under Enter and whose left arrow lies over its flip button,
    // as a skin drawn for an ISO Enter may have them.
    RigOptions options;
    options.skinLink = "https://www.veltrano.com/";  // the rig copies the program's data
    WindowRig rig(options);
    // The rig's copy of the skin, edited here before the window reads it.
    const auto skin = rig.dir / "program" / "Skins" / "Main.ini";
    const SkinRect enter = SkinLayout::ReadOrEmpty(skin).Rect("KEY_01C");
    const SkinRect flipLeft = SkinLayout::ReadOrEmpty(skin).Rect("FLIP_1");
    // Moves "]" 10 px right of and 10 px above Enter's corner at 36x36, so its rectangle overlaps
    // Enter's.
    ASSERT_TRUE(WriteIniString(
        skin, "BUTTONINFO", "KEY_01B",
        std::to_string(enter.x + 10) + "," + std::to_string(enter.y - 10) + ",36,36"));
    // Puts the left arrow 4 px into the left flip button, 12x26 in size, so the two overlap.
    ASSERT_TRUE(WriteIniString(
        skin, "BUTTONINFO", "LEFT_ARROW",
        std::to_string(flipLeft.x + 4) + "," + std::to_string(flipLeft.y) + ",12,26"));
    // Flipped, so ArrowsShow(rig, true) applies to the arrows lying over the flip button.
    ASSERT_TRUE(rig.context->appProfile.WriteAppProfileString("PROFILES", "Flip", "1"));
    StartShown(rig);
    ASSERT_TRUE(rig.window->Button(kBesideEnter)
                    ->geometry()
                    .intersects(rig.window->Button(kEnter)->geometry()));

    PaintCounter counter;
    for (int id : {kEnter, kBesideEnter, KeyboardView::kIdFlipLeft, KeyboardView::kIdLeftArrow}) {
        counter.Watch(rig.window->Keyboard().Button(id));
    }
    rig.window->Button(kEnter)->update();
    rig.window->Button(KeyboardView::kIdFlipIndicator)->update();
    EXPECT_TRUE(rig.WaitFor([&] { return ArrowsShow(rig, true); }, 2000));
    // After 200 ms of settling, the counts must stay unchanged through 300 ms more. Any further
    // increase would mean the overlapping buttons keep triggering each other's repaints.
    QTest::qWait(200);
    std::map<int, int> settled;
    for (int id : {kEnter, kBesideEnter, KeyboardView::kIdFlipLeft, KeyboardView::kIdLeftArrow}) {
        settled[id] = counter.Of(rig.window->Keyboard().Button(id));
    }
    EXPECT_GT(settled[kEnter], 0);
    QTest::qWait(300);
    for (const auto& [id, paints] : settled) {
        EXPECT_EQ(counter.Of(rig.window->Keyboard().Button(id)), paints)
            << id << " still repaints with nothing changed";
    }
}

TEST(KeyboardView, CurrentProfileButtonDoesNotSelectAgainButAnotherDoes) {
    WindowRig rig;
    StartShown(rig);
    std::mutex mutex;
    std::vector<std::uint8_t> commands;
    // Records the command byte of each outgoing report. The size check keeps a short report from
    // being indexed past its end, and the mutex guards commands between the callback and
    // settingsWrites.
    rig.context->session().SetTrace([&](char direction, std::span<const std::uint8_t> r) {
        if (direction == '>' && r.size() > device::report::kCommand) {
            std::lock_guard lock(mutex);
            commands.push_back(r[device::report::kCommand]);
        }
    });
    auto settingsWrites = [&] {
        std::lock_guard lock(mutex);
        return std::count(commands.begin(), commands.end(),
                          static_cast<std::uint8_t>(device::Command::kWriteSettings));
    };
    ClickButton(rig, KeyboardView::kIdProfile1);
    QTest::qWait(50);
    // Clicking the profile already current sends no settings write.
    EXPECT_EQ(settingsWrites(), 0);
    EXPECT_TRUE(rig.window->Button(KeyboardView::kIdProfile1)->IsCheckedLook());

    ClickButton(rig, KeyboardView::kIdProfile1 + 2);
    EXPECT_EQ(rig.keyboard->Memory().CurrentProfile(), 2);
    EXPECT_GT(settingsWrites(), 0);
    EXPECT_TRUE(rig.window->Button(KeyboardView::kIdProfile1 + 2)->IsCheckedLook());
    EXPECT_FALSE(rig.window->Button(KeyboardView::kIdProfile1)->IsCheckedLook());
    // Cleared before commands and mutex go out of scope, since the callback holds references to
    // both.
    rig.context->session().SetTrace(nullptr);
}

TEST(KeyboardView, ReportRateLatchesItsButtonAndWritesTheCurrentProfilesByte) {
    WindowRig rig;
    StartShown(rig);
    ClickButton(rig, KeyboardView::kIdProfile1 + 1);
    ASSERT_EQ(rig.keyboard->Memory().CurrentProfile(), 1);
    const auto before = rig.keyboard->Memory().lighting;
    ClickButton(rig, 1169);             // index 2
    rig.window->Lighting().WaitIdle();  // the write runs on the lighting worker
    const auto after = rig.keyboard->Memory().lighting;
    // Only byte 57 (42 + 15) may change, and it takes the index 2. Every other byte is compared
    // against the copy taken before the click.
    EXPECT_EQ(after[42 + 15], 2);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i != 42 + 15) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // Only the clicked index shows latched among the four report-rate buttons.
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(rig.window->Button(KeyboardView::ReportRateButtonId(index))->IsCheckedLook(),
                  index == 2);
    }
}

TEST(KeyboardView, UnpluggingWithTheEditorOpenClosesItAndLeavesTheFocusWhereItCanBe) {
    WindowRig rig;
    StartShown(rig);
    Quorvane_DlgComposite& editor = rig.window->AssignmentEditor();
    bool served = false;
    // Unplugs while the editor is open modally. The removal closing the editor is what lets the
    // click return.
    QTimer::singleShot(0, [&] {
        served = editor.IsOpen();
        rig.keyboard->Unplug();
    });
    ClickButton(rig, kKeyA);  // returns once the removal closed the editor
    EXPECT_TRUE(served);
    EXPECT_FALSE(editor.IsOpen());
    ASSERT_TRUE(rig.WaitFor([&] { return rig.tray.Icon() == shell::kIconNoKeyboard; }));

    // The focus went to something that takes it: a focusable, enabled control of the window
    // that shows with it, or the window itself.
    QWidget* focus = rig.window->focusWidget();
    ASSERT_NE(focus, nullptr);
    if (focus != rig.window.get()) {
        EXPECT_NE(focus->focusPolicy(), Qt::NoFocus)
            << focus->metaObject()->className() << " " << focus->objectName().toStdString();
        EXPECT_TRUE(focus->isEnabled());
        EXPECT_TRUE(focus->isVisibleTo(rig.window.get()));
    }
}

TEST(KeyboardView, ViewSwitchTurnsKeyClicksIntoColourSelection) {
    WindowRig rig;
    StartShown(rig);
    CPngButton* viewSwitch = rig.window->Button(KeyboardView::kIdViewSwitch);
    ASSERT_TRUE(viewSwitch->isVisible());
    EXPECT_EQ(viewSwitch->text(), rig.Text("MAIN_SWITCH_FUNCTION_TEXT"));
    CPngButton* key = rig.window->Button(kKeyA);
    auto look = [&] { return key->PieceOf(CPngButton::Face::kNormal); };
    const QImage functionLook = look();

    ClickButton(rig, KeyboardView::kIdViewSwitch);
    EXPECT_TRUE(rig.window->ColourSelectMode());
    EXPECT_EQ(viewSwitch->text(), rig.Text("MAIN_SWITCH_COLOR_TEXT"));
    const QImage unselectedLook = look();
    EXPECT_NE(unselectedLook, functionLook);

    // kNoSlot would mean key A has no colour flag in profile 0, leaving nothing to test.
    const model::KeySlot flagSlot = model::editor::ColourFlagSlot(kKeyA, 0);
    ASSERT_NE(flagSlot, model::kNoSlot);
    ASSERT_EQ(At(rig, flagSlot).colourSelected, 0U);
    ClickButton(rig, kKeyA);  // no editor: a modal run would block here
    EXPECT_FALSE(rig.window->AssignmentEditor().IsOpen());
    EXPECT_NE(At(rig, flagSlot).colourSelected, 0U);
    EXPECT_NE(look(), unselectedLook);
    EXPECT_TRUE(rig.window->ApplyPending());
    // Colour selection changes the flag slot, not the key's assignment.
    EXPECT_EQ(At(rig, kKeyASlot).kind(), AssignmentType::kDefault) << "no assignment made";

    ClickButton(rig, KeyboardView::kIdViewSwitch);
    EXPECT_FALSE(rig.window->ColourSelectMode());
    // Leaving colour mode brings back the key's face from function mode.
    EXPECT_EQ(look(), functionLook);
}

}  // namespace
}  // namespace q804::testing
