// The macro page's rules without its window: naming and numbering new macros, deleting
// macros that keys play, the save-back into the store, and every edit of the action rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/editor/composite_editor.h"
#include "model/editor/edit_target.h"
#include "model/editor/macro_list.h"
#include "model/editor/macro_page.h"
#include "model/editor/macro_rules.h"

namespace q804::model::editor {
namespace {

// Exercises the macro rules without a window: new names and ids from NextNewMacroName and
// MacroList, MacroPage edits of the current macro and its action rows, and the save-back into a
// WorkingStore, which also settles the keys that played deleted macros. MacroList and MacroPage
// work on copies taken by Load, and edits reach the store only through SaveBack. Deletions check
// the store's entries and ask through an AskYesNo callback. The helpers build macros with loop
// count 1, answer every question with a fixed yes or no while recording which language keys were
// asked, and pull delays or codes out of row lists.
constexpr std::u16string_view kPrefix = u"Macro #";
constexpr KeyCode kA = 0x01E;
constexpr KeyCode kB = 0x030;
constexpr KeyCode kC = 0x02E;

MacroRecord Macro(std::uint16_t id, std::u16string name, std::vector<MacroAction> actions = {}) {
    MacroRecord macro;
    macro.setId(id);
    macro.setName(name);
    macro.setLoopCount(1);
    macro.setActions(actions);
    return macro;
}

// Gives the same answer to every question and, when a vector is passed, appends each question's
// language key to it, so tests can check which question came and whether any did.
AskYesNo Answer(bool yes, std::vector<std::string>* asked = nullptr) {
    return [yes, asked](std::string_view key) {
        if (asked != nullptr) {
            asked->emplace_back(key);
        }
        return yes;
    };
}

// Puts one field of each row into a vector, so a whole sequence compares in a single check.
std::vector<std::uint32_t> Delays(const std::vector<MacroAction>& rows) {
    std::vector<std::uint32_t> delays;
    for (const MacroAction& row : rows) {
        delays.push_back(row.delayMs);
    }
    return delays;
}

std::vector<KeyCode> Codes(const std::vector<MacroAction>& rows) {
    std::vector<KeyCode> codes;
    for (const MacroAction& row : rows) {
        codes.push_back(row.code);
    }
    return codes;
}

class MacroStore : public ::testing::Test {
  protected:
    void SetUp() override { store.InstallImage(NewDefaultImage()); }

    // Makes the entry play the given id with loop count 3 and colour flag 1; the flag lets the
    // save-back test check that resetting the key keeps it.
    void PlayMacro(int entryNumber, std::uint32_t id) {
        AssignmentEntry entry = store.EntryNumbered(entryNumber);
        entry.type = static_cast<std::uint16_t>(AssignmentType::kMacro);
        entry.extra = 3;  // loop count
        entry.value = id;
        entry.colourSelected = 1;
        store.SetEntryNumbered(entryNumber, entry);
    }
    AssignmentEntry At(int entryNumber) const { return store.EntryNumbered(entryNumber); }
    // Ids in the store's list order, which shows where new macros were appended.
    std::vector<std::uint16_t> StoredIds() const {
        std::vector<std::uint16_t> ids;
        for (const MacroRecord& macro : store.macros()) {
            ids.push_back(macro.id());
        }
        return ids;
    }

