// What the assignment editor stores for each page and choice, without its window.

#include "model/editor/composite_editor.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>

#include "model/editor/evdev_keys.h"

namespace q804::model::editor {
namespace {

// Drives CompositeEditor against a WorkingStore holding a default image and checks what each page,
// choice and captured key writes into one assignment entry. The fixture's Put seeds an entry, Open
// resolves a button and bank to an edit target and opens the editor on profile kProfile, and At
// reads the entry back. Most tests follow the order Put, Open, editor actions, Apply, Close,
// because Apply writes only while the editor is open and Close decides what the next Open starts
// from. The last test checks loop-count text parsing on its own, without the fixture.
constexpr int kProfile = 1;
constexpr KeyButtonId kButtonA = 1058;     // slot 0x1E
constexpr KeyButtonId kButtonCaps = 1069;  // slot 0x3A
constexpr KeyButtonId kButtonG1 = 1000;

// Turns an evdev code into the key words the editor takes, through WindowsKeyOfEvdev; the result
// is dereferenced without a check, so only codes that function maps may be passed.
KeyEventWords Press(unsigned evdev, bool press = true) {
    auto words = WindowsKeyOfEvdev(evdev, false);
    return {words->vk, words->keyData, press, false};
}

class CompositeEditorTest : public ::testing::Test {
  protected:
    // Each test starts from a freshly installed default image, so a slot that was not Put holds
    // its factory entry and the macro list is empty until AddMacro fills it.
    void SetUp() override { store.InstallImage(NewDefaultImage()); }

    // Appends to the store's macro list, so list positions follow the order of AddMacro calls; the
    // loop count given here is what a macro entry's extra word later receives.
    void AddMacro(std::uint16_t id, std::u16string name, std::uint8_t loops) {
        MacroRecord macro;
        macro.setId(id);
        macro.setName(name);
        macro.setLoopCount(loops);
        // A press of code 0x01E after 20 ms, then its release; the third field is the release
        // flag.
        MacroAction actions[] = {{20, 0x01E, 0}, {0, 0x01E, 1}};
        macro.setActions(actions);
        store.macros().push_back(macro);
    }
    // Starts from the stored entry so that colourSelected and reserved survive, then sets extra to
    // the slot's G-key function code so tests can see whether Apply keeps or replaces it; text is
    // stored alongside the entry.
    void Put(KeySlot slot, std::uint16_t type, std::uint32_t value, std::u16string text = {}) {
        AssignmentEntry entry = store.EntryAt(kProfile, slot);
        entry.type = type;
        entry.extra = GKeyFunctionCode(slot);
        entry.value = value;
        store.SetEntry(kProfile, slot, entry, text);
    }
    // ASSERT_TRUE returns only from this void helper, so a failed lookup fails the test but leaves
    // the editor unopened for the lines that follow.
    void Open(KeyButtonId button, int bank = 0) {
        auto target = ResolveEditTarget(button, bank);
        ASSERT_TRUE(target);
        editor.Open(*target, kProfile, store);
    }
    AssignmentEntry At(KeySlot slot) const { return store.EntryAt(kProfile, slot); }

