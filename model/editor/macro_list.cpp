/*
 * Keeps the editor's private copies of the store's macros and turns them back into store records.
 * Load copies each record into a MacroChoice that also keeps the record it came from. The edit
 * methods change only the copies. SaveBack converts every copy with RecordOfChoice, then under the
 * store's lock repairs the Macro entries whose id now names a missing or newly made macro, and
 * replaces the store's macro list. Afterwards the copies count as stored and not new, so the next
 * save-back compares against what was just written.
 */
#include "model/editor/macro_list.h"

#include <algorithm>
#include <new>

#include "model/editor/macro_rules.h"
#include "model/key_tables.h"

namespace q804::model::editor {

namespace {

// Only the first usableActionCount actions become editable rows; the whole record is kept in
// stored.
MacroChoice ChoiceOfRecord(const MacroRecord& record) {
    MacroChoice choice;
    choice.id = record.id();
    choice.name = record.name();
    choice.loopCount = record.loopCount();
    const std::size_t count = record.usableActionCount();
    choice.actions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        choice.actions.push_back(record.action(i));
    }
    choice.stored = record;
    return choice;
}

// Equal only when the record's full action count matches the list size and each action compares
// equal in order. An empty list therefore matches a record with zero actions.
bool SameActions(const MacroRecord& record, const std::vector<MacroAction>& actions) {
    if (record.actionCount() != actions.size()) {
        return false;
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (!(record.action(i) == actions[i])) {
            return false;
        }
    }
    return true;
}

// A key back at its factory function, as the editor's Clear leaves it; the per-key colour
// selection belongs to the lighting view and stays.
AssignmentEntry FactoryEntry(AssignmentEntry entry, int entryNumber) {
    // The value is cleared and the type is set to default. The entry number modulo
    // kSlotsPerProfile is the slot within its profile, which picks the G-key function code for
    // extra. With 512 slots, entry 1030 is slot 6 of profile 2.
    entry.type = static_cast<std::uint16_t>(AssignmentType::kDefault);
    entry.extra = GKeyFunctionCode(entryNumber % kSlotsPerProfile);
    entry.value = 0;
    return entry;
}

}  // namespace

// Starts from the record the copy came from, or from a default record for a new macro. The stored
// name is compared with the copy's name cut to kMacroNameMaxChars, so a name that differs only
// past that length counts as unchanged. Loop count, id and a cleared new-macro flag are written
// every time.
MacroRecord RecordOfChoice(const MacroChoice& choice) {
    MacroRecord record = choice.stored.value_or(MacroRecord{});
    // Fields written only when they changed, so the rest of an untouched field (bytes after
    // a name's terminator, actions past the count) stays as it came.
    if (record.name() != std::u16string_view(choice.name).substr(0, kMacroNameMaxChars) ||
        !choice.stored) {
        record.setName(choice.name);
    }
    record.setLoopCount(choice.loopCount);
    record.setIsNewMacro(0);
    record.setId(choice.id);
    if (!choice.stored || !SameActions(record, choice.actions)) {
        record.setActions(choice.actions);
    }
    return record;
}

// Earlier copies are dropped; nameCounter_ is not touched.
void MacroList::Load(const WorkingStore& store) {
    auto lock = store.Lock();
    macros_.clear();
    macros_.reserve(store.macros().size());
    for (const MacroRecord& record : store.macros()) {
        macros_.push_back(ChoiceOfRecord(record));
    }
}

std::optional<std::size_t> MacroList::PositionOfId(std::uint16_t id) const {
    auto found = std::find_if(macros_.begin(), macros_.end(),
                              [id](const MacroChoice& m) { return m.id == id; });
    if (found == macros_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - macros_.begin());
}

std::vector<std::uint16_t> MacroList::Ids() const {
    std::vector<std::uint16_t> ids;
    ids.reserve(macros_.size());
    for (const MacroChoice& macro : macros_) {
        ids.push_back(macro.id);
    }
    return ids;
}

// The current names are gathered so that NextNewMacroName can choose one that none of them has.
std::u16string MacroList::NextName(std::u16string_view newNamePrefix) {
    // The numbering starts again once every macro is gone.
    if (macros_.empty()) {
        nameCounter_ = 0;
    }
    std::vector<std::u16string> names;
    names.reserve(macros_.size());
    for (const MacroChoice& macro : macros_) {
        names.push_back(macro.name);
    }
    return NextNewMacroName(newNamePrefix, nameCounter_, names);
}

// Room is checked before NextName, so a full list returns "MACRO_ERR_MAX" without asking for a
// name.
Result<std::size_t> MacroList::Add(std::u16string_view newNamePrefix) {
    if (Status room = CheckCanAddMacro(macros_.size()); !room) {
        return room.error();
    }
    const std::u16string name = NextName(newNamePrefix);
    return Insert(macros_.size(), name);
}

