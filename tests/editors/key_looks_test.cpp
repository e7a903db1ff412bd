// Marks and tooltips of the key buttons, restoring factory functions, colour-select flags.

#include "model/editor/key_looks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "foundation/settings.h"
#include "tests/support/temp_dir.h"

namespace q804::model::editor {
namespace {

using q804::testing::TempDir;

// Checks the key-button looks built from language tables and a WorkingStore: KeyTooltipText turns
// one entry into a marked flag and a tooltip, AllKeyLooks does this for the 115 buttons of one
// profile and bank, ResetProfileKeys zeroes those buttons' entries, and ToggleColourSelection
// flips one entry's colour-select flag. SetUp writes a small Lang0804.ini into a temporary
// directory and loads it, so every tooltip piece is a short string the tests can spell out. It
// also installs a default image and adds one macro, id 4, named Combo.
constexpr int kLooksProfile = 2;

class KeyLooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Write("data/Lang0804.ini",
                  "[TEXT]\n"
                  "IDS_KEYBOARD_A=A\n"
                  "IDS_KEYBOARD_B=B\n"
                  "IDS_KEYBOARD_CAPS=Caps\n"
                  "MEDIA_PALY_PAUSE_2=Play\n"
                  "FUNC_KEY_DESC1=Lock Win\n"
                  "FUNC_KEY_DESC11=Next Colour\n"
                  "KEY_PROMPT_SET=|\n"
                  "KEY_PROMPT_SINGLE=key(\n"
                  "KEY_PROMPT_MACRO=macro(\n"
                  "KEY_PROMPT_MEDIA=media(\n"
                  "KEY_PROMPT_FUNCTION=function(\n"
                  "UNKNOWN_KEY=?%04X\n");
        language.emplace(dir / "data", settings, 0x0804);
        store.InstallImage(NewDefaultImage());
        MacroRecord macro;
        macro.setId(4);
        macro.setName(u"Combo");
        store.macros().push_back(macro);
    }

    // Changes only type and value, keeping the other words the entry already had, and stores text
    // with the entry.
    void Put(int profile, KeySlot slot, std::uint16_t type, std::uint32_t value,
             std::u16string text = {}) {
        AssignmentEntry entry = store.EntryAt(profile, slot);
        entry.type = type;
        entry.value = value;
        store.SetEntry(profile, slot, entry, text);
    }

    TempDir dir;
    SettingsKey settings = SettingsKey::Open(dir / "config");
    // Stays empty until SetUp has written the ini file and emplaces it.
    std::optional<LanguageTables> language;
    WorkingStore store;
};

TEST_F(KeyLooksTest, TheTooltipSaysWhatTheKeyDoes) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t value;
        bool marked;
        const char* tooltip;
    };
    // A tooltip is the base name, then, for any type but 0, the separator '|' and a kind prompt
    // with its argument closed by ')'. B names key 0x030, a mouse code gives #Error, a macro is
    // named by id or left empty, media 18 uses the UNKNOWN_KEY pattern with 0000, and an
    // out-of-range function gives #Error. Types 1, 3 and 42 get only the separator, and every type
    // but 0 is marked.
    const Case cases[] = {
        {"factory", 0, 0, false, "A"},
        {"key", 2, 0x030, true, "A|key(B)"},
        {"mouse", 2, kMouseLeft, true, "A|key(#Error)"},
        {"macro", 4, 4, true, "A|macro(Combo)"},
        {"macro nobody has", 4, 9, true, "A|macro()"},
        {"media", 7, 1, true, "A|media(Play)"},
        {"media out of range", 7, 18, true, "A|media(?0000)"},
        {"function", 8, 10, true, "A|function(Next Colour)"},
        {"function out of range", 8, 0xFFFFFFFF, true, "A|function(#Error)"},
        {"disabled", 1, 0, true, "A|"},
        {"program", 3, 0, true, "A|"},
        {"unknown type", 42, 0, true, "A|"},
    };
    for (const auto& c : cases) {
        AssignmentEntry entry;
        entry.type = c.type;
        entry.value = c.value;
        KeyLook look = KeyTooltipText(*language, 1058, "A", entry, store);
        EXPECT_EQ(look.marked, c.marked) << c.what;
        EXPECT_EQ(look.tooltip, c.tooltip) << c.what;
    }
    // Button 1002, which has no ini line, shows G3, while 1069 takes its Caps text from the ini.
    EXPECT_EQ(KeyBaseText(*language, 1002), "G3");
    EXPECT_EQ(KeyBaseText(*language, 1069), "Caps");
}