    WorkingStore store;
    CompositeEditor editor;
};

TEST_F(CompositeEditorTest, ACapturedKeyIsStoredUnlessItIsTheKeyItselfOrNothing) {
    struct Case {
        const char* what;
        unsigned evdev;  // 0: no key pressed
        std::uint16_t type;
        std::uint32_t value;
    };
    // A key other than the edited one stores type 2 with that key's code (right meta gives 0x15C);
    // capturing Caps Lock on Caps Lock's own button stores the empty entry, and so does capturing
    // nothing at all.
    const Case cases[] = {
        {"another key", KEY_RIGHTMETA, 2, 0x15C},
        {"the key itself", KEY_CAPSLOCK, 0, 0},
        {"no key pressed", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Put(0x3A, 7, 3);  // was a media key
        Open(kButtonCaps);
        editor.ClickTab(Page::kSingleKey);
        if (c.evdev != 0) {
            editor.OnKeyEvent(Press(c.evdev));
        }
        // Apply writes in every case because leaving the media page (type 7) for the single-key
        // tab is already a change, even when the field stays empty.
        EXPECT_TRUE(editor.Apply(store)) << c.what;
        editor.Close();
        EXPECT_EQ(At(0x3A).type, c.type) << c.what;
        EXPECT_EQ(At(0x3A).value, c.value) << c.what;
    }
}

TEST_F(CompositeEditorTest, ClearOnTheMediaPageLeavesNothingChosen) {
    Put(0x1E, 7, 4);
    Open(kButtonA);
    ASSERT_EQ(editor.shownPage(), Page::kMedia);
    // Clear both empties the choice and switches the page, which is why Apply becomes enabled
    // without any capture.
    editor.ClickClear();
    EXPECT_EQ(editor.shownPage(), Page::kSingleKey);
    EXPECT_EQ(editor.currentKind(), kKindNothing);
    EXPECT_EQ(editor.fieldCode(), kNoKey);
    EXPECT_TRUE(editor.applyEnabled()) << "the page changed";
    editor.Apply(store);
    // The stored entry must equal a default-constructed AssignmentEntry in every word, the extra
    // word that Put set included.
    EXPECT_EQ(At(0x1E), (AssignmentEntry{}));
}

TEST_F(CompositeEditorTest, TheKeyboardChoiceStoresWhatTheFieldShows) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t value;
        void (*before)(CompositeEditor&);
    };
    // Both cases end with the keyboard choice ticked over an empty field: in the first, the
    // captured B was wiped by Clear before the mouse was chosen; in the second, the opened mouse
    // entry put no code into the key field. Apply must therefore store type 0 and not bring back
    // an earlier code.
    const Case cases[] = {
        {"a key captured, then Clear", 0, 0,
         [](CompositeEditor& e) {
             e.OnKeyEvent(Press(KEY_B));
             e.ClickClear();
             e.ChooseMouse();
         }},
        {"a mouse entry opened", 2, kMouseMiddle, [](CompositeEditor& e) { (void)e; }},
    };
    for (const auto& c : cases) {
        Put(0x1E, c.type, c.value);
        Open(kButtonA);
        c.before(editor);
        editor.ChooseKeyboard();
        EXPECT_EQ(editor.fieldCode(), kNoKey) << c.what;
        editor.Apply(store);
        editor.Close();
        EXPECT_EQ(At(0x1E).type, 0) << c.what << ": the field is empty, so nothing is stored";
    }
}

TEST_F(CompositeEditorTest, GKeysKeepTheirFunctionCodeExceptForMacros) {
    AddMacro(9, u"Nine", 4);
    struct Case {
        const char* what;
        Page page;
        std::uint16_t type;
    };
    const Case cases[] = {
        {"media", Page::kMedia, 7},
        {"function", Page::kFunction, 8},
        {"key", Page::kSingleKey, 2},
    };
    for (int bank : {0, 1}) {
        // The same G1 button resolves to slot 256 in bank 0 and to slot 265 in bank 1.
        const KeySlot slot = bank == 0 ? 256 : 265;
        for (const auto& c : cases) {
            Put(slot, 4, 9);  // start from a macro so that every tab changes the page
            Open(kButtonG1, bank);
            editor.ClickTab(c.page);
            if (c.page == Page::kSingleKey) {
                editor.OnKeyEvent(Press(KEY_F5));
            }
            editor.Apply(store);
            editor.Close();
            EXPECT_EQ(At(slot).type, c.type) << c.what;
            // Media, function and key entries on a G-key slot keep GKeyFunctionCode(slot) in their
            // extra word; the Clear below keeps it too.
            EXPECT_EQ(At(slot).extra, GKeyFunctionCode(slot)) << c.what << " bank " << bank;
        }
        Open(kButtonG1, bank);
        editor.ClickClear();
        editor.Apply(store);
        editor.Close();
        EXPECT_EQ(At(slot).extra, GKeyFunctionCode(slot)) << "cleared, bank " << bank;

        Open(kButtonG1, bank);
        editor.ClickTab(Page::kMacro);
        // The typed 12 replaces macro 9's own loop count of 4 and goes into extra in place of the
        // function code, while value holds the macro id 9.
        editor.SetLoopCountText("12");
        editor.Apply(store);
        editor.Close();
        EXPECT_EQ(At(slot).type, 4);
        EXPECT_EQ(At(slot).value, 9u);
        EXPECT_EQ(At(slot).extra, 12) << "a macro's extra word is its loop count";
    }
}

TEST_F(CompositeEditorTest, MacroOnlyModeStoresTheSelectedMacroInG9) {
    AddMacro(3, u"Three", 1);
    AddMacro(7, u"Seven", 2);
    Put(273, 7, 1);  // G9 of bank B held a media key
    // Slot 264 holds this key's bank-A entry; keeping a copy shows that editing in bank 1 leaves
    // it as it was.
    const AssignmentEntry bankA = At(264);
    Open(1143, 1);
    EXPECT_TRUE(editor.macroOnly());
    EXPECT_EQ(editor.shownPage(), Page::kMacro);
    EXPECT_EQ(editor.currentMacro(), 0) << "no macro id stored: the first macro";
    // In macro-only mode every other tab is disabled: clicking one returns false and the macro
    // page stays shown, and Clear is disabled as well.
    for (Page page : {Page::kSingleKey, Page::kMedia, Page::kFunction}) {
        EXPECT_FALSE(editor.tabEnabled(page));
        EXPECT_FALSE(editor.ClickTab(page));
    }
    EXPECT_FALSE(editor.clearEnabled());
    editor.ClickClear();
    EXPECT_EQ(editor.shownPage(), Page::kMacro);

    // List position 1 is the macro with id 7, whose loop count 2 fills the text; Apply stores the
    // id, not the position, as value, and the loop count as extra.
    editor.SelectMacro(1);
    EXPECT_EQ(editor.loopCountText(), "2");
    editor.Apply(store);
    EXPECT_EQ(At(273).type, 4);
    EXPECT_EQ(At(273).value, 7u);
    EXPECT_EQ(At(273).extra, 2);
    EXPECT_EQ(At(264), bankA) << "bank A untouched";
}

TEST_F(CompositeEditorTest, TheMacroPageWithoutMacrosStoresNothingChosen) {
    Put(0x1E, 2, 0x30);
    Open(kButtonA);
    editor.ClickTab(Page::kMacro);
    // With an empty macro list the page selects position -1, and Apply stores type 0 in place of
    // the key entry (type 2) the slot held.
    EXPECT_EQ(editor.currentMacro(), -1);
    editor.Apply(store);
    EXPECT_EQ(At(0x1E).type, 0);
}

TEST_F(CompositeEditorTest, OpeningShowsWhatTheEntryHolds) {
    AddMacro(2, u"Two", 6);
    AddMacro(5, u"Five", 9);
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t value;
        Page page;
        KeyChoice choice;
        KeyCode field;
        int listEntry;  // mouse, media or function entry; macro position on the macro page
    };
    // Each row traces a stored entry to what opening shows: a type-2 key code lands in the field;
    // a type-2 mouse code ticks the mouse choice at that code's list position; types 7 and 8 use
    // the value as their list position, and media 99 falls back to 0; type 4 finds the macro by
    // id, id 5 at position 1, while an unknown id falls back to 0.
    const Case cases[] = {
        {"key", 2, 0x030, Page::kSingleKey, KeyChoice::kKeyboard, 0x030, 0},
        {"mouse button", 2, kMouseRight, Page::kSingleKey, KeyChoice::kMouse, 0, 1},
        {"wheel", 2, kWheelDown, Page::kSingleKey, KeyChoice::kMouse, 0, 4},
        {"media", 7, 5, Page::kMedia, KeyChoice::kKeyboard, 0, 5},
        {"media index out of range", 7, 99, Page::kMedia, KeyChoice::kKeyboard, 0, 0},
        {"function", 8, 10, Page::kFunction, KeyChoice::kKeyboard, 0, 10},
        {"macro by id", 4, 5, Page::kMacro, KeyChoice::kKeyboard, 0, 1},
        {"macro id nobody has", 4, 77, Page::kMacro, KeyChoice::kKeyboard, 0, 0},
    };
    for (const auto& c : cases) {
        Put(0x1E, c.type, c.value);
        Open(kButtonA);
        EXPECT_EQ(editor.shownPage(), c.page) << c.what;
        EXPECT_EQ(editor.keyChoice(), c.choice) << c.what;
        EXPECT_EQ(editor.fieldCode(), c.field) << c.what;
        // Opening never enables Apply, whatever page it lands on.
        EXPECT_FALSE(editor.applyEnabled()) << c.what;
        // Media, function and macro pages have their own lists; the single-key page's list is the
        // mouse list.
        int entry = c.page == Page::kMedia      ? editor.mediaEntry()
                    : c.page == Page::kFunction ? editor.functionEntry()
                    : c.page == Page::kMacro    ? editor.currentMacro()
                                                : editor.mouseEntry();
        EXPECT_EQ(entry, c.listEntry) << c.what;
        editor.Close();
    }
    // The loop-count text comes from the macro record, 9 for id 5, not from the entry's extra
    // word.
    Put(0x1E, 4, 5);
    Open(kButtonA);
    EXPECT_EQ(editor.loopCountText(), "9") << "the selected macro's loop count";
}