    WorkingStore store;
};

// --- Naming and numbering --------------------------------------------------------------------

TEST(NewMacroName, SkipsEveryNumberWhoseNameBeginsAnExistingName) {
    struct Case {
        std::vector<std::u16string> existing;
        int counter;
        std::u16string name;
        int counterAfter;
    };
    // A number is skipped when "Macro #n" begins an existing name, letters compared without case,
    // so "Macro #12" blocks 1 and "Macro #3 copy" blocks 3; counting starts after the counter,
    // which is left at the number used.
    const Case cases[] = {
        {{u"Macro #12"}, 0, u"Macro #2", 2},  // "Macro #1" begins "Macro #12"
        {{u"macro #1"}, 0, u"Macro #2", 2},   // letters compared without case
        {{u"Macro #2"}, 0, u"Macro #1", 1},
        {{u"Macro #1", u"Macro #2", u"Macro #3 copy"}, 0, u"Macro #4", 4},
        {{u"Macro #1"}, 5, u"Macro #6", 6},  // the counter carries on
        {{}, 0, u"Macro #1", 1},
    };
    for (const Case& c : cases) {
        int counter = c.counter;
        EXPECT_EQ(NextNewMacroName(kPrefix, counter, c.existing), c.name)
            << c.existing.size() << " names, counter " << c.counter;
        EXPECT_EQ(counter, c.counterAfter);
    }
}

TEST_F(MacroStore, AddTakesTheSmallestFreeIdAndTheCounterRestartsOnlyOnAnEmptyList) {
    // Ids 1, 2 and 4 are taken, and "Macro #12" blocks name number 1.
    store.macros() = {Macro(1, u"one"), Macro(2, u"Macro #12"), Macro(4, u"four")};
    MacroList list;
    list.Load(store);
    // Add returns the new macro's list position: appended at the end with the smallest free id 3,
    // name number 2, loop count 1, and marked new.
    auto added = list.Add(kPrefix);
    ASSERT_TRUE(added);
    EXPECT_EQ(added.value(), 3u) << "appended at the end";
    EXPECT_EQ(list.macros()[3].id, 3);
    EXPECT_EQ(list.macros()[3].name, u"Macro #2");
    EXPECT_EQ(list.macros()[3].loopCount, 1);
    EXPECT_TRUE(list.macros()[3].isNew);
    // The next free id is 5, and the counter moves on to name number 3.
    EXPECT_EQ(list.Add(kPrefix).value(), 4u);
    EXPECT_EQ(list.macros()[4].id, 5);
    EXPECT_EQ(list.macros()[4].name, u"Macro #3");

    // The counter lives as long as the list, across loads; an empty list starts it again.
    list.Load(store);
    // Reloading brings back the store's three macros but keeps the counter at 3, so the next name
    // is number 4; with an empty store the counter restarts at number 1.
    EXPECT_EQ(list.macros()[list.Add(kPrefix).value()].name, u"Macro #4");
    store.macros().clear();
    list.Load(store);
    EXPECT_EQ(list.macros()[list.Add(kPrefix).value()].name, u"Macro #1");
}

TEST_F(MacroStore, TheHundredthMacroIsTheLast) {
    for (std::uint16_t id = 1; id <= 100; ++id) {
        store.macros().push_back(Macro(id, u"m"));
    }
    MacroPage page;
    page.Load(store);
    page.Select(7);
    // With 100 macros AddMacro refuses with MACRO_ERR_MAX and argument 100, leaving the list, the
    // selection 7 and the changed flag as they were.
    const auto refused = page.AddMacro(kPrefix);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().languageKey, "MACRO_ERR_MAX");
    EXPECT_EQ(refused.error().argument, "100");
    EXPECT_EQ(page.macros().size(), 100u);
    EXPECT_EQ(page.current(), 7);
    EXPECT_FALSE(page.changed());
}

TEST_F(MacroStore, TypingNamesTheCurrentMacroOrCreatesOneInAnEmptyList) {
    MacroPage page;
    page.Load(store);
    // With no macro loaded, typing a name creates one with id 1 at position 0 and marks the page
    // changed.
    page.TypeName(u"Greeting");
    ASSERT_EQ(page.macros().size(), 1u);
    EXPECT_EQ(page.current(), 0);
    EXPECT_EQ(page.macros()[0].id, 1);
    EXPECT_EQ(page.macros()[0].name, u"Greeting");
    EXPECT_TRUE(page.macros()[0].isNew);
    EXPECT_TRUE(page.changed());

    // A 300-character name is cut to kMacroNameMaxChars rather than refused, and the macro is
    // renamed instead of a second one being added.
    page.TypeName(std::u16string(300, u'x'));
    EXPECT_EQ(page.macros().size(), 1u) << "renamed, not added";
    EXPECT_EQ(page.macros()[0].name.size(), kMacroNameMaxChars);
}

// --- Delete and the save-back ----------------------------------------------------------------

TEST_F(MacroStore, DeletingAMacroThatKeysPlayAsksFirst) {
    store.macros() = {Macro(1, u"one"), Macro(2, u"two"), Macro(3, u"three")};
    PlayMacro(EntryNumber(2, 0x1E), 2);  // third profile's A
    PlayMacro(256, 3);                   // first profile's first G key
    MacroPage page;
    page.Load(store);
    page.Select(1);
    // KeysLosing returns the numbers of the entries that play the macro at a position; only the
    // third profile's A plays id 2.
    EXPECT_EQ(page.list().KeysLosing(1, store), std::vector<int>{EntryNumber(2, 0x1E)});

    std::vector<std::string> asked;
    // Answering no keeps all three macros, and MACRO_DELETE_CONFIRM_OF_KEYS is the only question
    // asked.
    EXPECT_FALSE(page.DeleteMacro(store, Answer(false, &asked)));
    EXPECT_EQ(asked, std::vector<std::string>{"MACRO_DELETE_CONFIRM_OF_KEYS"});
    EXPECT_EQ(page.macros().size(), 3u);

    EXPECT_TRUE(page.DeleteMacro(store, Answer(true)));
    EXPECT_EQ(page.current(), 0) << "the one before becomes current";
    page.Select(1);  // "three", played by G1 only
    asked.clear();
    EXPECT_FALSE(page.DeleteMacro(store, Answer(false, &asked)));
    EXPECT_EQ(asked.size(), 1u) << "the first G key counts too";

    // A macro made since the copies were taken plays on no key yet: no question.
    ASSERT_TRUE(page.AddMacro(kPrefix));
    asked.clear();
    EXPECT_TRUE(page.DeleteMacro(store, Answer(false, &asked)));
    EXPECT_TRUE(asked.empty());
    // The new macro sat at position 2; deleting it makes position 1 current.
    EXPECT_EQ(page.current(), 1);

    page.Select(0);
    EXPECT_TRUE(page.DeleteMacro(store, Answer(true)));
    EXPECT_EQ(page.current(), 0) << "the first deleted: the next one is current";
    EXPECT_TRUE(page.DeleteMacro(store, Answer(true)));
    // Deleting the last macro leaves no current one (-1), and a further DeleteMacro finds nothing
    // to delete and returns false.
    EXPECT_EQ(page.current(), -1);
    EXPECT_FALSE(page.DeleteMacro(store, Answer(true)));
}

TEST_F(MacroStore, SaveBackSettlesTheKeysOfMacrosThatWentAway) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> deleteIds;
        int adds;
        std::vector<std::uint16_t> storedIds;
        // The entries that play ids 0, 3 and 5 before, and what they play afterwards
        // (0: back to the factory function).
        std::uint32_t zeroAfter;
        std::uint32_t threeAfter;
        std::uint32_t fiveAfter;
    };
    // storedIds keeps list order, with new macros at the end. A key playing a deleted id goes back
    // to its factory entry even when a new macro takes that id. The key playing id 0, which no
    // macro has, is moved to the first remaining macro and reported; when no macro is left it
    // keeps id 0 and is not reported.
    const Case cases[] = {
        {"nothing changed", {}, 0, {1, 2, 3, 5}, 1, 3, 5},
        {"3 deleted", {3}, 0, {1, 2, 5}, 1, 0, 5},
        {"3 deleted, its id taken by a new macro", {3}, 1, {1, 2, 5, 3}, 1, 0, 5},
        {"a new macro takes the free id 4", {}, 1, {1, 2, 3, 5, 4}, 1, 3, 5},
        {"the first macro deleted", {1}, 0, {2, 3, 5}, 2, 3, 5},
        {"every macro deleted", {1, 2, 3, 5}, 0, {}, 0, 0, 0},
    };
    const int zero = EntryNumber(0, 0x1E);
    const int three = EntryNumber(1, 0x30);
    // Three entries in different profiles, playing ids 0, 3 and 5.
    const int five = EntryNumber(2, 256);  // a G key: its factory entry has its code
    for (const Case& c : cases) {
        store.macros() = {Macro(1, u"one"), Macro(2, u"two"), Macro(3, u"three"),
                          Macro(5, u"five")};
        PlayMacro(zero, 0);
        PlayMacro(three, 3);
        PlayMacro(five, 5);
        MacroList list;
        list.Load(store);
        for (std::uint16_t id : c.deleteIds) {
            // Each delete gets the list position of its id and a yes to any question.
            ASSERT_TRUE(list.Delete(*list.PositionOfId(id), store, Answer(true))) << c.what;
        }
        for (int i = 0; i < c.adds; ++i) {
            ASSERT_TRUE(list.Add(kPrefix)) << c.what;
        }
        const SaveBackOutcome outcome = list.SaveBack(store);
        ASSERT_TRUE(outcome.saved);
        EXPECT_EQ(StoredIds(), c.storedIds) << c.what;
        for (const MacroRecord& macro : store.macros()) {
            // No stored macro keeps the new-macro mark after the save-back.
            EXPECT_EQ(macro.isNewMacro(), 0) << c.what;
        }
        std::vector<int> changed;
        const std::pair<int, std::uint32_t> expected[] = {
            {zero, c.zeroAfter}, {three, c.threeAfter}, {five, c.fiveAfter}};
        for (const auto& [entry, id] : expected) {
            const AssignmentEntry after = At(entry);
            const bool emptyList = c.storedIds.empty();
            // An expected id of 0 means a factory reset, except for the id-0 key once the list is
            // empty.
            if (id == 0 && !(entry == zero && emptyList)) {
                EXPECT_EQ(after.type, 0) << c.what << ", entry " << entry;
                EXPECT_EQ(after.value, 0u) << c.what;
                // entry % kSlotsPerProfile turns the entry number into its slot within the
                // profile, which is what GKeyFunctionCode takes.
                EXPECT_EQ(after.extra, GKeyFunctionCode(entry % kSlotsPerProfile)) << c.what;
                EXPECT_EQ(after.colourSelected, 1u) << c.what << ": the colour flag stays";
                changed.push_back(entry);
            } else {
                EXPECT_EQ(after.type, 4) << c.what << ", entry " << entry;
                // With no macros left a key naming none keeps naming none.
                EXPECT_EQ(after.value, entry == zero && emptyList ? 0u : id) << c.what;
                if (entry == zero && !emptyList) {
                    changed.push_back(entry);
                }
            }
        }
        // changedEntries must list exactly the reset and redirected entries, in the order of the
        // expected table.
        EXPECT_EQ(outcome.changedEntries, changed) << c.what;
    }
}