TEST_F(KeyLooksTest, AllLooksFollowTheProfileAndTheBankShown) {
    Put(kLooksProfile, 257, 7, 1);  // G2, bank A
    Put(kLooksProfile, 266, 8, 0);  // G2, bank B
    Put(kLooksProfile, 0x1E, 2, 0x030);
    Put(0, 0x30, 2, 0x01E);  // another profile

    for (int bank : {0, 1}) {
        auto looks = AllKeyLooks(*language, store, kLooksProfile, bank);
        // One look per button in a fixed order: position 1 is G2 (button 1001), 9 is A and 10 is
        // B.
        ASSERT_EQ(looks.size(), 115u);
        EXPECT_EQ(looks[1].button, 1001);
        // G2's tooltip follows the bank shown: slot 257 holds its bank-0 entry and slot 266 its
        // bank-1 entry.
        EXPECT_EQ(looks[1].tooltip, bank == 0 ? "G2|media(Play)" : "G2|function(Lock Win)");
        EXPECT_EQ(looks[9], (KeyLook{1058, true, "A|key(B)"}));
        EXPECT_EQ(looks[10], (KeyLook{1075, false, "B"}));
        int marked = 0;
        for (const auto& look : looks) {
            marked += look.marked ? 1 : 0;
        }
        // Only G2 in the bank shown and A are marked; the entry put into profile 0 does not count.
        EXPECT_EQ(marked, 2);
    }
    for (const auto& look : AllKeyLooks(*language, store, -1, 0)) {
        EXPECT_FALSE(look.marked) << "no profile known: nothing to mark";
    }
}

// The 16 bytes of one entry as the store image holds them.
std::span<const std::uint8_t> EntryBytes(const WorkingStore& store, int profile, KeySlot slot) {
    // Entries follow the header in EntryNumber order, each kEntrySize bytes long.
    return store.image()->bytes().subspan(
        kStoreHeaderSize + static_cast<std::size_t>(EntryNumber(profile, slot)) * kEntrySize,
        kEntrySize);
}