TEST_F(CompositeEditorTest, OkWithoutAChangeStoresTheSameEntry) {
    AddMacro(5, u"Five", 9);
    // Key, wheel, media, function, macro and empty entries, each reopened and applied without any
    // edit.
    const std::pair<std::uint16_t, std::uint32_t> entries[] = {{2, 0x030}, {2, kWheelUp}, {7, 17},
                                                               {8, 4},     {4, 5},        {0, 0}};
    for (const auto& [type, value] : entries) {
        Put(0x1E, type, value);
        AssignmentEntry before = At(0x1E);
        // Apply on a macro entry writes the macro's loop count into extra, so the expected entry
        // holds 9 there instead of the function code Put left.
        if (type == 4) {
            before.extra = 9;
        }
        Open(kButtonA);
        editor.Apply(store);
        editor.Close();
        EXPECT_EQ(At(0x1E), before) << "type " << type;
    }
}

TEST_F(CompositeEditorTest, EntriesWithoutAPageStayUntilReallyChanged) {
    struct Action {
        const char* what;
        void (*act)(CompositeEditor&);
        bool kept;
    };
    // kept marks the actions that must leave the entry, its text and Apply's result alone: nothing
    // at all, re-clicking the shown tab or the ticked choice, a selection on a page not shown, and
    // a key release. The other four really change the choice, so Apply must write another type and
    // drop the entry's text.
    const Action actions[] = {
        {"nothing", [](CompositeEditor&) {}, true},
        {"the single-key tab of the page shown",
         [](CompositeEditor& e) { e.ClickTab(Page::kSingleKey); }, true},
        {"ticking the ticked keyboard choice", [](CompositeEditor& e) { e.ChooseKeyboard(); },
         true},
        {"a list entry of another page", [](CompositeEditor& e) { e.SelectMediaEntry(3); }, true},
        {"a key release", [](CompositeEditor& e) { e.OnKeyEvent(Press(KEY_B, false)); }, true},
        {"a captured key", [](CompositeEditor& e) { e.OnKeyEvent(Press(KEY_B)); }, false},
        {"the mouse choice", [](CompositeEditor& e) { e.ChooseMouse(); }, false},
        {"another page", [](CompositeEditor& e) { e.ClickTab(Page::kFunction); }, false},
        {"Clear", [](CompositeEditor& e) { e.ClickClear(); }, false},
    };
    for (std::uint16_t type : {std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{5},
                               std::uint16_t{6}, std::uint16_t{42}}) {
        for (const auto& a : actions) {
            // Each iteration starts with the store's strings released, so the zero stringBytes()
            // checked below reflects only this iteration's text.
            store.ReleaseWorkingStrings();
            Put(0x1E, type, 0x40, u"/usr/bin/true");
            const AssignmentEntry before = At(0x1E);
            const auto textBefore = store.TextAt(EntryNumber(kProfile, 0x1E));
            Open(kButtonA);
            // Types 1, 3, 5, 6 and 42 open on the single-key page with an empty field; value 0x40
            // is not read as a key code.
            EXPECT_EQ(editor.shownPage(), Page::kSingleKey);
            EXPECT_EQ(editor.fieldCode(), kNoKey);
            a.act(editor);
            const bool wrote = editor.Apply(store);
            editor.Close();
            const std::string label = std::string(a.what) + ", type " + std::to_string(type);
            if (a.kept) {
                EXPECT_FALSE(wrote) << label;
                EXPECT_EQ(At(0x1E), before) << label;
                EXPECT_EQ(store.TextAt(EntryNumber(kProfile, 0x1E)), textBefore) << label;
            } else {
                EXPECT_TRUE(wrote) << label;
                EXPECT_NE(At(0x1E).type, type) << label;
                // After the write no text is left for the entry, and the store holds no string
                // bytes at all.
                EXPECT_FALSE(store.TextAt(EntryNumber(kProfile, 0x1E))) << label;
                EXPECT_EQ(store.stringBytes(), 0u) << label;
            }
        }
    }
}