TEST_F(MacroStore, AKeyGivenANewMacroKeepsItAtTheNextApply) {
    store.macros() = {Macro(1, u"one")};
    auto target = ResolveEditTarget(1058, 0);  // A
    ASSERT_TRUE(target);
    CompositeEditor editor;
    editor.Open(*target, 0, store);
    editor.ClickTab(Page::kMacro);
    ASSERT_TRUE(editor.macroPage().AddMacro(kPrefix));
    EXPECT_TRUE(editor.applyEnabled()) << "a page edit enables the editor's Apply";
    ASSERT_TRUE(editor.Apply(store));
    EXPECT_FALSE(editor.applyEnabled());
    ASSERT_EQ(store.macros().size(), 2u);
    EXPECT_EQ(At(0x1E).type, 4);
    // The new macro is stored with id 2, the smallest free one, and A now plays it.
    EXPECT_EQ(At(0x1E).value, 2u);
    // The macro is stored now; a second Apply must not take it for a deleted one's heir.
    editor.Apply(store);
    EXPECT_EQ(At(0x1E).type, 4);
    EXPECT_EQ(At(0x1E).value, 2u);
    // The second save-back changes no entry, since id 2 now belongs to a stored macro.
    EXPECT_TRUE(editor.lastSaveBack().changedEntries.empty());
    std::vector<std::string> asked;
    EXPECT_FALSE(editor.macroPage().DeleteMacro(store, Answer(false, &asked)));
    EXPECT_EQ(asked.size(), 1u) << "A plays it now";
}

