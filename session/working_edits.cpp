// The edits of the working store that the front ends hand to the session, and the macro
// change q804ctl sends at once.

#include <new>
#include <vector>

#include "model/editor/key_looks.h"
#include "model/macro_area.h"
#include "session/keyboard_io.h"
#include "session/keyboard_session.h"

namespace q804::session {

bool KeyboardSession::ApplyEditor(model::editor::CompositeEditor& editor) {
    return editor.Apply(store_.working);
}

void KeyboardSession::ResetProfileKeys(int profile, int bank) {
    model::editor::ResetProfileKeys(store_.working, profile, bank);
}

std::optional<bool> KeyboardSession::ToggleColourSelection(int profile, model::KeyButtonId button,
                                                           int bank) {
    return model::editor::ToggleColourSelection(store_.working, profile, button, bank);
}

Status KeyboardSession::SendMacros(model::editor::MacroList& macros) {
    auto group = AccessGroup();
    const Result<unsigned> capacity = MacroCapacity();
    if (!capacity) {
        return capacity.error();
    }
    try {
        std::vector<model::MacroRecord> records;
        records.reserve(macros.size());
        for (const model::editor::MacroChoice& macro : macros.macros()) {
            records.push_back(model::editor::RecordOfChoice(macro));
        }
        // Checked before the store changes: a refusal leaves the program as the keyboard is.
        if (Status fits = MacrosFit(records, capacity.value()); !fits) {
            return fits;
        }
    } catch (const std::bad_alloc&) {
        return Error{"out of memory for the macros", ErrorCode::kOutOfMemory};
    }
    const model::editor::SaveBackOutcome outcome = macros.SaveBack(store_.working);
    if (!outcome.saved) {
        return Error{"out of memory for the macros", ErrorCode::kOutOfMemory};
    }
    const int current = CurrentProfile();
    bool allProfiles = current < 0;
    for (int entry : outcome.changedEntries) {
        allProfiles = allProfiles || entry / model::kSlotsPerProfile != current;
    }
    return SaveAndUpload(allProfiles);
}

}  // namespace q804::session