TEST_F(CompositeEditorTest, AProgramEntrysStoredValueIsNeverTakenForAKey) {
    // The value of a program entry is an offset into the string area, not a key code.
    Put(0x1E, 3, 0x030, u"/usr/bin/true");
    Open(kButtonA);
    // The 0x030 stored as the program's value never reaches the field, so switching to mouse and
    // back to keyboard still stores type 0, value 0.
    EXPECT_EQ(editor.capturedCode(), kNoKey);
    editor.ChooseMouse();
    editor.ChooseKeyboard();
    editor.Apply(store);
    EXPECT_EQ(At(0x1E).type, 0);
    EXPECT_EQ(At(0x1E).value, 0u);
}

TEST_F(CompositeEditorTest, ApplyKeepsTheColourSelectFlagAndTheReservedWord) {
    AssignmentEntry entry;
    entry.type = 7;
    entry.colourSelected = 1;
    entry.reserved = 0xABCD;
    store.SetEntry(kProfile, 0x1E, entry);
    Open(kButtonA);
    editor.ClickTab(Page::kFunction);
    editor.SelectFunctionEntry(6);
    editor.Apply(store);
    // Fields in declaration order: type 8, extra 0 as the entry was stored, value 6 from the
    // function list, colourSelected 1 and reserved 0xABCD, both kept by Apply.
    EXPECT_EQ(At(0x1E), (AssignmentEntry{8, 0, 6, 1, 0xABCD}));
}