TEST_F(MacroStore, AMacroWrittenBackUnchangedKeepsEveryByte) {
    MacroRecord macro = Macro(9, u"kept", {{20, kA, 0}, {0, kA, 1}});
    macro.bytes()[macro::kName + 2 * 10] = 0x55;    // after the terminator
    macro.bytes()[macro::kActions + 8 * 5] = 0x66;  // past the last action
    macro.bytes()[504] = 0x77;                      // a reserved word
    store.macros() = {macro};
    MacroPage page;
    page.Load(store);
    page.Select(0);
    // A save-back without edits writes the record back byte for byte, including the bytes outside
    // the name and the actions.
    ASSERT_TRUE(page.SaveBack(store).saved);
    EXPECT_TRUE(
        std::equal(macro.bytes().begin(), macro.bytes().end(), store.macros()[0].bytes().begin()));

    // Setting row 1's release flag to 0 rewrites that action as a press and leaves the name as it
    // was.
    page.EditRelease(1, 0);
    ASSERT_TRUE(page.SaveBack(store).saved);
    EXPECT_EQ(store.macros()[0].action(1), (MacroAction{0, kA, 0}));
    EXPECT_EQ(store.macros()[0].name(), u"kept");
}

TEST_F(MacroStore, TheLoopCountFieldReachesTheCopyAndTheStore) {
    store.macros() = {Macro(1, u"one"), Macro(2, u"two")};
    MacroPage page;
    page.Load(store);
    page.Select(0);
    // 300 is clamped to 255 and the corrected text returned; the count stays in macro 0's copy
    // when macro 1 is selected, which shows its own count of 1.
    EXPECT_EQ(page.SetLoopCountText("300"), std::optional<std::string>("255"));
    page.Select(1);
    EXPECT_EQ(page.macros()[0].loopCount, 255);
    EXPECT_EQ(page.loopCountText(), "1");
    // 0 is raised to 1, then 42 is accepted as typed; the save-back stores each copy's count.
    EXPECT_EQ(page.SetLoopCountText("0"), std::optional<std::string>("1"));
    page.SetLoopCountText("42");
    ASSERT_TRUE(page.SaveBack(store).saved);
    EXPECT_EQ(store.macros()[0].loopCount(), 255);
    EXPECT_EQ(store.macros()[1].loopCount(), 42);
}