TEST_F(KeyLooksTest, ResettingAProfileZeroesEveryByteOfItsKeysInTheBankShown) {
    // Every word of the entries filled, the colour-select flag, the reserved word and the
    // G keys' function codes included: a factory key holds nothing at all.
    const AssignmentEntry full{
        .type = 7, .extra = 0x1234, .value = 2, .colourSelected = 1, .reserved = 0xA5A5A5A5};
    // Slots 256 and 264 hold bank-0 G-key entries and 265 and 273 their bank-1 ones, so a reset of
    // bank 0 must clear only the first pair of these.
    for (KeySlot slot : {256, 264, 265, 273, 0x1E, 0xD2}) {
        store.SetEntry(kLooksProfile, slot, full);
    }
    // A program entry with its path, so the reset also has to release the path's string bytes.
    store.SetEntry(kLooksProfile, 0x3A, {.type = 3, .colourSelected = 1}, u"/usr/bin/xterm");
    Put(kLooksProfile, 0x64, 2, 0x1E);  // F13 has no button: not one of the 115
    Put(1, 0x1E, 2, 0x30);
    // A copy of the whole image, for comparing every byte outside the cleared entries afterwards.
    const std::vector<std::uint8_t> before(store.image()->bytes().begin(),
                                           store.image()->bytes().end());

    ResetProfileKeys(store, kLooksProfile, 0);

    const std::vector<std::uint8_t> zero(kEntrySize, 0);
    std::vector<KeySlot> cleared;
    // The cleared set is the bank-0 slot of each G-key button plus the slot of each row's key
    // code: 115 slots in all.
    for (KeyButtonId button : kGKeyButtons) {
        cleared.push_back(GKeySlotOfButton(button, 0));
    }
    for (const KeyButtonRow& row : kKeyButtonOrder) {
        cleared.push_back(KeySlotOfCode(row.code));
    }
    ASSERT_EQ(cleared.size(), 115u);
    for (KeySlot slot : cleared) {
        const auto bytes = EntryBytes(store, kLooksProfile, slot);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), zero.begin())) << slot;
    }
    EXPECT_EQ(store.stringBytes(), 0u) << "the program path went with its entry";
    // Every other byte of the image is as it was: bank B, F13, the other profiles, the header.
    std::set<std::size_t> clearedNumbers;
    for (KeySlot slot : cleared) {
        clearedNumbers.insert(static_cast<std::size_t>(EntryNumber(kLooksProfile, slot)));
    }
    const auto after = store.image()->bytes();
    // Any byte in the header, or in an entry that was not cleared, must be as it was.
    for (std::size_t at = 0; at < after.size(); ++at) {
        if (at >= kStoreHeaderSize &&
            clearedNumbers.contains((at - kStoreHeaderSize) / kEntrySize)) {
            continue;
        }
        ASSERT_EQ(after[at], before[at]) << "byte " << at;
    }
    EXPECT_EQ(store.EntryAt(kLooksProfile, 265), full) << "bank B stays";
    EXPECT_EQ(store.EntryAt(kLooksProfile, 0x64).type, 2);
    EXPECT_EQ(store.EntryAt(1, 0x1E).type, 2) << "other profiles stay";

    ResetProfileKeys(store, 3, 1);  // no such profile: nothing, and no crash
    ResetProfileKeys(store, -1, 1);
    EXPECT_EQ(store.EntryAt(kLooksProfile, 265), full);
}

TEST_F(KeyLooksTest, TheColourSelectFlagTogglesInPlace) {
    // Row 58 (F7) keeps its flag in the entry of slot 58, which is Caps Lock's own entry:
    // Caps Lock's assignment and its text must survive the toggle.
    Put(kLooksProfile, 58, 3, 0, u"/usr/bin/xterm");
    const auto textSize = store.stringBytes();
    // Button 1023 in bank 0 toggles slot 58's flag from 0 to 1 and returns the new state; the
    // entry's type, its text and the string size are left as they were.
    EXPECT_EQ(ToggleColourSelection(store, kLooksProfile, 1023, 0), std::optional<bool>(true));
    EXPECT_EQ(store.EntryAt(kLooksProfile, 58).colourSelected, 1u);
    EXPECT_EQ(store.EntryAt(kLooksProfile, 58).type, 3);
    EXPECT_EQ(store.stringBytes(), textSize);
    EXPECT_TRUE(store.TextAt(EntryNumber(kLooksProfile, 58)));

    AssignmentEntry odd = store.EntryAt(kLooksProfile, 11);
    odd.colourSelected = 7;  // any non-zero flag counts as set
    store.SetEntry(kLooksProfile, 11, odd);
    // A flag of 7 counts as set, so this toggle, which lands on slot 11, returns false and stores
    // 0.
    EXPECT_EQ(ToggleColourSelection(store, kLooksProfile, 1002, 1), std::optional<bool>(false));
    EXPECT_EQ(store.EntryAt(kLooksProfile, 11).colourSelected, 0u);

    // Button 1174, and profile -1, both give an empty optional.
    EXPECT_FALSE(ToggleColourSelection(store, kLooksProfile, 1174, 0));
    EXPECT_FALSE(ToggleColourSelection(store, -1, 1058, 0));
}

}  // namespace
}  // namespace q804::model::editor