TEST_F(CompositeEditorTest, TheMouseChoiceStoresTheChosenMouseAction) {
    Open(kButtonA);
    editor.ChooseMouse();
    editor.SelectMouseEntry(3);
    editor.SelectMouseEntry(9);  // not in the list: ignored
    editor.Apply(store);
    // A mouse action is stored as type 2, like a key, with the mouse code as value; list position
    // 3 is kWheelUp.
    EXPECT_EQ(At(0x1E).type, 2);
    EXPECT_EQ(At(0x1E).value, kWheelUp);
}

TEST_F(CompositeEditorTest, TheWindowsKeyTakenWithTheMouseChosenIsWhatOkStores) {
    Open(kButtonA);
    editor.ChooseMouse();
    editor.OnKeyEvent(Press(KEY_A));  // swallowed, but the mouse is chosen
    EXPECT_EQ(editor.fieldCode(), kNoKey);
    // Left meta is taken even while the mouse is chosen: it fills the field with 0x15B and
    // switches the choice back to keyboard, so Apply stores that code.
    CaptureOutcome outcome = editor.OnKeyEvent(Press(KEY_LEFTMETA));
    EXPECT_TRUE(outcome.swallow);
    EXPECT_EQ(editor.fieldCode(), 0x15B);
    EXPECT_EQ(editor.keyChoice(), KeyChoice::kKeyboard);
    editor.Apply(store);
    EXPECT_EQ(At(0x1E).value, 0x15Bu);
}