// --- Action rows -----------------------------------------------------------------------------

class ActionRows : public MacroStore {
  protected:
    // One macro, current, with rows A, B, C and the delays given.
    void Rows(std::vector<std::uint32_t> delays) {
        // Row i gets code A, B or C in turn (i modulo 3), each a press; loading and then selecting
        // macro 0 makes the page edit these rows.
        std::vector<MacroAction> actions;
        const KeyCode codes[] = {kA, kB, kC};
        for (std::size_t i = 0; i < delays.size(); ++i) {
            actions.push_back({delays[i], codes[i % 3], 0});
        }
        store.macros() = {Macro(1, u"rows", actions)};
        page.Load(store);
        page.Select(0);
    }
    MacroPage page;
};

TEST_F(ActionRows, AnInsertedRowKeepsTheTimingOfWhatFollows) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> before;
        int selected;
        ActionRowFlags flags;
        std::vector<std::uint32_t> after;
        int newRow;
        int selectedAfter;
    };
    // recorded highlights the new row, enables Apply, inserts after the selection and moves the
    // delays; loaded sets only delayAsGiven, so the row is appended with its own delay.
    const ActionRowFlags recorded{.highlight = true,
                                  .enableApply = true,
                                  .insertAfterSelection = true,
                                  .delayAsGiven = false};
    const ActionRowFlags loaded{.delayAsGiven = true};
    // Unless delayAsGiven is set, the new row takes the delay of the row it follows and that row
    // takes the new 30, so the gap before the next old row is kept: after row 0 of {100, 200, 0}
    // the delays read {30, 100, 200, 0}. The only row of an empty macro gets 0, and without
    // highlight the selection stays put.
    const Case cases[] = {
        {"first row of an empty macro", {}, -1, recorded, {0}, 0, 0},
        {"after the selected first row", {100, 200, 0}, 0, recorded, {30, 100, 200, 0}, 1, 1},
        {"after the selected last row", {100, 200, 0}, 2, recorded, {100, 200, 30, 0}, 3, 3},
        {"no selection: at the end", {100, 200, 7}, -1, recorded, {100, 200, 30, 7}, 3, 3},
        {"delay as given, at the end", {100}, 0, loaded, {100, 30}, 1, 0},
        {"no highlight: the selection stays",
         {100, 200},
         0,
         {.insertAfterSelection = true},
         {30, 100, 200},
         1,
         0},
    };
    for (const Case& c : cases) {
        Rows(c.before);
        page.SelectRow(c.selected);
        ASSERT_TRUE(page.AddActionRow({30, 0x02C, 1}, c.flags)) << c.what;
        EXPECT_EQ(Delays(page.rows()), c.after) << c.what;
        EXPECT_EQ(page.rows()[static_cast<std::size_t>(c.newRow)].code, 0x02C) << c.what;
        EXPECT_EQ(page.selectedRow(), c.selectedAfter) << c.what;
        // changed() follows enableApply exactly.
        EXPECT_EQ(page.changed(), c.flags.enableApply) << c.what;
    }
}

