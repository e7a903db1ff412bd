/*
 * Works out what each key button of the main window shows from the working store, and edits a
 * profile's key entries for the buttons as a group. A key whose entry is not of the default kind
 * is drawn marked, and its tooltip is the key's base name plus a language text and the name of
 * what it now does: a key, a macro from the store's list, a media key or a function. AllKeyLooks,
 * ResetProfileKeys and ColourFlagsOf all visit the G keys of the shown bank first and then the
 * rows of kKeyButtonOrder. The two writers take the store's lock themselves.
 */
#include "model/editor/key_looks.h"

#include <cstdint>

#include "common/profiles.h"
#include "common/utf.h"
#include "model/editor/edit_target.h"

namespace q804::model::editor {
namespace {

// A linear search of the store's macro list under its lock; the first macro with a matching id
// gives its name, converted from UTF-16. With no match the name is empty, so the tooltip holds the
// macro prompt followed directly by ")".
std::string MacroNameOfId(const WorkingStore& store, std::uint32_t id) {
    auto lock = store.Lock();
    for (const MacroRecord& macro : store.macros()) {
        if (macro.id() == id) {
            return Utf16ToUtf8(macro.name());
        }
    }
    return {};
}

// The index is widened to 64 bits before 1 is added, so 0xFFFFFFFF gives the suffix 4294967296
// instead of wrapping to 0; index 0 gives "FUNC_KEY_DESC1".
std::string FunctionText(LanguageTables& language, std::uint32_t index) {
    // Numbered from 1 in the language file; an index no function has names a key no file
    // holds, which shows as the missing-text mark rather than as another function.
    return language.LangText("FUNC_KEY_DESC" + std::to_string(std::uint64_t{index} + 1));
}

}  // namespace

// A G key takes its index plus one, so index 0 reads "G1". Any other button takes the name of the
// key code in its row of kKeyButtonOrder, and a button found in neither table gets an empty base.
std::string KeyBaseText(LanguageTables& language, KeyButtonId button) {
    if (auto j = GKeyIndexOfButton(button)) {
        return "G" + std::to_string(*j + 1);
    }
    if (auto row = KeyButtonRowOfId(button)) {
        return KeyNameOfCode(language, kKeyButtonOrder[static_cast<std::size_t>(*row)].code);
    }
    return {};
}

// The look starts unmarked, with the base name as its tooltip, and a default entry returns it
// unchanged. Every other kind is marked and gets the set prompt. Kinds 2, 4, 7 and 8 also get
// their own prompt, a name and a closing parenthesis, while the other kinds keep the set prompt
// alone.
KeyLook KeyTooltipText(LanguageTables& language, KeyButtonId button, std::string_view base,
                       const AssignmentEntry& entry, const WorkingStore& store) {
    KeyLook look{button, false, std::string(base)};
    if (entry.kind() == AssignmentType::kDefault) {
        return look;
    }
    look.marked = true;
    look.tooltip += language.LangText("KEY_PROMPT_SET");
    switch (entry.kind()) {
        case AssignmentType::kKey:
            look.tooltip += language.LangText("KEY_PROMPT_SINGLE") +
                            KeyNameOfCode(language, static_cast<KeyCode>(entry.value)) + ")";
            break;
        case AssignmentType::kMacro:
            look.tooltip +=
                language.LangText("KEY_PROMPT_MACRO") + MacroNameOfId(store, entry.value) + ")";
            break;
        // A media value is an index into kMediaTable. A value at or past the table's end names
        // kNoKey, and KeyNameOfCode is asked for that code's name.
        case AssignmentType::kMedia: {
            const KeyCode code =
                entry.value < kMediaTable.size() ? kMediaTable[entry.value].code : kNoKey;
            look.tooltip +=
                language.LangText("KEY_PROMPT_MEDIA") + KeyNameOfCode(language, code) + ")";
            break;
        }
        case AssignmentType::kFunction:
            look.tooltip += language.LangText("KEY_PROMPT_FUNCTION") +
                            FunctionText(language, entry.value) + ")";
            break;
        default:
            break;
    }
    return look;
}

// Outside 0-2 the profile reads nothing, and each button gets a default entry, so it is unmarked
// and its tooltip is its base name. Bank 0 picks the first set of G-key slots and any other bank
// picks the second: bank 2 behaves like bank 1.
std::vector<KeyLook> AllKeyLooks(LanguageTables& language, const WorkingStore& store, int profile,
                                 int bank) {
    std::vector<KeyLook> looks;
    looks.reserve(kGKeyButtonCount + kKeyButtonCount);
    auto add = [&](KeyButtonId button, KeySlot slot) {
        const AssignmentEntry entry =
            IsProfileIndex(profile) ? store.EntryAt(profile, slot) : AssignmentEntry{};
        looks.push_back(
            KeyTooltipText(language, button, KeyBaseText(language, button), entry, store));
    };
    for (KeyButtonId button : kGKeyButtons) {
        add(button, GKeySlotOfButton(button, bank == 0 ? 0 : 1));
    }
    for (const KeyButtonRow& row : kKeyButtonOrder) {
        add(row.button, KeySlotOfCode(row.code));
    }
    return looks;
}

// A profile outside 0-2 leaves the store untouched. All the entries are cleared under one hold of
// the lock.
void ResetProfileKeys(WorkingStore& store, int profile, int bank) {
    if (!IsProfileIndex(profile)) {
        return;
    }
    auto lock = store.Lock();
    // All sixteen bytes go: the colour-select flags are the hidden colour-select view's
    // (the lighting view keeps its per-key state in the user-mode files), and a G key
    // gets its function code back from the editor whenever it is given a meaning again.
    auto reset = [&](KeySlot slot) { store.SetEntry(profile, slot, AssignmentEntry{}); };
    for (KeyButtonId button : kGKeyButtons) {
        reset(GKeySlotOfButton(button, bank == 0 ? 0 : 1));
    }
    for (const KeyButtonRow& row : kKeyButtonOrder) {
        reset(KeySlotOfCode(row.code));
    }
}

// The flag lives in the slot ColourFlagSlot gives, which need not be the button's key slot. A
// button with no such slot, or a bad profile, yields nothing. A zero flag becomes 1 and any other
// value becomes 0, so a stored 2 reads as set and toggles to 0.
std::optional<bool> ToggleColourSelection(WorkingStore& store, int profile, KeyButtonId button,
                                          int bank) {
    const KeySlot slot = ColourFlagSlot(button, bank);
    if (!IsProfileIndex(profile) || slot == kNoSlot) {
        return std::nullopt;
    }
    auto lock = store.Lock();
    AssignmentEntry entry = store.EntryAt(profile, slot);
    entry.colourSelected = entry.colourSelected != 0 ? 0 : 1;
    // The flag shares its entry with whatever key owns that slot; that key's text stays.
    const std::optional<std::u16string> text = store.TextAt(EntryNumber(profile, slot));
    store.SetEntry(profile, slot, entry, text ? std::u16string_view(*text) : std::u16string_view());
    return entry.colourSelected != 0;
}

// The order is the same as in AllKeyLooks, but buttons without a flag slot are skipped. Positions
// in this vector therefore need not match positions in the looks.
std::vector<ColourFlag> ColourFlagsOf(const WorkingStore& store, int profile, int bank) {
    std::vector<ColourFlag> flags;
    if (!IsProfileIndex(profile)) {
        return flags;
    }
    auto lock = store.Lock();
    auto add = [&](KeyButtonId button) {
        if (const KeySlot slot = ColourFlagSlot(button, bank); slot != kNoSlot) {
            flags.push_back({button, store.EntryAt(profile, slot).colourSelected != 0});
        }
    };
    for (KeyButtonId button : kGKeyButtons) {
        add(button);
    }
    for (const KeyButtonRow& row : kKeyButtonOrder) {
        add(row.button);
    }
    return flags;
}

}  // namespace q804::model::editor