TEST_F(CompositeEditorTest, AKeyTheKeyboardCannotSendIsReportedAndNotCaptured) {
    struct Case {
        const char* what;
        unsigned evdev;
        KeyCode code;
    };
    const Case cases[] = {
        {"F13", KEY_F13, 0x064},
        {"Power", KEY_POWER, 0x15E},
        {"Sleep", KEY_SLEEP, 0x15F},
        {"Wake", KEY_WAKEUP, 0x163},
    };
    for (const auto& c : cases) {
        Put(0x3A, 2, 0x15C);  // Right Win
        Open(kButtonCaps);
        // An unsendable key is swallowed but not captured, and its code comes back in unsendable
        // for the caller to report; the field and capturedCode keep the opened right Win (0x15C),
        // and Apply stays disabled.
        const CaptureOutcome outcome = editor.OnKeyEvent(Press(c.evdev));
        EXPECT_TRUE(outcome.swallow) << c.what;
        EXPECT_EQ(outcome.captured, kNoKey) << c.what;
        EXPECT_EQ(outcome.unsendable, c.code) << c.what;
        EXPECT_EQ(editor.fieldCode(), 0x15C) << c.what << ": the field keeps what it showed";
        EXPECT_EQ(editor.capturedCode(), 0x15C) << c.what;
        EXPECT_FALSE(editor.applyEnabled()) << c.what;

        // After another key was captured, that key stays what OK stores.
        editor.OnKeyEvent(Press(KEY_B));
        editor.OnKeyEvent(Press(c.evdev));
        EXPECT_EQ(editor.fieldCode(), 0x030) << c.what;
        EXPECT_TRUE(editor.Apply(store)) << c.what;
        editor.Close();
        EXPECT_EQ(At(0x3A), (AssignmentEntry{.type = 2, .value = 0x030})) << c.what;
    }
}

TEST_F(CompositeEditorTest, AnUnsendableKeyIsReportedOncePerPressAndOnlyWhenItWouldBeTaken) {
    Open(kButtonA);
    EXPECT_EQ(editor.OnKeyEvent(Press(KEY_F13)).unsendable, 0x064);
    // The same key with autoRepeat set, the way a held key arrives; neither it nor the release
    // reports the code again.
    KeyEventWords held = Press(KEY_F13);
    held.autoRepeat = true;
    EXPECT_EQ(editor.OnKeyEvent(held).unsendable, kNoKey) << "a held key";
    EXPECT_EQ(editor.OnKeyEvent(Press(KEY_F13, false)).unsendable, kNoKey) << "its release";
    editor.ChooseMouse();
    // With the mouse chosen, F13 is swallowed but not taken, so nothing is reported and the choice
    // stays mouse.
    const CaptureOutcome mouse = editor.OnKeyEvent(Press(KEY_F13));
    EXPECT_TRUE(mouse.swallow);
    EXPECT_EQ(mouse.unsendable, kNoKey) << "with the mouse chosen no key is taken";
    EXPECT_EQ(editor.keyChoice(), KeyChoice::kMouse);
}