TEST_F(ActionRows, RowsAreAddedOnlyToACurrentMacroAndUpTo2000) {
    page.Load(store);
    // With no macro current, as after loading the default image, the row is refused.
    EXPECT_FALSE(page.AddActionRow({10, kA, 0}, {}));
    Rows(std::vector<std::uint32_t>(kMacroMaxActions - 1, 10));
    EXPECT_TRUE(page.AddActionRow({10, kA, 7}, {}));
    EXPECT_EQ(page.rows().back().release, 0) << "a kind above 1 is a press";
    // The 2000th row fills the macro; the next one is refused and the size stays at
    // kMacroMaxActions.
    EXPECT_FALSE(page.AddActionRow({10, kA, 0}, {}));
    EXPECT_EQ(page.rows().size(), kMacroMaxActions);
}

TEST_F(ActionRows, TypedDelaysAreRoundedAndLimited) {
    struct Case {
        const char* text;
        std::uint32_t delay;  // the row's delay afterwards (it was 70)
        bool warned;
    };
    // Digits are rounded down to a multiple of 10 (12345 becomes 12340, 9 becomes 0) and capped at
    // 40000, with a MACRO_ACTION_ERR_DELAY_MAX warning for anything above, even 40009, which
    // rounds to 40000. Empty text, and any text with a non-digit, leaves the 70.
    const Case cases[] = {
        {"12345", 12340, false},
        {"50000", 40000, true},
        {"40000", 40000, false},
        {"40009", 40000, true},
        {"9", 0, false},
        {"0000120", 120, false},
        {"99999999999999999999999", 40000, true},
        {"", 70, false},     // empty: nothing changes
        {"-10", 70, false},  // the field takes digits only
        {"1e3", 70, false},
    };
    for (const Case& c : cases) {
        Rows({70, 80});
        const std::optional<Error> warning = page.EditDelay(0, c.text);
        EXPECT_EQ(page.rows()[0].delayMs, c.delay) << c.text;
        EXPECT_EQ(warning.has_value(), c.warned) << c.text;
        if (warning) {
            EXPECT_EQ(warning->languageKey, "MACRO_ACTION_ERR_DELAY_MAX");
            EXPECT_EQ(warning->argument, "40000");
        }
        EXPECT_EQ(page.rows()[1].delayMs, 80u) << "only the edited row";
    }
}

TEST_F(ActionRows, MovesCarryTheSelectedRowWithItsAction) {
    struct Case {
        int selected;
        RowMove move;
        std::vector<KeyCode> order;
        int selectedAfter;
    };
    // Top and Bottom move the selected row to one end, while Up and Down swap it with a neighbour;
    // at an end the order stays the same, and the selection follows the row. Without a selection
    // nothing moves, yet changed() is still set.
    const Case cases[] = {
        {2, RowMove::kTop, {kC, kA, kB}, 0},   {2, RowMove::kUp, {kA, kC, kB}, 1},
        {0, RowMove::kUp, {kA, kB, kC}, 0},    {0, RowMove::kDown, {kB, kA, kC}, 1},
        {2, RowMove::kDown, {kA, kB, kC}, 2},  {0, RowMove::kBottom, {kB, kC, kA}, 2},
        {-1, RowMove::kTop, {kA, kB, kC}, -1},
    };
    for (const Case& c : cases) {
        Rows({10, 20, 30});
        page.SelectRow(c.selected);
        page.MoveAction(c.move);
        EXPECT_EQ(Codes(page.rows()), c.order) << c.selected;
        EXPECT_EQ(page.selectedRow(), c.selectedAfter) << c.selected;
        EXPECT_TRUE(page.changed()) << "Apply is enabled even without a selection";
    }
    Rows({10, 20, 30});
    page.SelectRow(0);
    page.MoveAction(RowMove::kBottom);
    EXPECT_EQ(Delays(page.rows()), (std::vector<std::uint32_t>{20, 30, 10}))
        << "a row's delay travels with it";
}

