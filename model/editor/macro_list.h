#pragma once

// The macros as the editor and q804ctl edit them: private copies taken from the working
// store, changed freely, and written back in one step (MacroSaveBack), which also settles
// the keys that play macros that went away. Nothing here touches the store between the
// copy and the save-back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/assignment_store.h"
#include "model/macro_record.h"

namespace q804::model::editor {

// A copy of one macro.
struct MacroChoice {
    std::uint16_t id = 0;
    std::u16string name;
    std::uint8_t loopCount = 1;
    std::vector<MacroAction> actions;
    // Made since the copies were taken: its id may have belonged to a macro deleted in the
    // meantime, so no key that named that id plays it.
    bool isNew = false;
    // The record it was copied from, so that a macro written back unchanged keeps every
    // byte it came with. Empty for new macros.
    std::optional<MacroRecord> stored;
};

// What a save-back did to the keys.
struct SaveBackOutcome {
    bool saved = false;  // false: the new macro list could not be made, nothing changed
    // Entry numbers (profile x 512 + slot) of the Macro entries it changed: given the first
    // macro (they named none) or returned to their factory function (their macro is gone).
    std::vector<int> changedEntries;
};

class MacroList {
  public:
    // Copies every macro of the store, in store order, under its lock. The new-name counter
    // carries on from earlier copies: it lives as long as the list.
    void Load(const WorkingStore& store);
    // Frees every copy (the editor closes).
    void Clear() { macros_.clear(); }

    const std::vector<MacroChoice>& macros() const { return macros_; }
    std::size_t size() const { return macros_.size(); }
    bool empty() const { return macros_.empty(); }
    // The position of the macro with this id, if there is one.
    std::optional<std::size_t> PositionOfId(std::uint16_t id) const;

    // Add: a macro with the next free name (prefix + number, see NextNewMacroName), loop
    // count 1, the smallest free id and no actions, at the end. "MACRO_ERR_MAX" at 100.
    Result<std::size_t> Add(std::u16string_view newNamePrefix);
    // A macro with a name of its own (typing into an empty list, an import) at a position
    // (the end when past it). "MACRO_ERR_MAX" at 100; the name is cut to 249 characters.
    Result<std::size_t> Insert(std::size_t position, std::u16string_view name);
    // The name a macro takes when it is given none.
    std::u16string NextName(std::u16string_view newNamePrefix);

    // Renames; the name is cut to 249 characters.
    void Rename(std::size_t position, std::u16string_view name);
    void SetLoopCount(std::size_t position, std::uint8_t loopCount);
    // Replaces the actions; more than 2000 are cut.
    void SetActions(std::size_t position, std::vector<MacroAction> actions);
    std::vector<MacroAction>& ActionsAt(std::size_t position) { return macros_[position].actions; }

    // The keys (entry numbers) that would lose the macro if it were deleted: none for a
    // macro made since the copies were taken.
    std::vector<int> KeysLosing(std::size_t position, const WorkingStore& store) const;
    // Delete: asks ("MACRO_DELETE_CONFIRM_OF_KEYS", default No) when keys of the store play
    // the macro; those keys return to their factory function at the save-back. False when
    // the user kept it or there is no such macro.
    bool Delete(std::size_t position, const WorkingStore& store, const AskYesNo& ask);

    // MacroSaveBack: the copies replace the store's macros, under its lock. Macro entries
    // naming id 0 are given the first macro; those naming an id no copy has, or one a new
    // macro took, return to their factory function. The copies count as stored afterwards.
    SaveBackOutcome SaveBack(WorkingStore& store);

  private:
    std::vector<std::uint16_t> Ids() const;

    std::vector<MacroChoice> macros_;
    int nameCounter_ = 0;
};

// The record a copy is written back as.
MacroRecord RecordOfChoice(const MacroChoice& choice);

}  // namespace q804::model::editor