TEST_F(CompositeEditorTest, KeysPassWhileAnotherPageIsShownOrTheEditorIsClosed) {
    Open(kButtonA);
    editor.ClickTab(Page::kMedia);
    // While the media page is shown, even left meta, which the single-key page takes with the
    // mouse chosen, passes through.
    EXPECT_FALSE(editor.OnKeyEvent(Press(KEY_B)).swallow);
    EXPECT_FALSE(editor.OnKeyEvent(Press(KEY_LEFTMETA)).swallow);
    editor.ClickTab(Page::kSingleKey);
    EXPECT_TRUE(editor.OnKeyEvent(Press(KEY_B)).swallow);
    editor.Close();
    EXPECT_FALSE(editor.OnKeyEvent(Press(KEY_B)).swallow);
    // A closed editor has nothing to write, so Apply returns false.
    EXPECT_FALSE(editor.Apply(store));
}

TEST_F(CompositeEditorTest, ATabToTheMacroPageFromAnotherKindPicksTheFirstMacro) {
    AddMacro(5, u"Five", 1);
    AddMacro(2, u"Two", 1);
    Put(0x1E, 7, 2);  // media index 2, which is also a macro id
    Open(kButtonA);
    editor.ClickTab(Page::kMacro);
    // The media value 2 is not looked up as a macro id, because the entry was not a macro;
    // position 0 is taken, and its id is 5.
    EXPECT_EQ(editor.currentMacro(), 0);
    editor.Apply(store);
    EXPECT_EQ(At(0x1E).value, 5u);
}

TEST_F(CompositeEditorTest, TheFieldOfTheLastOpeningIsNotShownAgain) {
    Open(kButtonA);
    editor.OnKeyEvent(Press(KEY_Q));
    editor.Close();
    Open(kButtonCaps);
    EXPECT_EQ(editor.fieldCode(), kNoKey);
    EXPECT_EQ(editor.capturedCode(), kNoKey);
    // openCount counts opens not yet closed; a second Close leaves it at 0, not below.
    EXPECT_EQ(editor.openCount(), 1);
    editor.Close();
    editor.Close();
    EXPECT_EQ(editor.openCount(), 0);
}

TEST_F(CompositeEditorTest, TabsAndCapturesEnableTheEditorsApply) {
    Open(kButtonA);
    EXPECT_FALSE(editor.applyEnabled());
    editor.ChooseMouse();
    EXPECT_FALSE(editor.applyEnabled()) << "the choice alone does not";
    editor.OnKeyEvent(Press(KEY_LEFTMETA));
    EXPECT_TRUE(editor.applyEnabled());
    editor.Apply(store);
    // A successful Apply disables Apply until the next change, and switching to the media page is
    // such a change.
    EXPECT_FALSE(editor.applyEnabled());
    editor.ClickTab(Page::kMedia);
    EXPECT_TRUE(editor.applyEnabled());
}

// One loop-count text: count is what LoopCountOfText returns, and corrected is the text
// CorrectedLoopCountText offers in its place.
struct LoopCase {
    const char* text;
    int count;
    const char* corrected;  // nullptr: left as typed
};

TEST(LoopCount, OutOfRangeAndNonNumbersAreCorrected) {
    // Counts are kept within 1 to 255: zero, negatives, non-numbers and digits followed by letters
    // become 1, anything above 255 becomes 255, even past any integer width, and leading zeros
    // read as decimal, so "007" is 7 and left as typed. Empty text counts as 1 but is not
    // corrected.
    const LoopCase cases[] = {
        {"12", 12, nullptr},   {"1", 1, nullptr},
        {"255", 255, nullptr}, {"007", 7, nullptr},
        {"0", 1, "1"},         {"300", 255, "255"},
        {"-3", 1, "1"},        {"99999999999999999999999", 255, "255"},
        {"abc", 1, "1"},       {"12x", 1, "1"},
        {"", 1, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoopCountOfText(c.text), c.count) << '"' << c.text << '"';
        auto corrected = CorrectedLoopCountText(c.text);
        EXPECT_EQ(corrected.has_value(), c.corrected != nullptr) << '"' << c.text << '"';
        if (corrected && c.corrected) {
            EXPECT_EQ(*corrected, c.corrected);
        }
    }
}

}  // namespace
}  // namespace q804::model::editor