TEST_F(ActionRows, DeleteSelectsTheNextRowAndClearAsksFirst) {
    Rows({10, 20, 30});
    page.SelectRow(1);
    // Deleting row 1 of A, B, C removes B together with its delay and keeps 1 selected, now C;
    // deleting the last row selects the one before it, and deleting the only row leaves -1.
    page.DeleteAction();
    EXPECT_EQ(Codes(page.rows()), (std::vector<KeyCode>{kA, kC}));
    EXPECT_EQ(Delays(page.rows()), (std::vector<std::uint32_t>{10, 30}));
    EXPECT_EQ(page.selectedRow(), 1);
    page.DeleteAction();
    EXPECT_EQ(page.selectedRow(), 0) << "the last one gone: the one before";
    page.DeleteAction();
    EXPECT_EQ(page.selectedRow(), -1);
    EXPECT_TRUE(page.rows().empty());

    Rows({10, 20});
    std::vector<std::string> asked;
    // Clear asks MACRO_ACTION_CLEAR_CONFIRM and keeps the rows on no; with no rows it asks
    // nothing.
    page.ClearActions(Answer(false, &asked));
    EXPECT_EQ(page.rows().size(), 2u);
    EXPECT_EQ(asked, std::vector<std::string>{"MACRO_ACTION_CLEAR_CONFIRM"});
    page.ClearActions(Answer(true));
    EXPECT_TRUE(page.rows().empty());
    asked.clear();
    page.ClearActions(Answer(true, &asked));
    EXPECT_TRUE(asked.empty()) << "nothing to clear, nothing asked";
}

TEST_F(ActionRows, KeyAndDirectionEdits) {
    Rows({10, 20});
    // A mouse code is accepted as a row's key.
    EXPECT_TRUE(page.EditKey(0, kMouseRight));
    EXPECT_EQ(page.rows()[0].code, kMouseRight);
    const Status refused = page.EditKey(1, 0x16D);  // Media Player: no macro plays it
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().languageKey, "KEY_CANNOT_SEND");
    EXPECT_EQ(page.rows()[1].code, kB);
    page.EditRelease(1, 1);
    EXPECT_EQ(page.rows()[1].release, 1);
    page.EditRelease(1, 2);
    EXPECT_EQ(page.rows()[1].release, 1) << "only press or release";
}

TEST(RecordedDelay, MeasuredUpTo40000OrTheFixed50) {
    // A measured delay is kept up to 40000 and capped there; with false as the second argument the
    // fixed 50 is used whatever was measured.
    EXPECT_EQ(RecordedDelay(1234, true), 1234u);
    EXPECT_EQ(RecordedDelay(90000, true), 40000u);
    EXPECT_EQ(RecordedDelay(1234, false), 50u);
}

TEST(MacroLimits, NamesAndActionCountsCarryTheEditorsMessages) {
    // Names of up to 249 characters pass, and 250 fails with MACRO_ERR_NAME_MAX and argument 249;
    // action counts pass up to 2000, and 2001 fails with MACRO_ERR_ACTIONS_MAX.
    EXPECT_TRUE(CheckNameLength(std::u16string(249, u'n')));
    const Status name = CheckNameLength(std::u16string(250, u'n'));
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error().languageKey, "MACRO_ERR_NAME_MAX");
    EXPECT_EQ(name.error().argument, "249");
    EXPECT_TRUE(CheckActionCount(2000));
    const Status actions = CheckActionCount(2001);
    ASSERT_FALSE(actions);
    EXPECT_EQ(actions.error().languageKey, "MACRO_ERR_ACTIONS_MAX");
    EXPECT_EQ(actions.error().argument, "2000");
}

}  // namespace
}  // namespace q804::model::editor