// The free id is the smallest one among the copies, not in the store, so it can be the id of a
// macro deleted since Load; isNew marks that. The position is clamped to the end: position 7 in a
// list of 3 inserts at 3 and returns 3.
Result<std::size_t> MacroList::Insert(std::size_t position, std::u16string_view name) {
    if (Status room = CheckCanAddMacro(macros_.size()); !room) {
        return room.error();
    }
    const std::vector<std::uint16_t> ids = Ids();
    const std::optional<std::uint16_t> id = SmallestFreeId(ids);
    if (!id) {
        // Fewer than 100 copies but every id taken: only a store with repeated ids does it.
        return Error{"every macro id from 1 to 100 is taken", ErrorCode::kRefused, "MACRO_ERR_MAX",
                     std::to_string(kMaxMacros)};
    }
    MacroChoice macro;
    macro.id = *id;
    macro.name = std::u16string(name.substr(0, kMacroNameMaxChars));
    macro.loopCount = 1;
    macro.isNew = true;
    position = std::min(position, macros_.size());
    macros_.insert(macros_.begin() + static_cast<std::ptrdiff_t>(position), std::move(macro));
    return position;
}

void MacroList::Rename(std::size_t position, std::u16string_view name) {
    if (position < macros_.size()) {
        macros_[position].name = std::u16string(name.substr(0, kMacroNameMaxChars));
    }
}

void MacroList::SetLoopCount(std::size_t position, std::uint8_t loopCount) {
    if (position < macros_.size()) {
        macros_[position].loopCount = loopCount;
    }
}

// An out-of-range position is ignored. A longer list keeps its first kMacroMaxActions actions.
void MacroList::SetActions(std::size_t position, std::vector<MacroAction> actions) {
    if (position >= macros_.size()) {
        return;
    }
    if (actions.size() > kMacroMaxActions) {
        actions.resize(kMacroMaxActions);
    }
    macros_[position].actions = std::move(actions);
}

// A new macro reports no keys, since SaveBack resets any key that names its id anyway.
std::vector<int> MacroList::KeysLosing(std::size_t position, const WorkingStore& store) const {
    if (position >= macros_.size() || macros_[position].isNew) {
        return {};
    }
    return EntriesPlayingMacro(store, macros_[position].id);
}

// The question is asked only when some store entry plays the macro. With no asker, or a No, the
// macro stays. Only the copy is erased; the store changes at SaveBack.
bool MacroList::Delete(std::size_t position, const WorkingStore& store, const AskYesNo& ask) {
    if (position >= macros_.size()) {
        return false;
    }
    if (!KeysLosing(position, store).empty() && !(ask && ask("MACRO_DELETE_CONFIRM_OF_KEYS"))) {
        return false;
    }
    macros_.erase(macros_.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

// Every record is built before the lock is taken. If memory runs out, the result reports saved as
// false and the store is untouched.
SaveBackOutcome MacroList::SaveBack(WorkingStore& store) {
    SaveBackOutcome outcome;
    std::vector<MacroRecord> records;
    try {
        records.reserve(macros_.size());
        for (const MacroChoice& macro : macros_) {
            records.push_back(RecordOfChoice(macro));
        }
    } catch (const std::bad_alloc&) {
        return outcome;
    }

    auto lock = store.Lock();
    // Every entry of every profile is checked, not only those of the open profile.
    for (int e = 0; e < kEntryCount; ++e) {
        AssignmentEntry entry = store.EntryNumbered(e);
        if (entry.kind() != AssignmentType::kMacro) {
            continue;
        }
        // An entry naming id 0 gets the first copy's id. With no copies, it is left as it is.
        if (entry.value == 0) {
            // An entry naming no macro yet plays the first one, when there is one.
            if (macros_.empty()) {
                continue;
            }
            entry.value = macros_.front().id;
        } else {
            // A value above 0xFFFF cannot be a 16-bit id, so it is not looked up: 0x10001 does not
            // match id 1 and is reset.
            const auto position = entry.value <= 0xFFFF
                                      ? PositionOfId(static_cast<std::uint16_t>(entry.value))
                                      : std::nullopt;
            // The entry is kept only when it names an existing copy that was not made since Load.
            if (position && !macros_[*position].isNew) {
                continue;
            }
            entry = FactoryEntry(entry, e);
        }
        store.SetEntryNumbered(e, entry);
        outcome.changedEntries.push_back(e);
    }
    // What was written is what the store holds now: a later save-back must not take a key
    // that was given one of these macros since for a key of a deleted one.
    for (std::size_t i = 0; i < macros_.size(); ++i) {
        macros_[i].isNew = false;
        // records[i] belongs to macros_[i] because both were built in the same order.
        macros_[i].stored = records[i];
    }
    // The store's list is replaced as a whole, so deleted macros disappear from it.
    store.macros() = std::move(records);
    outcome.saved = true;
    return outcome;
}

}  // namespace q804::model::editor
